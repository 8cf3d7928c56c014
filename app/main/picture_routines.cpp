/*
 * Changes the two shared pictures in rt::Form1 and keeps what depends on them in step: the size
 * fields, the status label, the recorded strokes and the undo history. A routine goes through
 * BeginChange, the change itself and then EndChange; swapimages does its own ending because it
 * pushes both pictures. The old source size has to be read before the picture is replaced, since
 * the strokes are kept or dropped by comparing it with the new one.
 */
#include "app/main/picture_routines.h"

#include <cctype>
#include <utility>

#include "app/main/history.h"
#include "app/main/pane_layout.h"
#include "imaging/resample.h"
#include "effects/painting/painting4.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

constexpr int kSmallestResize = 2;

// The view steps before and after a picture change.
void BeginChange(PictureRoutineWindow& w) {
  w.SetZoom(kZoomNatural);
  w.ImagesNaturalSize();
}

// Call this once the picture and its size fields are updated, because the history push takes the
// state as it is then.
void EndChange(PictureRoutineWindow& w, int kind) {
  w.ImagesStretched();
  w.CenterImages();
  w.PushHistory(kind);
  w.SyncStatusBar();
  w.RefreshDrawing();
}

void TakeSourceSize(PictureRoutineWindow& w) {
  MainWindowModel& m = w.WindowModel();
  const rt::TForm1State& f = rt::Form1;
  m.SourceWidth = f.Image1.Width();
  m.SourceHeight = f.Image1.Height();
}

void TakeDrawingSize() {
  rt::TForm1State& f = rt::Form1;
  f.DrawingWidth = f.Image2.Width();
  f.DrawingHeight = f.Image2.Height();
}

// The size in the text comes from the model, so TakeSourceSize must run first or the label shows
// the old size.
void WriteStatusLabel(PictureRoutineWindow& w, const std::string& Name) {
  const MainWindowModel& m = w.WindowModel();
  rt::Form1.Label1.Caption = StatusLabelText(Name, m.SourceWidth, m.SourceHeight, rt::Form1.ImageDPI);
}

Bitmap Copy24(const Bitmap& Picture) {
  Bitmap copy = Picture;
  copy.SetPixelFormat(PixelFormat::pf24bit);
  return copy;
}

std::string Lower(std::string s) {
  // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
  // char above 127 can be.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Resamples Picture into a new 24-bit bitmap of Width x Height.
void Resample(Bitmap& Picture, int Width, int Height) {
  // The target size travels in the work bitmap, and Picture is replaced only after the resampling
  // has finished reading it.
  Bitmap work(Width, Height);
  ResizeBilinear(Picture, work);
  Picture = std::move(work);
}

}  // namespace

// With a limit of 200, a side of 200 gives 0 and a side of 500 gives 500 / 2 - 100 = 150, so the
// detail spans 150 to 350.
int PreviewCornerOf(int Side, int Limit) { return Side <= Limit ? 0 : Side / 2 - 100; }

void ForgetStrokesIfSourceResized(int OldWidth, int OldHeight) {
  const Bitmap& s = rt::Form1.Image1;
  if (s.Width() == OldWidth && s.Height() == OldHeight) return;
  ForgetRecordedStrokes();
}

void ForgetRecordedStrokes() {
  rt::RecordedStrokes.clear();
  rt::Form1.SVGMemo.clear();
  rt::Form4.Image12.Visible = false;
  rt::Form4.Image13.Visible = false;
}

void RestoreSourceBitmap(PictureRoutineWindow& w, const Bitmap& Picture) {
  rt::TForm1State& f = rt::Form1;
  const int oldW = f.Image1.Width(), oldH = f.Image1.Height();
  BeginChange(w);
  f.Image1 = Copy24(Picture);
  TakeSourceSize(w);
  WriteStatusLabel(w, w.WindowModel().SourceName);
  ForgetStrokesIfSourceResized(oldW, oldH);
  w.SetZoom(kZoomNatural);
  EndChange(w, 1);
}

