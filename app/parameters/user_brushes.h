// User brushes without a window: the painting-4 brushes read from
// transparent PNG files and the optimiser that turns each to the angle at
// which it fills its frame best, the painting-11 atlas, and the single square
// brush of paintings 7 and 8. Every picture comes through the codecs' checks
// (broken, not a picture, over the pixel budget: refused with a message
// naming the file, nothing changed).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "imaging/bitmap.h"

namespace quill::app {

// The dialogs' filters. The patterns name both letter cases: this file
// system tells them apart.
const char* const kTransparentPngFilter = "Transparent .png files (*.png)|*.png;*.PNG";
const char* const kBrushImageFilter =
    "Image files (*.bmp, *.jpg, *.jpeg, *.png)|*.bmp;*.BMP;*.jpg;*.JPG;*.jpeg;*.JPEG;*.png;*.PNG";
const char* const kOptimizeBrushQuestion = "                  Optimize brush?";
const char* const kOptimizeBrushesQuestion = "                Optimize brushes?";

constexpr int kPainting4BrushWidth = 512;
constexpr int kPainting4BrushHeight = 256;
constexpr int kAtlasWidth = 2048;
constexpr int kAtlasCell = 256;
constexpr int kAtlasCellsPerRow = 8;
constexpr int kAtlasMaxBrushes = 240;
// The optimiser's trial angles: 0, 2, ..., 178 degrees.
constexpr int kOptimiserAngles = 90;
constexpr int kOptimiserAngleStep = 2;
// A row or column of a turned brush is part of the brush once its alpha
// values add up to this.
constexpr int kFilledLineAlpha = 2500;
// A pixel of the trial counts as covered above this alpha.
constexpr int kCoveredAlpha = 200;

// Reads a PNG file as a 32-bit picture with its alpha (opaque where the file
// has none). False with a message naming the file; Out untouched.
bool ReadBrushPng(const std::string& Path, Bitmap& Out, std::string* error);

// A painting-4 brush: Picture (32-bit) scaled into 512 x 256 by nearest
// neighbour, alpha included.
Bitmap MakePainting4Brush(const Bitmap& Picture);
// Reads a PNG file as the next painting-4 brush: its name appended to
// rt::CustBrushForm.Memo1, the brush to CustomBrushes and into
// Repository.Painting4Brush. False with a message naming the file, nothing
// changed, when it cannot be read.
bool AppendPainting4BrushFile(const std::string& Path, std::string* error);

// The content box of a turned brush T (w x h, 32-bit): Top is the first
// filled row among rows 1 .. h div 2 scanning down (0 when none), Bottom the
// first filled row among h - 2 .. h div 2 scanning up (h - 1 when none);
// Left and Right likewise over the columns.
struct ContentBox {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};
ContentBox BrushContentBox(const Bitmap& T);

// Columns Left .. Right - 1 and rows Top .. Bottom - 1 of T scaled into
// Frame (32-bit, its own size). The cut is at least 1 x 1: a box of no width
// or height keeps the one column or row at its corner.
void CutContentInto(const Bitmap& T, const ContentBox& Box, Bitmap& Frame);

// Pixels of Frame whose alpha is above kCoveredAlpha.
int CountCoveredPixels(const Bitmap& Frame);

// Brush turned by Degrees: with PlgBlt, a copy turned in place and grown to
// the turned bounds on black; else turned into the turned bounds with its
// alpha (transparent outside).
Bitmap TurnBrush(const Bitmap& Brush, int Degrees, bool UsePlgBlt);

// The optimiser on one brush (512 x 256, 32-bit): every trial angle turns
// it, cuts its content box into the 512 x 256 frame (first filled with
// FrameColour) and counts the covered pixels; the first angle with the
// highest count wins, so ties keep the smaller angle. The brush becomes its
// turn by that angle (always with its alpha), cut and framed the same way.
// OnTrial, when given, sees the frame after every trial and at the end.
// Returns the angle chosen.
int OptimiseBrush(Bitmap& Brush, TColor FrameColour, bool UsePlgBlt,
                  const std::function<void(const Bitmap& Frame)>& OnTrial = {});

// The atlas of painting 11 for Files chosen files: 2048 wide, 256 x (Files
// div 8 + 1) high below 240 files, 7680 (30 rows) from 240 on.
int AtlasHeight(int Files);
// Where a W x H brush lands in its 256 x 256 cell: scaled to the largest
// size of the same proportions that fits, centred.
struct CellPlacement {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};
CellPlacement AtlasCellPlacement(int W, int H);
// Builds the atlas from the chosen PNG files, read one at a time (the first
// 240 only): each scaled and centred on a cell that is transparent black,
// brush k in column k mod 8, row k div 8. The atlas is 32-bit,
// AtlasHeight(number of Files) high, all four bytes 0 outside the brushes.
// Pump runs after every cell. On success Atlas and Count (the cells placed)
// are replaced; a file that cannot be read stops it with a message naming
// the file, and neither changes.
bool BuildBrushAtlas(const std::vector<std::string>& Files, Bitmap& Atlas, int& Count, std::string* error,
                     const std::function<void()>& Pump = {});

// Decodes a picture for the single brush by its extension in lower case:
// ".jpg" and ".jpeg" as JPEG, ".png" as PNG (over white), anything else as
// BMP. False with a message naming the file; Out untouched.
bool ReadSingleBrushPicture(const std::string& Path, Bitmap& Out, std::string* error);
// The single brush of paintings 7 and 8: S x S white, S = max(width,
// height) * 142 div 100, with Picture drawn at ((S - width) div 2, (S -
// height) div 2). False, Out untouched, when S x S is over the pixel budget.
bool MakeSingleCustomBrush(const Bitmap& Picture, Bitmap& Out);

}  // namespace quill::app
