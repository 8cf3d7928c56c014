// Message pumping for long operations. Pumping lets pending events run and
// never runs the idle handler.
#pragma once

#include <functional>

namespace quill::app {

// Application.ProcessMessages: runs the pending events and returns.
void ProcessMessages();

// Waits Milliseconds on the monotonic clock while pumping messages, with a
// short sleep between pumps so the wait does not spin a core. Zero or a
// negative time pumps once. With a wait routine installed, pumps once and
// hands the time to it instead of waiting.
void Delay(int Milliseconds);

// Installs the routine Delay hands its time to (tests record the waits and
// return at once); an empty routine restores the real wait.
void SetDelayRoutine(std::function<void(int Milliseconds)> Routine);

}  // namespace quill::app
