#include "app/main/dispatcher.h"

#include <algorithm>
#include <utility>
#include <new>

#include "app/parameters/parameters_window.h"
#include "app/tools/text_window.h"
#include "app/windows.h"
#include "effects/drawing/abstract.h"
#include "effects/drawing/cartoon2.h"
#include "effects/drawing/dots.h"
#include "effects/drawing/emergence.h"
#include "effects/drawing/halftone.h"
#include "effects/drawing/merge.h"
#include "effects/drawing/oil_pastel.h"
#include "effects/drawing/pen_and_ink.h"
#include "effects/drawing/pencil_sketch.h"
#include "effects/drawing/pencil_sketch4.h"
#include "effects/drawing/pencil_sketch5.h"
#include "effects/drawing/sobel_sketch.h"
#include "effects/drawing/vintage.h"
#include "effects/frames/frame_renderers.h"
#include "effects/painting/cartoon1.h"
#include "effects/painting/painting1.h"
#include "effects/painting/painting10.h"
#include "effects/painting/painting11.h"
#include "effects/painting/painting2.h"
#include "effects/painting/painting3.h"
#include "effects/painting/painting4.h"
#include "effects/painting/painting8.h"
#include "effects/painting/painting9.h"
#include "effects/painting/random_strokes.h"
#include "effects/painting/region_growing.h"
#include "effects/painting/vivify.h"
#include "imaging/canvas.h"
#include "imaging/filters.h"
#include "imaging/finishing.h"
#include "imaging/progress.h"
#include "imaging/resample.h"

