// The undo and redo history of the main window, with no widget inside: one
// time line of entries saying which picture changed (1 the source, 2 the
// drawing) and one stack of JPEG snapshots (quality 95) per picture, with the
// display name of each. A picture wider or taller than JPEG can hold is kept
// as a PNG snapshot instead, so every picture the program can open can be
// undone (exactly, for those). Undone snapshots stay stored for Redo until a push of
// their kind replaces them. The time line holds at most 510 entries: a push
// at that position drops the oldest entry with its snapshot first.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/main/main_model.h"
#include "imaging/bitmap.h"

namespace quill::app {

// The position at which a push drops the oldest entry first.
constexpr int kHistoryTrimPosition = 510;
constexpr int kHistoryJpegQuality = 95;

struct PictureHistory {
  PictureHistory() { Clear(); }

  std::array<int, kHistorySlots> HistoryKinds{};  // entry i >= 1: 1 or 2; 0 none
  int HistoryPos = 0;
  std::vector<std::vector<uint8_t>> SourceHistory;
  std::vector<std::string> SourceHistoryNames;
  int SourceHistoryTop = -1;
  std::vector<std::vector<uint8_t>> DrawingHistory;
  std::vector<std::string> DrawingHistoryNames;
  int DrawingHistoryTop = -1;
  // The states of the Undo and Redo commands (menu item and tool-bar icon).
  bool UndoEnabled = false;
  bool RedoEnabled = false;

  // Empties the time line and both stacks; both commands disabled.
  void Clear();

  // Pushes a snapshot of Picture (kind 1 source, 2 drawing; other kinds
  // push nothing and return true) under Name, dropping the oldest entry
  // first at position 510. Enables Undo above position 2. False, with the
  // history unchanged, when the picture cannot be compressed.
  bool SaveToHistory(int Kind, const Bitmap& Picture, const std::string& Name, std::string* error);

  // Drops the oldest entry (position 1) with the oldest snapshot of its kind.
  void CleanHistory();

  // What a step restored: the kind (0 when nothing) and its snapshot.
  struct Step {
    int kind = 0;
    const std::vector<uint8_t>* snapshot = nullptr;
    const std::string* name = nullptr;
  };
  // Steps back one entry; at a kind's oldest snapshot the position stays and
  // that snapshot is restored again. Sets the command states.
  Step undo();
  // Steps forward one entry, or restores nothing (and disables Redo) when
  // nothing follows.
  Step redo();
};

// The bindings to the pictures of the run-time state (rt::Form1) and the
// main window's fields. Each leaves the pictures as they were when a
// snapshot cannot be made or read, and says why in *error.

// Pushes the source (kind 1: with Model.SourceName, then the mean source
// colour recomputed) or the drawing (kind 2: with DrawingName, empty while
// the drawing is a plain copy of the source).
bool PushPicture(PictureHistory& h, MainWindowModel& m, int Kind, const std::string& DrawingName,
                 std::string* error);
// Undo and Redo on the pictures: the stop flag raised, the restored picture
// decoded into its place with its name (effect name and label for the
// drawing), the mean colour recomputed for the source, sizes and status
// label refreshed.
bool UndoPictures(PictureHistory& h, MainWindowModel& m, std::string* error);
bool RedoPictures(PictureHistory& h, MainWindowModel& m, std::string* error);

// The status label text: name, " - ", width, "x", height, " - ", dpi, " dpi".
std::string StatusLabelText(const std::string& name, int width, int height, int dpi);

}  // namespace quill::app
