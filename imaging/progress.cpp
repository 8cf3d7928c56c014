/*
 * Turns step and pass counts into a percentage on the status bar, paints progress onto the preview
 * bitmap, and carries a stop request through the cancel question. ShowProgress opens the progress
 * face at step 0 of pass 1 and, once the shown percentage reaches the stop value, hands over to
 * PercentTimerTimer. That runs Canceloperation1Click, which on a yes calls ShowProgress back with
 * a finished step to close the face. They share the form state: the percentages live in captions
 * and are read back as text, and Form2.StopRequested holds the outcome.
 */
#include "imaging/progress.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "imaging/builtin_pictures.h"
#include "imaging/canvas.h"
#include "imaging/runtime.h"

namespace quill {

using namespace rt;

namespace {

// The live preview picture is square, this many pixels a side.
constexpr int kPreviewSize = 220;

void EndProgressFace() {
  TForm1State& f = Form1;
  f.ProgressBar1.Visible = false;
  f.Label1.Visible = true;
  f.MenuAssigned = false;
  f.ActionMainMenuBar1.Visible = true;
  f.ActionMainMenuBar2.Visible = false;
  f.StopPercentEdit.Visible = true;
  f.StopCursor.Visible = true;
  // No taskbar progress interface here (TaskbarProgressAvailable is false).
  f.Label3.Visible = false;
  f.Label4.Visible = true;
  host().StatusChanged();
}

}  // namespace

void ShowProgress(int Step, int Steps, int Pass, int Passes) {
  TForm1State& f = Form1;
  if (!f.Busy || Passes == 0 || f.SuppressProgress) return;

  if (Step == 0 && Pass == 1) {
    f.Label1.Visible = false;
    f.ProgressBar1.SetPosition(0);
    f.ProgressBar1.Max = 100;
    f.ProgressBar1.Visible = true;
    f.StopCursor.Visible = false;
    f.StopPercentEdit.Visible = false;
    f.Label4.Visible = false;
    f.Label3.Visible = true;
    if (!f.MenuAssigned) {
      f.ActionMainMenuBar1.Visible = false;
      f.ActionMainMenuBar2.Visible = true;
    }
  }

  // Comes before the test for zero steps, so (0, 0, 1, 1) opens and closes the face in one call.
  if (Step >= Steps && Pass >= Passes) {
    EndProgressFace();
    return;
  }
  // Small pictures and retouch patches can report zero steps; there is no
  // fraction to show then, only the start of the run.
  if (Steps == 0) {
    host().StatusChanged();
    return;
  }

  // The factor 101 lets a pass show 100 before its last step: step 199 of 200 gives 20099 / 200 =
  // 100, where a factor of 100 would give 99. Step 50 of 200 in pass 2 of 2 gives (25 + 100) / 2 =
  // 62.
  const int percent = (Step * 101 / Steps + (Pass - 1) * 100) / Passes;
  f.ProgressBar1.SetPosition(percent);
  f.Label3.Caption = std::to_string(f.ProgressBar1.Position()) + "%";
  host().StatusChanged();

  if (Step < Steps) {
    const std::string& shown = f.Label3.Caption;
    const int p = CaptionNumber(shown.substr(0, shown.empty() ? 0 : shown.size() - 1));
    const int s = CaptionNumber(f.StopPercentEdit.Caption);
    // The flag test keeps a run that is already stopping from asking again at each later step.
    if (p >= s && !Form2.StopRequested) PercentTimerTimer();
  }
}

void ShowPreviewProgress(const Bitmap& Bmp, int Percent) {
  TForm4State& f = Form4;
  if (!f.Visible) return;
  host().ProcessMessages();
  if (f.Image2.Empty()) f.Image2.SetSize(kPreviewSize, kPreviewSize);
  Canvas c = f.Image2.GetCanvas();
  c.StretchDraw(Rect(0, 0, f.Image2.Width(), f.Image2.Height()), Bmp);
  if (!Builtin(LoaderForm.Image13).Empty()) c.Draw(57, 57, LoaderForm.Image13);
  if (Percent >= 0) {
    const std::string text = std::to_string(Percent) + " %";
    c.Brush().Style = BrushStyle::bsClear;
    c.Font().Color = clBlack;
    c.Font().Bold = true;
    // Black first, then white one pixel up and left, leaves a shadow that keeps the digits
    // readable on light and dark pictures.
    c.TextOut(f.Image2.Width() / 2 - 7, 106, text);
    c.Font().Color = clWhite;
    c.TextOut(f.Image2.Width() / 2 - 8, 105, text);
  }
  host().RefreshPreview();
  host().ProcessMessages();
}

void ClearPreviewToWhite() {
  Bitmap& preview = Form4.Image2;
  if (preview.Empty()) preview.SetSize(kPreviewSize, kPreviewSize);
  Canvas pv = preview.GetCanvas();
  const TColor old = pv.Brush().Color;
  pv.Brush().Color = clWhite;
  pv.FillRect(Rect(0, 0, preview.Width(), preview.Height()));
  pv.Brush().Color = old;
  host().RefreshPreview();
  host().ProcessMessages();
}

namespace rt {

// Takes an optional sign and digits only, so "45%" gives 0; callers cut the percent sign off
// first.
int CaptionNumber(const std::string& caption) {
  if (caption.empty()) return 0;
  size_t i = 0;
  if (caption[0] == '-' || caption[0] == '+') i = 1;
  if (i == caption.size()) return 0;
  for (size_t k = i; k < caption.size(); ++k)
    if (caption[k] < '0' || caption[k] > '9') return 0;
  // strtol sets errno on overflow but never clears it, so an older error would otherwise reject a
  // good number.
  errno = 0;
  const long v = std::strtol(caption.c_str(), nullptr, 10);
  if (errno != 0 || v > INT_MAX || v < INT_MIN) return 0;
  return static_cast<int>(v);
}

void PercentTimerTimer() {
  TForm1State& f = Form1;
  if (f.Label3.Caption == "100%") return;
  const std::string& shown = f.Label3.Caption;
  const int p = CaptionNumber(shown.substr(0, shown.empty() ? 0 : shown.size() - 1));
  const int s = CaptionNumber(f.StopPercentEdit.Caption);
  if (p >= s) {
    const bool cancelledBefore = Form2.StopRequested;
    Form2.StopRequested = true;
    f.PercentTimerEnabled = false;
    Canceloperation1Click();
    // The command clears the flag again when the user declines, so the flag afterwards tells
    // whether this check caused the stop.
    f.StoppedAtPercentage = !cancelledBefore && Form2.StopRequested;
  }
}

void Canceloperation1Click() {
  const bool ok = Form2.Visible || host().AskStopQuestion(Texts.StopProcessMsg, Texts.CancelOperationCaption);
  if (ok) {
    Form2.StopRequested = true;
    Form1.MenuAssigned = false;
    Form1.ActionMainMenuBar1.Visible = true;
    // Step 101 of 100 counts as final, so this call returns before the stop check and cannot lead
    // back here.
    ShowProgress(101, 100, 1, 1);
    host().StatusChanged();
    if (!Form2.Visible) host().ShowParametersWindow();
  } else {
    Form2.StopRequested = false;
    // With 100 as the stop value, lower percentages no longer trigger the check, and
    // PercentTimerTimer ignores "100%", so the question does not return.
    Form1.StopPercentEdit.Caption = "100";
    host().ResetStopMarker();
    host().StatusChanged();
  }
}

}  // namespace rt
}  // namespace quill