void swapimages(PictureRoutineWindow& w) {
  rt::TForm1State& f = rt::Form1;
  if (f.Busy) return;
  MainWindowModel& m = w.WindowModel();
  // Remembered here because BeginChange sets the zoom to natural; it is put back after both
  // history pushes.
  const int zoom = w.Zoom();
  const int oldW = f.Image1.Width(), oldH = f.Image1.Height();
  BeginChange(w);
  std::swap(f.Image1, f.Image2);
  // Either picture may arrive in another format, so both are brought to 24 bits after the
  // exchange.
  f.Image1.SetPixelFormat(PixelFormat::pf24bit);
  f.Image2.SetPixelFormat(PixelFormat::pf24bit);
  w.ImagesStretched();
  w.CenterImages();
  TakeSourceSize(w);
  WriteStatusLabel(w, m.SourceName);
  TakeDrawingSize();
  ForgetStrokesIfSourceResized(oldW, oldH);
  // The drawing is now the old source: no effect made it.
  m.DrawingUnprocessed = true;
  m.DrawingEffectName.clear();
  f.Label4.Caption.clear();
  w.PushHistory(1);
  w.PushHistory(2);
  w.SetZoom(zoom);
  rt::Form4.PreviewLeft = 0;
  rt::Form4.PreviewTop = 0;
  rt::Form4.PreviewZoom = 100;
  w.ResetLivePreviewZoom();
  w.SyncStatusBar();
  w.RefreshDrawing();
}

void Storeimage(StoredPicture& store, const Bitmap& Picture) { store.StoredBitmap = Copy24(Picture); }

void Retrieveimage(PictureRoutineWindow& w, const StoredPicture& store, const std::string& Side) {
  // Both refusals come before BeginChange, so a call that does nothing leaves the zoom and the
  // view alone as well.
  if (store.StoredBitmap.Empty()) return;
  const std::string side = Lower(Side);
  if (side != "left" && side != "right") return;
  rt::TForm1State& f = rt::Form1;
  const int oldW = f.Image1.Width(), oldH = f.Image1.Height();
  BeginChange(w);
  if (side == "left") {
    f.Image1 = Copy24(store.StoredBitmap);
    TakeSourceSize(w);
    WriteStatusLabel(w, w.WindowModel().SourceName);
    ForgetStrokesIfSourceResized(oldW, oldH);
  } else {
    // The strokes belong to the source, so replacing the drawing does not touch them.
    f.Image2 = Copy24(store.StoredBitmap);
    TakeDrawingSize();
  }
  EndChange(w, side == "left" ? 1 : 2);
}

void resizeleftimage(PictureRoutineWindow& w, int Width, int Height) {
  BeginChange(w);
  if (Width < kSmallestResize || Height < kSmallestResize) return;
  rt::TForm1State& f = rt::Form1;
  const int oldW = f.Image1.Width(), oldH = f.Image1.Height();
  rt::host().ProcessMessages();
  Resample(f.Image1, Width, Height);
  TakeSourceSize(w);
  // A new width of 800 puts the corner at 300; the limit keeps it at 0 for widths up to 200.
  rt::Form4.PreviewLeft = PreviewCornerOf(Width, kPreviewCornerLimit);
  rt::Form4.PreviewTop = 0;
  const MainWindowModel& m = w.WindowModel();
  if (!m.SourcePath.empty()) WriteStatusLabel(w, m.SourcePath);
  ForgetStrokesIfSourceResized(oldW, oldH);
  EndChange(w, 1);
}

void resizerightimage(PictureRoutineWindow& w, int Width, int Height) {
  BeginChange(w);
  if (Width < kSmallestResize || Height < kSmallestResize) return;
  rt::host().ProcessMessages();
  Resample(rt::Form1.Image2, Width, Height);
  TakeDrawingSize();
  EndChange(w, 2);
}

}  // namespace quill::app