namespace quill::app {

void DispatcherPanes::WriteOverlayText() {
  TextWindowFormActivate();
  TextWindowButton1Click();
  TextWindowClose();
}

bool DispatcherPanes::ParametersPanelCollapsed() const { return Form4 && Form4->PanelCollapsed; }

void DispatcherPanes::CollapseParametersWindow() {
  if (Form4) Form4->Image7Click();
}


namespace {

rt::TForm1State& F1() { return rt::Form1; }
Bitmap& Source() { return rt::Form1.Image1; }
Bitmap& Drawing() { return rt::Form1.Image2; }
void Pump() { rt::host().ProcessMessages(); }

Bitmap CopyOfSource() { return Source(); }
Bitmap Blank() { return Bitmap(Source().Width(), Source().Height()); }

int Slot(int s) { return rt::Form4.SliderPositions()[static_cast<size_t>(s)]; }

// How every processing method begins: busy, natural size at 100 %,
// optionally the source shown in the drawing pane and both pictures
// re-centred.
void Begin(Dispatcher& d, bool copySource, bool centre) {
  F1().Busy = true;
  d.Panes.NaturalSize();
  d.Panes.SetZoom(100);
  if (copySource) Drawing() = Source();
  if (centre) d.Panes.CenterImages();
}

void End(Dispatcher& d) {
  Finalize(d);
  F1().Busy = false;
}

// The methods that paint straight into the drawing show it growing from
// the empty page: the drawing takes the source's size first.
void PrepareDirectPainting(Dispatcher& d) {
  F1().DrawingWidth = d.Model.SourceWidth = Source().Width();
  F1().DrawingHeight = d.Model.SourceHeight = Source().Height();
  d.Panes.NaturalSize();
  d.Panes.SetZoom(100);
  d.Panes.CenterImages();
  d.Panes.RefreshPanes();
  Pump();
}

// The centre of the drawing at the source's size (stretched onto it when
// the two differ by an odd number of pixels), or a copy of the drawing.
Bitmap CentreOfDrawing() {
  const int sw = Source().Width(), sh = Source().Height();
  const int dw = Drawing().Width(), dh = Drawing().Height();
  if (dw == sw && dh == sh) return Drawing();
  Bitmap centre(sw, sh);
  const int left = (dw - sw) / 2, top = (dh - sh) / 2;
  centre.GetCanvas().StretchDraw(Rect(0, 0, sw, sh), [&] {
    Bitmap part(dw - 2 * left, dh - 2 * top);
    part.GetCanvas().CopyRect(Rect(0, 0, part.Width(), part.Height()), Drawing(),
                              Rect(left, top, dw - left, dh - top));
    return part;
  }());
  return centre;
}

// An error in a method that handles its own: the status bar back to its
// normal face, the zoom back, the message.
void OwnMemoryFailure(Dispatcher& d, int zoom, int passes) {
  ShowProgress(101, 100, passes, passes);
  Pump();
  F1().Busy = false;
  d.Panes.SetZoom(zoom);
  rt::ReportNotEnoughMemory();
  F1().Image2Visible = true;
}

void HideDrawingWhileWorking(Dispatcher& d) {
  ShowProgress(0, 100, 1, 3);
  Pump();
  F1().Image2Visible = false;
  d.Panes.RefreshPanes();
}

// A closing report of pass 3 of 3, the drawing shown as it stands.
void ReportClosingStep(int step) {
  ShowProgress(step, 100, 3, 3);
  Pump();
}

// What the effect draws on besides its copy of the source: an empty page of
// the source's size, the same filled black, or a second copy of the source.
enum class Page { Blank, Black, SourceCopy };
// Where the effect's picture goes: through the finishing options into the
// drawing, or into the drawing as it stands.
enum class Landing { Finished, AsIs };

// The shape most methods share: Begin, a copy of the source (the routines
// may change their source) and the page, the effect call, its picture into
// the drawing, End. The effect is called as effect(copy, page).
template <typename Effect>
void RunOnCopy(Dispatcher& d, bool copySource, bool centre, Page page, Landing landing, Effect effect) {
  Begin(d, copySource, centre);
  Bitmap copy = CopyOfSource();
  Bitmap target = page == Page::SourceCopy ? CopyOfSource() : Blank();
  if (page == Page::Black) target.Fill(clBlack);
  effect(copy, target);
  if (landing == Landing::Finished) {
    ApplyFinishing(target, Drawing());
  } else {
    Drawing() = std::move(target);
  }
  End(d);
}

// The chains that hide the drawing while they work and close three passes
// of progress: the source is shown in the drawing pane and the chain paints
// over it, reporting its closing steps from 95 % on; the 100 % report ends
// the progress display. A memory failure inside is handled here (status
// bar, zoom, message) rather than by Timer1; the zoom is put back on success
// too.
template <typename Chain>
void RunThreePassChain(Dispatcher& d, Landing landing, Chain chain) {
  const int zoom = d.Panes.Zoom();
  Begin(d, true, true);
  try {
    HideDrawingWhileWorking(d);
    chain();
    ReportClosingStep(100);
    if (landing == Landing::Finished) ApplyFinishing(Drawing(), Drawing());
    F1().Image2Visible = true;
    End(d);
    d.Panes.SetZoom(zoom);
  } catch (const OutOfMemoryError&) {
    OwnMemoryFailure(d, zoom, 3);
  } catch (const std::bad_alloc&) {
    OwnMemoryFailure(d, zoom, 3);
  }
}

// ---- The processing methods, one per effect (8 and 9 share one) ----

void ProcessPencilSketch(Dispatcher& d) {
  RunThreePassChain(d, Landing::AsIs, [] {
    RunPencilSketchChain(Source(), Drawing(),
                         F1().PlgBltRotationOK ? PencilSketchTurn::PlgBlt : PencilSketchTurn::Checked);
    Pump();
    ReportClosingStep(95);
  });
}

void ProcessSobelFilter(Dispatcher& d) {
  Begin(d, false, false);
  ApplySobelFilter(Source(), Drawing());
  End(d);
}

void ProcessColourSobel(Dispatcher& d) {
  Begin(d, false, false);
  ApplyColourSobel(Source(), Drawing());
  End(d);
}

void ProcessPenandInkSketch(Dispatcher& d) {
  RunOnCopy(d, false, true, Page::Blank, Landing::AsIs, ApplyPenAndInkSketch);
}

void ProcessPainting(Dispatcher& d) {
  RunOnCopy(d, true, true, Page::Blank, Landing::Finished, ApplyPainting);
}

void ProcessPainting2(Dispatcher& d) {
  // The destination starts as a second copy of the source.
  RunOnCopy(d, true, true, Page::SourceCopy, Landing::Finished, [](Bitmap& a, Bitmap& b) {
    ApplyPainting2(a, b, Slot(0), Slot(1), Slot(2), Slot(3), Slot(4));
  });
}

void ProcessPainting3(Dispatcher& d) {
  Begin(d, false, true);
  Bitmap painted;
  ApplyPainting3Stages(Source(), painted);
  Drawing() = std::move(painted);
  End(d);
}

void ProcessPainting4(Dispatcher& d) {
  const bool erase = F1().EraseBackground;
  const int scale = erase ? 7 : 1;
  F1().Busy = true;
  if (erase) Drawing() = Source();
  d.Panes.NaturalSize();
  d.Panes.SetZoom(100);
  const int sw = Source().Width(), sh = Source().Height();
  Bitmap a(std::max(1, sw / scale), std::max(1, sh / scale));
  Bitmap b(a.Width(), a.Height());
  ResizeBilinear(Source(), a);
  ResizeBilinear(erase ? Drawing() : Source(), b);
  if (erase) {
    Drawing() = Source();
  } else {
    // Painting goes on over the drawing there is, at the source's size.
    Bitmap resized(sw, sh);
    ResizeBilinear(Drawing(), resized);
    Drawing() = std::move(resized);
  }
  d.Panes.CenterImages();
  ApplyPainting4(a, b, Slot(0), Slot(1), Slot(2), Slot(3), Slot(4), scale, false);
  ApplyFinishing(Drawing(), Drawing());
  // The next run starts on a fresh page unless Draw passes the user's choice again.
  F1().EraseBackground = true;
  ShowProgress(101, 100, 1, 1);
  End(d);
}

void ProcessRegionGrowing(Dispatcher& d) {
  RunOnCopy(d, true, true, Page::Blank, Landing::Finished, [](Bitmap& copy, Bitmap& blank) {
    ApplyRegionGrowing(copy, blank, rt::Form4.EffectIndex == 8 ? "Watercolor" : "Impasto");
  });
}

void ProcessColouredSquares(Dispatcher& d) {
  RunOnCopy(d, false, false, Page::Black, Landing::Finished, ApplyColouredSquares);
}

void ProcessColouredCircles(Dispatcher& d) {
  RunOnCopy(d, false, false, Page::Black, Landing::Finished, ApplyColouredCircles);
}

void ProcessVivify(Dispatcher& d) {
  RunOnCopy(d, true, true, Page::Blank, Landing::Finished, ApplyVivify);
}

void ProcessAlphaBlend(Dispatcher& d) {
  Begin(d, false, false);
  Bitmap copy = CopyOfSource();
  Bitmap centre = CentreOfDrawing();
  ApplyAlphaBlend(copy, centre);
  ApplyFinishing(centre, Drawing());
  End(d);
}

void ProcessNoFilter(Dispatcher& d) {
  Begin(d, false, false);
  ApplyFinishing(Source(), Drawing());
  End(d);
}

void ProcessRandomStrokes(Dispatcher& d) {
  Begin(d, true, true);
  // The smallest stroke never exceeds the largest; the lowered slider keeps
  // its new value, written without starting anything (a change event would
  // raise the stop flag of this very run).
  rt::TForm4State& f = rt::Form4;
  if (f.TrackBar2.Position() < f.TrackBar1.Position()) {
    f.CorrectSliderSilently(f.TrackBar1, f.TrackBar2.Position());
    f.Params[15][0] = f.TrackBar1.Position();
  }
  PrepareDirectPainting(d);
  ApplyRandomStrokesOnCopy(Source(), Drawing(), Slot(0), Slot(1), Slot(2), Slot(3), Slot(4));
  ApplyFinishing(Drawing(), Drawing());
  End(d);
}

void ProcessPencilStrokes(Dispatcher& d) {
  Begin(d, true, true);
  PrepareDirectPainting(d);
  // The routine's source parameter is not const; the user's picture is
  // handed over as a copy.
  Bitmap copy = CopyOfSource();
  ApplyPencilStrokes(copy, Drawing());
  ApplyFinishing(Drawing(), Drawing());
  End(d);
}

void ProcessCartoonify(Dispatcher& d) {
  RunOnCopy(d, true, true, Page::Blank, Landing::Finished, ApplyCartoonify);
}

void ProcessColourInk(Dispatcher& d) {
  RunOnCopy(d, false, true, Page::Blank, Landing::AsIs, ApplyColourInk);
  if (!d.Panes.BatchWindowVisible()) d.Model.ShowParamsOnNextIdle = true;
}

void ProcessSepia(Dispatcher& d) {
  RunOnCopy(d, true, true, Page::Blank, Landing::Finished, ApplySepia);
}

void ProcessExpressivePainting(Dispatcher& d) {
  // The routine sets Busy itself while the parameters window is hidden.
  d.Panes.NaturalSize();
  d.Panes.SetZoom(100);
  Drawing() = Source();
  d.Panes.CenterImages();
  PrepareDirectPainting(d);
  ApplyExpressivePaintingOnCopy(Source(), Drawing());
  ApplyFinishing(Drawing(), Drawing());
  Finalize(d);
  F1().Busy = false;
  rt::Form4.PreviewBusyEffect = 0;
}

void ProcessPenAndInkSketch2(Dispatcher& d) {
  Begin(d, false, true);
  Bitmap a = CopyOfSource();
  PenAndInkThreshold(a);
  PenAndInkCleanup(a);
  ApplyFinishing(a, Drawing());
  End(d);
}

void ProcessRandomPolygons(Dispatcher& d) {
  RunOnCopy(d, true, true, Page::SourceCopy, Landing::Finished, ApplyRandomPolygons);
}

void ProcessNewPencilSketch(Dispatcher& d) {
  Begin(d, true, true);
  Drawing().Fill(clWhite);
  ApplyNewPencilSketch(Source(), Drawing(), Slot(0), Slot(1) + 1, Slot(2), Slot(3), Slot(4));
  ApplyFinishing(Drawing(), Drawing());
  End(d);
}

void ProcessPencilSketch5(Dispatcher& d) {
  RunOnCopy(d, true, true, Page::Blank, Landing::AsIs, ApplyPencilSketch5);
}

void ProcessShadedTriangles(Dispatcher& d) {
  RunOnCopy(d, true, true, Page::SourceCopy, Landing::Finished, ApplyShadedTriangles);
}

void ProcessHalfToneLines(Dispatcher& d) {
  RunThreePassChain(d, Landing::Finished, [] {
    // The chain reports 95, 97 and 99 % between its closing filters; a
    // stopped one returns before them.
    bool closing = false;
    RunHalftoneChain(Source(), Drawing(), [&closing](int step) {
      closing = true;
      ReportClosingStep(step);
    });
    if (!closing) ReportClosingStep(95);
  });
}

void ProcessPainting9(Dispatcher& d) {
  Begin(d, false, true);
  Bitmap a = CopyOfSource();
  Bitmap canvas = Blank();
  ResizeBilinear(F1().EraseBackground ? Drawing() : Source(), canvas);
  canvas.GetCanvas().Draw(0, 0, Drawing());
  ShowProgress(0, 100, 1, 1);
  ApplyPainting9(a, canvas, Slot(0), Slot(1), Slot(2), Slot(3), Slot(4));
  ApplyFinishing(canvas, a);
  Drawing() = std::move(a);
  ShowProgress(101, 100, 1, 1);
  End(d);
}

void ProcessPainting10(Dispatcher& d) {
  // The copy is taken before the drawing pane shows the source.
  Bitmap copy = CopyOfSource();
  Begin(d, true, true);
  ShowProgress(0, 100, 1, 1);
  ApplyPainting10(copy, Drawing(), Slot(0), Slot(1), Slot(2), Slot(3), Slot(4));
  ApplyFinishing(Drawing(), Drawing());
  ShowProgress(101, 100, 1, 1);
  End(d);
}

void ProcessPainting11(Dispatcher& d) {
  d.Panes.SetZoom(100);
  // A drawing of another size (after a frame) is replaced by the source first.
  if (Drawing().Width() != Source().Width() || Drawing().Height() != Source().Height()) {
    Drawing() = Source();
    F1().DrawingWidth = Source().Width();
    F1().DrawingHeight = Source().Height();
    Pump();
    d.Panes.RefreshPanes();
  }
  d.Panes.CenterImages();
  Pump();
  F1().Busy = true;
  // The built-in sheets already are 32-bit pictures with a defined alpha
  // channel (black colour, the mark in alpha), so no conversion is needed.
  ShowProgress(0, 100, 1, 2);
  Bitmap e = CopyOfSource();
  Bitmap g(e.Width(), e.Height());
  if (F1().EraseBackground) {
    // The routine prepares its own page; the pane shows the source meanwhile.
    Drawing() = Source();
  } else {
    g = Drawing();
  }
  ApplyPainting11(e, g, Slot(0), Slot(1), Slot(2), Slot(3), Slot(4));
  Drawing() = std::move(g);
  F1().DrawingWidth = Drawing().Width();
  F1().DrawingHeight = Drawing().Height();
  ShowProgress(101, 100, 2, 2);
  ApplyFinishing(Drawing(), Drawing());
  End(d);
}

void ProcessAbstract(Dispatcher& d) {
  RunOnCopy(d, true, true, Page::Blank, Landing::Finished, [](Bitmap& copy, Bitmap& blank) {
    ApplyAbstract(copy, blank, Slot(0), Slot(1) + 1, Slot(2), Slot(3), Slot(4));
  });
}

using Method = void (*)(Dispatcher&);

// The processing method of each effect id.
constexpr Method kMethods[rt::kEffectCount] = {
    ProcessPencilSketch,        // 0
    ProcessSobelFilter,         // 1
    ProcessColourSobel,         // 2
    ProcessPenandInkSketch,     // 3
    ProcessPainting,            // 4
    ProcessPainting2,           // 5
    ProcessPainting3,           // 6
    ProcessPainting4,           // 7
    ProcessRegionGrowing,       // 8
    ProcessRegionGrowing,       // 9
    ProcessColouredSquares,     // 10
    ProcessColouredCircles,     // 11
    ProcessVivify,              // 12
    ProcessAlphaBlend,          // 13
    ProcessNoFilter,            // 14
    ProcessRandomStrokes,       // 15
    ProcessPencilStrokes,       // 16
    ProcessCartoonify,          // 17
    ProcessColourInk,           // 18
    ProcessSepia,               // 19
    ProcessExpressivePainting,  // 20
    ProcessPenAndInkSketch2,    // 21
    ProcessRandomPolygons,      // 22
    ProcessNewPencilSketch,     // 23
    ProcessPencilSketch5,       // 24
    ProcessShadedTriangles,     // 25
    ProcessHalfToneLines,       // 26
    ProcessPainting9,           // 27
    ProcessPainting10,          // 28
    ProcessAbstract,            // 29
    ProcessPainting11,          // 30
};

// What a failed run must give back untouched.
struct DrawingBackup {
  Bitmap drawing;
  int width, height;
  bool visible;
};

void RestoreAfterError(Dispatcher& d, DrawingBackup& backup, int zoom, const std::string& message) {
  // The progress face only switches back while Busy is set.
  F1().Busy = true;
  F1().SuppressProgress = false;
  ShowProgress(101, 100, 1, 1);
  F1().Busy = false;
  Drawing() = std::move(backup.drawing);
  F1().DrawingWidth = backup.width;
  F1().DrawingHeight = backup.height;
  F1().Image2Visible = true;
  rt::Form4.PreviewBusyEffect = 0;
  d.Panes.SetZoom(zoom);
  d.Panes.RefreshPanes();
  rt::host().StatusChanged();
  rt::host().ShowMessage(message);
}

}  // namespace

namespace {

RenderingRecord& Completed() {
  static RenderingRecord record;
  return record;
}

ProcessingMethod& Replacement(int effect) {
  static ProcessingMethod methods[rt::kEffectCount];
  return methods[effect];
}

RenderingOutcome Complete(RenderingOutcome outcome) {
  RenderingRecord& r = Completed();
  ++r.Count;
  r.Last = outcome;
  return outcome;
}

}  // namespace

const RenderingRecord& CompletedRenderings() { return Completed(); }

void ReplaceProcessingMethod(int effect, ProcessingMethod method) {
  if (effect >= 0 && effect < rt::kEffectCount) Replacement(effect) = std::move(method);
}

RenderingOutcome Timer1Timer(Dispatcher& d) {
  if (rt::Form2.StopRequested || rt::Form4.PreviewBusyEffect != 0) return RenderingOutcome::Waited;
  d.Panes.DisarmTimer1();
  d.Model.SavedZoom = d.Panes.Zoom();
  const int effect = rt::Form4.EffectIndex;
  F1().StoppedAtPercentage = false;
  const int memoryReports = rt::NotEnoughMemoryReports();
  if (effect >= 0 && effect < rt::kEffectCount) {
    DrawingBackup backup{Drawing(), F1().DrawingWidth, F1().DrawingHeight, F1().Image2Visible};
    try {
      if (const ProcessingMethod& replaced = Replacement(effect))
        replaced(d);
      else
        kMethods[effect](d);
    } catch (const OutOfMemoryError&) {
      RestoreAfterError(d, backup, d.Model.SavedZoom, kNotEnoughMemoryMsg);
      return Complete(RenderingOutcome::Failed);
    } catch (const std::bad_alloc&) {
      RestoreAfterError(d, backup, d.Model.SavedZoom, kNotEnoughMemoryMsg);
      return Complete(RenderingOutcome::Failed);
    } catch (const std::exception& e) {
      RestoreAfterError(d, backup, d.Model.SavedZoom, e.what());
      return Complete(RenderingOutcome::Failed);
    }
  } else {
    Pump();
    F1().Busy = false;
  }
  // A stop asked for while the effect ran is still set: the idle clears it.
  const bool stopped = rt::Form2.StopRequested;
  d.Panes.SetZoom(d.Model.SavedZoom);
  d.Panes.RefreshPanes();
  F1().Busy = false;
  // An effect that ran out of memory ended with its message and without its
  // picture: the drawing keeps the name it had, not the effect's.
  if (rt::NotEnoughMemoryReports() != memoryReports) {
    d.Panes.SaveToHistory(2, d.Model.DrawingEffectName);
    rt::host().StatusChanged();
    return Complete(RenderingOutcome::Failed);
  }
  d.Model.DrawingUnprocessed = false;
  d.Model.DrawingEffectName = d.Params.Edit1;
  d.Panes.SaveToHistory(2, d.Params.Edit1);
  F1().Label4.Caption = d.Params.Edit1 + "   ";
  rt::host().StatusChanged();
  if (!stopped) return Complete(RenderingOutcome::Finished);
  return Complete(F1().StoppedAtPercentage ? RenderingOutcome::StoppedAtPercentage : RenderingOutcome::Stopped);
}

namespace {

// ---- The final composition's frame work ----

// A one-pixel outline through the corners (x0, y0) and (x1, y1), both
// included, clipped to the picture.
void Outline(Bitmap& b, int x0, int y0, int x1, int y1, TColor colour) {
  Canvas c = b.GetCanvas();
  const CanvasState saved = b.CanvasSettings();
  c.Brush().Style = BrushStyle::bsClear;
  c.Pen() = CanvasPen{colour, 1, PenStyle::psSolid};
  c.Rectangle(x0, y0, x1 + 1, y1 + 1);
  b.CanvasSettings() = saved;
}

// How a row (or column) of a brushstroke strip takes the strokes: all of
// them, a fade at distance d from the strip's middle line, or none.
constexpr int kTakeStrokes = -1;
constexpr int kKeepPicture = -2;
constexpr int kFadeRows = 20;

// The top and left strips count from the picture's edge inwards.
int OuterFirstFade(int r, int m) {
  if (r <= m + 1) return kTakeStrokes;
  const int d = r - m;
  return d <= kFadeRows ? d : kKeepPicture;
}
// The bottom and right strips count from their inner edge outwards.
int InnerFirstFade(int r, int m) {
  if (r > m) return kTakeStrokes;
  const int d = m - r;
  return d <= kFadeRows ? d : kKeepPicture;
}

// One pixel of the strip: the stroke, or (5 d old + (100 - 5 d) stroke) div 100.
inline void TakeStroke(uint8_t* picture, const uint8_t* stroke, int fade) {
  if (fade == kTakeStrokes) {
    picture[0] = stroke[0];
    picture[1] = stroke[1];
    picture[2] = stroke[2];
    return;
  }
  for (int k = 0; k < 3; ++k) picture[k] = static_cast<uint8_t>((5 * fade * picture[k] + (100 - 5 * fade) * stroke[k]) / 100);
}

enum class Strip { Top, Bottom, Left, Right };

// Paints one strip of s pixels along an edge of the drawing with strokes
// taken from the picture's own edge, over a page of the fill colour, and
// fades it into the picture.
void PaintStrip(Bitmap& drawing, Strip strip, int s) {
  const int W = drawing.Width(), H = drawing.Height(), m = s / 2;
  const bool across = strip == Strip::Left || strip == Strip::Right;
  const int gw = across ? s : W, gh = across ? H : s;
  const int x0 = strip == Strip::Right ? W - s : 0, y0 = strip == Strip::Bottom ? H - s : 0;
  Bitmap G(gw, gh);
  G.GetCanvas().CopyRect(Rect(0, 0, gw, gh), drawing, Rect(x0, y0, x0 + gw, y0 + gh));
  Bitmap strokes(gw, gh);
  strokes.Fill(rt::Form4.FrameFillColor);
  const StrokeValues v = FrameStripStrokeValues(s, across);
  ApplyRandomStrokes(G, strokes, v.T1, v.T2, v.T5, v.T3, v.T4);
  const bool outerFirst = strip == Strip::Top || strip == Strip::Left;
  for (int y = 0; y < gh; ++y) {
    uint8_t* row = drawing.ScanLine(y0 + y) + static_cast<size_t>(x0) * 3;
    const uint8_t* st = strokes.ScanLine(y);
    if (!across) {
      const int fade = outerFirst ? OuterFirstFade(y, m) : InnerFirstFade(y, m);
      if (fade == kKeepPicture) continue;
      for (int x = 0; x < gw; ++x) TakeStroke(row + x * 3, st + x * 3, fade);
      continue;
    }
    for (int x = 0; x < gw; ++x) {
      const int fade = outerFirst ? OuterFirstFade(x, m) : InnerFirstFade(x, m);
      if (fade != kKeepPicture) TakeStroke(row + x * 3, st + x * 3, fade);
    }
  }
}

// The brushstroke border: the four strips in turn, under the busy cover,
// with progress kept off the status bar. The stroke routine ends its own
// busy state, so Busy and the hourglass are taken again after each strip.
void PaintBrushstrokeBorder(Dispatcher& d, int a) {
  d.Panes.CenterImages();
  d.Panes.ShowBusyCover(true);
  F1().SuppressProgress = true;
  F1().Busy = true;
  rt::host().SetBusyCursor(true);
  const int s = std::max(10, 2 * (a / 2));
  // A drawing smaller than the strip has no edge to take strokes from: it
  // keeps its plain margin instead of strips written beyond its rows.
  if (Drawing().Width() >= s && Drawing().Height() >= s) {
    for (Strip strip : {Strip::Top, Strip::Bottom, Strip::Left, Strip::Right}) {
      // A stop leaves the strips painted so far.
      if (rt::Form2.StopRequested) break;
      PaintStrip(Drawing(), strip, s);
      F1().Busy = true;
      rt::host().SetBusyCursor(true);
    }
  }
  d.Panes.RefreshPanes();
  F1().Busy = false;
  rt::host().SetBusyCursor(false);
  F1().SuppressProgress = false;
  d.Panes.ShowBusyCover(false);
}

// The drawing cut back to the source's size (its centre, one to one) on a
// page widened by the margin a, filled with the fill colour.
Bitmap ComposeWithMargin(int sw, int sh, int a) {
  const int b = a / 2;
  Bitmap C(sw + a, sh + a);
  C.Fill(rt::Form4.FrameFillColor);
  const int left = Drawing().Width() / 2 - sw / 2, top = Drawing().Height() / 2 - sh / 2;
  C.GetCanvas().CopyRect(Rect(b, b, b + sw, b + sh), Drawing(), Rect(left, top, left + sw, top + sh));
  return C;
}

}  // namespace

void Finalize(Dispatcher& d) {
  const int sw = Source().Width(), sh = Source().Height();
  d.Model.SourceWidth = sw;
  d.Model.SourceHeight = sh;
  d.Panes.NormalizeTopMosts();
  if (rt::Form2.StopRequested) {
    rt::host().SetBusyCursor(false);
    F1().DrawingWidth = sw;
    F1().DrawingHeight = sh;
    F1().MenuAssigned = false;
    F1().ActionMainMenuBar1.Visible = true;
    ShowProgress(100, 100, 1, 1);
    d.Panes.CenterImages();
    F1().Busy = false;
    rt::host().StatusChanged();
    d.Panes.RestoreTopMosts();
    return;
  }
  const rt::TForm5State& f5 = rt::Form5;
  const bool frame = rt::Form4.CheckBox1.Checked;
  const int type = f5.ListOfFrames.ItemIndex;
  const int a = frame && type != rt::kTriptychFrame ? f5.UpDown1.Position : 0;
  const int b = a / 2;
  const bool shadowed = frame && (type == rt::kRealisticFrame || type == rt::kColoredFrame);

  if (shadowed) ApplyEdgeShadow(Drawing());
  Bitmap C = ComposeWithMargin(sw, sh, a);
  if (frame && a > 0 && type != rt::kTriptychFrame) {
    // The two outlines cover the outermost two rings of the picture.
    const int W = C.Width(), H = C.Height();
    Outline(C, b, b, W - b - 1, H - b - 1, rt::Form4.FrameFillColor);
    Outline(C, b + 1, b + 1, W - b - 2, H - b - 2, rt::Form4.FrameFillColor);
    if (type == rt::kLinedFrame) {
      const int j = (a - 5) / 2;
      Outline(C, j, j, W - j - 1, H - j - 1, rt::Form4.FrameLineColor);
    }
  }
  Drawing() = std::move(C);
  Pump();
  d.Panes.RefreshPanes();
  F1().DrawingWidth = Drawing().Width();
  F1().DrawingHeight = Drawing().Height();
  if (shadowed) ApplyEdgeShadow(Drawing());

  if (frame) {
    switch (type) {
      case rt::kBrushstrokeFrame:
        PaintBrushstrokeBorder(d, a);
        break;
      case rt::kRealisticFrame:
      case rt::kColoredFrame:
        if (type == rt::kRealisticFrame) {
          AddFrame(Drawing(), f5.UpDown2.Position);
        } else {
          AddColorFrame(Drawing(), f5.UpDown3.Position);
        }
        d.Panes.SetZoom(100);
        d.Panes.CenterImages();
        break;
      case rt::kTriptychFrame:
        AddTriptychFrame(Drawing(), f5.UpDown1.Position);
        break;
      case rt::kCustomFrame:
        AddCustomFrame();
        break;
      default:
        break;
    }
  }
  F1().DrawingWidth = Drawing().Width();
  F1().DrawingHeight = Drawing().Height();
  F1().Busy = false;
  if (!d.Panes.BatchWindowVisible()) d.Model.ShowParamsOnNextIdle = true;
  d.Panes.CenterImages();
  if (rt::Form4.CheckBox4.Checked) d.Panes.WriteOverlayText();
  d.Panes.RestoreTopMosts();
  if (d.Panes.ParametersPanelCollapsed()) d.Panes.CollapseParametersWindow();
}

}  // namespace quill::app
