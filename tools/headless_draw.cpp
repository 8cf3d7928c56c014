/*
 * Stands in for the windows by setting the rt::Form fields they share with the app's handlers,
 * then calling those handlers directly. Run works on the effect last selected and overwrites both
 * main images.
 */
#include "tools/headless_draw.h"

#include "app/parameters/effect_table.h"
#include "imaging/runtime.h"

namespace quill::tools {

HeadlessDraw::HeadlessDraw() {
  app::InitialiseParameterModel(Params);
  rt::Form1.StopPercentEdit.Caption = "100";
}

void HeadlessDraw::Select(int effect) {
  app::ListBox1Click(Params, app::RowOfEffect(effect));
  rt::Form2.StopRequested = false;  // the idle handler's part after a selection
}

app::RenderingOutcome HeadlessDraw::Run(const Bitmap& source, const Bitmap& drawing) {
  rt::Form2.StopRequested = false;
  rt::Form1.Image1 = source;
  rt::Form1.Image2 = drawing;
  rt::Form1.Busy = false;
  rt::Form4.Visible = false;
  rt::Form4.PreviewBusyEffect = 0;
  const app::RenderingOutcome outcome = app::Timer1Timer(D);
  // Cleared again so that a stop raised during this run does not outlast it.
  rt::Form2.StopRequested = false;
  return outcome;
}

}  // namespace quill::tools
