// The frame renderers: the realistic and coloured frames (a built-in picture
// of a moulding, scaled so that the drawing fills its white window), the
// custom frame (the user's picture with a transparent window), the
// horizontal triptych (three panels with shaded edges), and the edge shadow
// the final composition lays on framed pictures. They show no message; a
// picture too large for memory throws OutOfMemoryError before anything is
// changed.
#pragma once

#include <cstdint>

#include "imaging/bitmap.h"

namespace quill {

// A light pixel: its colour value blue * 65536 + green * 256 + red is at
// least 13824000 (hex D2F000). Only these count as the window of a picture.
constexpr uint32_t kLightColourValue = 13824000u;
inline bool IsLightPixel(const uint8_t* bgr) {
  return (static_cast<uint32_t>(bgr[0]) << 16 | static_cast<uint32_t>(bgr[1]) << 8 | bgr[2]) >= kLightColourValue;
}

// The window of a frame picture: the left and top border widths, and the
// right and bottom ones (for the built-in pictures two pixels short of the
// border, so the drawing overlaps the moulding a little).
struct FrameWindow {
  int L = 0, R = 0, T = 0, B = 0;
};

// The window of a built-in (24-bit) picture, found by walking outwards from
// the points a quarter in from each side along the middle row and column
// while the pixels are light. A side whose start point is not light keeps 0.
FrameWindow FindFrameWindow(const Bitmap& P);

// The window of a custom (32-bit) picture. With AutoFit, walks outwards from
// 10 pixels beside the centre until a pixel with alpha above 253; the window
// reaches one pixel into the opaque border on each side, and is L, R, T, B as
// coordinates (R and B are right and bottom, not widths). Without AutoFit,
// or when the window found is narrower or lower than 50 pixels, the whole
// picture: 0, W, 0, H.
FrameWindow FindCustomFrameWindow(const Bitmap& F, bool AutoFit);

// The built-in picture of a realistic frame number (1..12) and of a coloured
// frame number (1..5); any other number selects Frame1. The picture is
// painted into its field of rt::Form5 on first use.
const Bitmap& RealisticFramePicture(int Style);
const Bitmap& ColoredFramePicture(int Style);
// The custom frame picture rt::Form1.TransparentFrame, filled with the
// built-in one when empty.
Bitmap& CustomFramePicture();
// The custom frame picture F (32-bit) resampled by Sx and Sy, F emptied.
// A small window in a large picture asks for a very large frame: that is
// refused with OutOfMemoryError before anything is allocated.
Bitmap ScaledCustomFrame(Bitmap& F, double Sx, double Sy);

// Puts realistic frame number Style around Bmp in place: the picture (turned
// a quarter clockwise for a portrait Bmp when it is a landscape one) is
// resampled bilinearly so that its window takes Bmp's size (fixed point with
// unit 20000, truncating; 64-bit where the products would pass 32 bits),
// and Bmp is drawn unscaled over the window. Bmp grows to the framed size;
// rt::Form1.DrawingWidth and DrawingHeight take it. The hourglass shows
// meanwhile. The caller resets the zoom and centres the panes.
void AddFrame(Bitmap& Bmp, int Style);
// The same with coloured frame number Style, every pixel of the picture
// shifted by rt::Form5's TrackBar1 (red), TrackBar2 (green) and TrackBar3
// (blue), clamped to 0..255; the window is measured before the shift.
void AddColorFrame(Bitmap& Bmp, int Style);
// Frames the drawing rt::Form1.Image2 in place with the custom picture
// (rt::Form1.TransparentFrame, its window found as FindCustomFrameWindow
// with rt::Form5.AutoFitCheckBox): the picture is resized by nearest
// neighbour so that its window takes the drawing's size (real scale factors,
// sizes rounded half to even), the drawing goes under it at the window's
// corner and the picture is laid over with its alpha. A framed size over the
// pixel budget throws OutOfMemoryError and leaves the drawing as it was. The
// caller updates the drawing size fields and centres the panes.
void AddCustomFrame();
// Turns Bmp (W x H) into three panels of (W div 3) x (H - 1) on a page of
// (W + 2S + Margin - 1) x (H + Margin) filled with rt::Form5.Shape1Color,
// S = rt::Form5.UpDown5 (panel distance): panel k at (m + k (S + W div 3), m),
// m = Margin div 2, each with ShadePanelEdges. Columns beyond 3 (W div 3)
// and the last row belong to no panel; parts of a panel beyond the page are
// cut off. The page is at least 1 x 1.
void AddTriptychFrame(Bitmap& Bmp, int Margin);
// Darkens the top and left edges of the panel Left <= x < Right,
// Top <= y < Bottom of a 24-bit Bmp: with dx = x - Left, dy = y - Top, a
// pixel with dy <= 10 and dx > dy loses (10 - dy) * 8 in each byte (top
// band), one with dx <= 10 and dy >= dx loses (10 - dx) * 8 (left band),
// clamped at 0; the bands meet in a mitre and no pixel is darkened twice.
// Pixels outside the bitmap are not touched.
void ShadePanelEdges(Bitmap& Bmp, int Left, int Top, int Right, int Bottom);
// The edge shadow of the realistic and coloured frames: ShadePanelEdges over
// the whole of Bmp, then its top-left 10 x 10 pixels blurred (BoxBlur3x3 on
// a copy, its own border kept) and put back.
void ApplyEdgeShadow(Bitmap& Bmp);

}  // namespace quill
