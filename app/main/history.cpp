/*
 * Keeps undo and redo as a time line of kinds plus a separate stack of compressed snapshots for
 * each kind. HistoryPos marks the current entry, and each stack's top marks the current snapshot
 * of its kind, so the two move together. PushPicture feeds SaveToHistory from the run-time
 * pictures, while UndoPictures and RedoPictures move the marks first and then let Restore decode
 * the chosen snapshot.
 */
#include "app/main/history.h"

#include <utility>

#include "imaging/codecs.h"
#include "imaging/colour.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

// References into one kind's members of a PictureHistory, so changing top here moves the history's
// own mark. It must not outlive that history.
struct Stack {
  std::vector<std::vector<uint8_t>>& snapshots;
  std::vector<std::string>& names;
  int& top;
};

// Any kind other than 1 selects the drawing, so callers check for 1 or 2 first.
Stack StackOf(PictureHistory& h, int kind) {
  if (kind == 1) return {h.SourceHistory, h.SourceHistoryNames, h.SourceHistoryTop};
  return {h.DrawingHistory, h.DrawingHistoryNames, h.DrawingHistoryTop};
}

// Needs a top of at least 0. The returned pointers lead into the stacks and hold only until a
// push, a trim or Clear changes them.
PictureHistory::Step StepAt(PictureHistory& h, int kind) {
  Stack s = StackOf(h, kind);
  const auto i = static_cast<size_t>(s.top);
  return {kind, &s.snapshots[i], &s.names[i]};
}

// Kinds beyond HistoryPos survive an undo, which is how redo learns what comes next; 0 means
// nothing follows or the array ends.
int KindAfter(const PictureHistory& h) {
  const int next = h.HistoryPos + 1;
  return next < kHistorySlots ? h.HistoryKinds[static_cast<size_t>(next)] : 0;
}

}  // namespace

void PictureHistory::Clear() {
  HistoryKinds.fill(0);
  HistoryPos = 0;
  SourceHistory.clear();
  SourceHistoryNames.clear();
  // -1 marks an empty stack, so the first push lands at index 0. The time line differs: its slot 0
  // stays unused and entries begin at 1.
  SourceHistoryTop = -1;
  DrawingHistory.clear();
  DrawingHistoryNames.clear();
  DrawingHistoryTop = -1;
  UndoEnabled = false;
  RedoEnabled = false;
}

namespace {

// JPEG stores at most 65500 pixels a side.
constexpr int kJpegMaxSide = 65500;

// The snapshot of a picture: a JPEG, or a PNG for a picture JPEG cannot hold.
bool Snapshot(const Bitmap& Picture, std::vector<uint8_t>& out, std::string* error) {
  if (Picture.Width() > kJpegMaxSide || Picture.Height() > kJpegMaxSide) return EncodePng(Picture, out, error);
  return EncodeJpeg(Picture, kHistoryJpegQuality, out, error);
}

}  // namespace

bool PictureHistory::SaveToHistory(int Kind, const Bitmap& Picture, const std::string& Name, std::string* error) {
  if (Kind != 1 && Kind != 2) return true;
  std::vector<uint8_t> jpeg;
  // Encoding comes before any mark moves, so a failure leaves the history as it was. The buffer
  // may hold PNG bytes despite its name.
  if (!Snapshot(Picture, jpeg, error)) return false;
  // At 510 the trim brings the position down to 509, and the push then fills slot 510 again.
  if (HistoryPos >= kHistoryTrimPosition) CleanHistory();
  Stack s = StackOf(*this, Kind);
  HistoryPos += 1;
  s.top += 1;
  HistoryKinds[static_cast<size_t>(HistoryPos)] = Kind;
  const auto i = static_cast<size_t>(s.top);
  // After an undo, snapshots remain above top and the push overwrites the next one: with three
  // stored and top back at 0, it writes index 1. Names share the index and must change with the
  // snapshots.
  if (i < s.snapshots.size()) {
    s.snapshots[i] = std::move(jpeg);
    s.names[i] = Name;
  } else {
    s.snapshots.push_back(std::move(jpeg));
    s.names.push_back(Name);
  }
  // The first two entries give nothing to step back to. After pushes of kinds 1, 2, 2 the position
  // is 3 and Undo becomes available.
  if (HistoryPos > 2) UndoEnabled = true;
  return true;
}

