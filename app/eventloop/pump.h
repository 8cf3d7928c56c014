// Message pumping for long operations. Pumping lets pending events run and
// never runs the idle handler.
#pragma once

namespace quill::app {

// Application.ProcessMessages: runs the pending events and returns.
void ProcessMessages();

// Waits Milliseconds on the monotonic clock while pumping messages, with a
// short sleep between pumps so the wait does not spin a core. Zero or a
// negative time pumps once.
void Delay(int Milliseconds);

}  // namespace quill::app
