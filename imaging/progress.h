// Progress of long operations on the main window's status bar, progress
// pictures in the live preview, and the cancel command they can trigger.
#pragma once

#include "imaging/bitmap.h"

namespace quill {

// Reports that Step of Steps of pass Pass of Passes is done. Silent while
// Form1.Busy is clear, while Form1.SuppressProgress is set, or when Passes
// is 0. (0, n, 1, p) switches the status bar to its progress face; a call with
// Step >= Steps and Pass >= Passes switches it back. Other calls show
// (Step * 101 div Steps + (Pass - 1) * 100) div Passes percent and, when
// Step < Steps, run the stop-at-percentage check. A non-final call with
// Steps = 0 only does the start handling (there is nothing to divide by).
void ShowProgress(int Step, int Steps, int Pass, int Passes);

// While the parameters window is visible: pumps messages, draws Bmp stretched
// over the preview with the busy picture and, for Percent >= 0, the
// percentage, then pumps again. Does nothing at all while it is hidden.
void ShowPreviewProgress(const Bitmap& Bmp, int Percent);

// Paints the whole live preview white (made 220 x 220 if it is still empty),
// repaints it and pumps once; the canvas brush keeps its colour.
void ClearPreviewToWhite();

namespace rt {
// The stop-at-percentage check: when the shown percentage (Form1.Label3) has
// reached the stop value (Form1.StopPercentEdit), raises the stop flag and
// runs the cancel command. Does nothing while Label3 reads "100%".
void PercentTimerTimer();
// The cancel command: asks the stop question (OK without asking while the
// batch window is visible); OK stops and restores the status bar, Cancel
// lets the run go on and resets the stop percentage to 100.
void Canceloperation1Click();
// Integer value of a caption, 0 when it is not a number.
int CaptionNumber(const std::string& caption);
}  // namespace rt

}  // namespace quill