void PictureHistory::CleanHistory() {
  if (HistoryPos < 1) return;
  const int k = HistoryKinds[1];
  if (k == 1 || k == 2) {
    Stack s = StackOf(*this, k);
    if (!s.snapshots.empty()) {
      s.snapshots.erase(s.snapshots.begin());
      s.names.erase(s.names.begin());
      // Erasing the front shifts the remaining snapshots down by one, so top follows to keep
      // naming the same one.
      s.top -= 1;
    }
  }
  // Closes the gap at slot 1: from position 510, entries 2 to 510 move to 1 to 509 and slot 510 is
  // cleared.
  for (int i = 1; i < HistoryPos; ++i) HistoryKinds[static_cast<size_t>(i)] = HistoryKinds[static_cast<size_t>(i + 1)];
  HistoryKinds[static_cast<size_t>(HistoryPos)] = 0;
  HistoryPos -= 1;
}

// The kind at the current position says which stack steps back. After kinds 1, 2, 2, undo moves
// the drawing's top from 1 to 0 and the position from 3 to 2, then returns drawing snapshot 0.
PictureHistory::Step PictureHistory::undo() {
  Step step;
  const int k = HistoryKinds[static_cast<size_t>(HistoryPos)];
  if (k == 1 || k == 2) {
    Stack s = StackOf(*this, k);
    if (s.top > 0) {
      s.top -= 1;
      HistoryPos -= 1;
    }
    if (s.top >= 0) step = StepAt(*this, k);
  }
  if (HistoryPos <= 2) UndoEnabled = false;
  if (HistoryKinds[static_cast<size_t>(HistoryPos)] != 0) RedoEnabled = true;
  return step;
}

PictureHistory::Step PictureHistory::redo() {
  const int k = KindAfter(*this);
  // Redo needs both a following kind and a stored snapshot above that kind's top; otherwise
  // neither mark moves.
  if ((k != 1 && k != 2) || StackOf(*this, k).top + 1 >= static_cast<int>(StackOf(*this, k).snapshots.size())) {
    RedoEnabled = false;
    return {};
  }
  HistoryPos += 1;
  StackOf(*this, k).top += 1;
  const Step step = StepAt(*this, k);
  if (HistoryPos > 1) UndoEnabled = true;
  if (KindAfter(*this) == 0) RedoEnabled = false;
  return step;
}

std::string StatusLabelText(const std::string& name, int width, int height, int dpi) {
  return name + " - " + std::to_string(width) + "x" + std::to_string(height) + " - " + std::to_string(dpi) + " dpi";
}

// The mean colour is recomputed only once the snapshot is stored, so a failed push leaves it
// alone.
bool PushPicture(PictureHistory& h, MainWindowModel& m, int Kind, const std::string& DrawingName, std::string* error) {
  rt::TForm1State& f = rt::Form1;
  if (Kind == 1) {
    if (!h.SaveToHistory(1, f.Image1, m.SourceName, error)) return false;
    ComputeAverageColour(f.Image1);
    return true;
  }
  return h.SaveToHistory(Kind, f.Image2, m.DrawingUnprocessed ? std::string() : DrawingName, error);
}

namespace {

bool Restore(const PictureHistory::Step& step, MainWindowModel& m, std::string* error) {
  // A step that found nothing counts as success and changes no picture.
  if (step.kind == 0) return true;
  rt::TForm1State& f = rt::Form1;
  Bitmap picture;
  // JPEG or PNG, as the snapshot was made.
  if (!DecodePicture(step.snapshot->data(), step.snapshot->size(), picture, error)) return false;
  if (step.kind == 1) {
    f.Image1 = std::move(picture);
    m.SourceName = *step.name;
    ComputeAverageColour(f.Image1);
  } else {
    f.Image2 = std::move(picture);
    m.DrawingEffectName = *step.name;
    f.Label4.Caption = *step.name + "   ";
  }
  m.SourceWidth = f.Image1.Width();
  m.SourceHeight = f.Image1.Height();
  f.Label1.Caption = StatusLabelText(m.SourceName, m.SourceWidth, m.SourceHeight, f.ImageDPI);
  f.DrawingWidth = f.Image2.Width();
  f.DrawingHeight = f.Image2.Height();
  return true;
}

}  // namespace

bool UndoPictures(PictureHistory& h, MainWindowModel& m, std::string* error) {
  // The stop flag goes up before the history moves, even when there turns out to be nothing to
  // restore.
  rt::Form2.StopRequested = true;
  return Restore(h.undo(), m, error);
}

bool RedoPictures(PictureHistory& h, MainWindowModel& m, std::string* error) {
  rt::Form2.StopRequested = true;
  return Restore(h.redo(), m, error);
}

}  // namespace quill::app
