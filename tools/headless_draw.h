// The Draw button's road without windows, for the programs that render a
// photograph from the command line: the parameter tables at their factory
// values, the dispatcher over them, and one run of it as the Draw button
// starts it (the processing method of the chosen effect and the final
// composition).
#pragma once

#include "app/main/dispatcher.h"
#include "imaging/bitmap.h"

namespace quill::tools {

struct HeadlessDraw {
  HeadlessDraw();
  HeadlessDraw(const HeadlessDraw&) = delete;
  HeadlessDraw& operator=(const HeadlessDraw&) = delete;

  // Chooses the effect as its row in the parameters window's list does.
  void Select(int effect);
  // Runs the chosen effect on source into drawing (rt::Form1.Image1 and
  // Image2) as the Draw button does; the result is in rt::Form1.Image2.
  app::RenderingOutcome Run(const Bitmap& source, const Bitmap& drawing);

  app::ParameterModel Params;
  app::MainWindowModel Model;
  app::DispatcherPanes Panes;
  app::Dispatcher D{Model, Params, Panes};
};

}  // namespace quill::tools
