// The built-in pictures the effects read: brushes, brush sheets, pencil and
// ink tiles, paper and canvas textures, the busy picture. Each is painted by
// our own generator when first needed, deterministically (fixed seeds, a
// private random generator that leaves rt::RandomSeed alone), to the sizes,
// cell layouts and tonal order the effects rely on.
//
// Conventions:
// - Brushes and brush sheets are 32-bit, colour channels black everywhere and
//   the mark in alpha (premultiplied black stays 0, 0, 0, a).
// - Pencil, ink, paper and texture pictures are 24-bit greys (B = G = R).
// - Sheets are grids of cells counted row by row from the top left; every
//   mark stays inside its cell with a margin, so a tip cut one pixel larger
//   than its cell picks up nothing from its neighbours.
// - Tiles that are repeated over a picture repeat without a seam at their own
//   size (the two paper-texture tables at 1023 x 767, as their readers wrap).
#pragma once

#include <vector>

#include "imaging/bitmap.h"

namespace quill {

// The field of a built-in picture (a Field of BuiltinPictures()), with
// its picture painted into it if it is empty: each picture is painted when
// an effect or a window first needs it, not at start-up. A field that holds
// a picture (a user's brush, the texture chosen in the parameters window, a
// picture painted before) is returned as it is. Safe to call from several
// threads at once: a field is looked at and filled under a lock of its own,
// and every thread gets the same bytes. Pictures of windows that are reset
// between runs come from a copy kept on their first painting. A picture
// over the pixel budget throws OutOfMemoryError and leaves the field empty.
// Throws std::logic_error for a bitmap that is not such a field.
Bitmap& Builtin(Bitmap& field);

// Fills every empty built-in picture field of rt::Form1 (Image3, Image4,
// PencilImage, Watercolor_Texture, impasto_texture), rt::LoaderForm.Image13
// and rt::Repository with its picture at once (the tools and the tests that
// look at all of them). The pictures are painted on a few threads at once;
// the fields are written only by the calling thread, after all of them are
// done. A picture over the pixel budget throws OutOfMemoryError and leaves
// every field as it was.
void LoadBuiltinPictures();

// One built-in picture: its name as the windows know it, the run-time field
// it fills, and its maker.
struct BuiltinPicture {
  const char* Name;  // "Repository.Default_Brushes"
  Bitmap* Field;
  Bitmap (*Make)();
};

// Every built-in picture, in a fixed order (the picture tool and the tests
// walk it).
const std::vector<BuiltinPicture>& BuiltinPictures();

// ---- Makers: each returns a new picture, the same bytes on every call ----

// Main window.
// 512 x 166, 24-bit: crossed pencil hatching softened along its rows (the
// sketch reads a row as a table of tones), almost black at the left, white
// at the right; every row carries the whole gradient.
Bitmap MakePencilStrip();
// 500 x 500, 24-bit grey: one elongated, roughly upright patch of dense,
// waxy shading (about 160 x 460) on pure white, streaked along its length,
// pitted by the paper's tooth, its rim broken where the stick pressed lightly.
Bitmap MakePencilImage();
// 1024 x 768, 24-bit grey: watercolour paper, mottled with faint fibres;
// repeats with a period of 1023 x 767 (the last column and row repeat the
// first).
Bitmap MakeWatercolorTexture();
// 1024 x 768, 24-bit grey: a relief of thick-paint brush strokes, bristle
// grooves along them and a ridge at their edges, lying alike in patches
// and crossing where patches meet; same period as the watercolour paper.
Bitmap MakeImpastoTexture();
// 256 x 256, 24-bit: the paper tile in use at start, tile 0 of the texture
// sheet.
Bitmap MakePaperTile();

// Drawing-parameters window.
// 1280 x 512, 24-bit grey: 5 x 2 cells of 256 x 256, ten mid-grey relief
// textures (paper grains, canvas and linen weaves, cracks, streaked grain),
// each repeating without a seam.
Bitmap MakeTextureSheet();
// 111 x 111, 32-bit premultiplied: the busy picture, a ring of dots.
Bitmap MakeBusyPicture();

// Repository.
// 300 x 600, 24-bit grey: 3 x 3 ink-hatching tiles of 100 x 200 in reading
// order, strictly lighter from the densest cross-hatching (tile 0) to almost
// blank paper with a few long diagonal strokes (tile 8), each tile holding
// the pen strokes of the lighter ones; each repeats seamlessly.
Bitmap MakeInkTileSheet();
// 1250 x 2000, 24-bit grey: 5 x 8 cells of 250 x 250, 38 grey brush strokes
// on pure white (cells 0..37), the last two cells white.
Bitmap MakeBrushStrokeSheet();
// 64 x 64, 24-bit grey: the stand-by user brush, a short, broad bristle dab,
// dark on white, its frame white.
Bitmap MakeCustomBrush();
// 100 x 100, 24-bit grey: a horizontal pencil stroke; pixels darker than the
// light background (any channel at most 240) only in rows 48..54.
Bitmap MakePencilStroke();
// 100 x 100, 24-bit grey: a broader pencil stroke, dark rows 45..55.
Bitmap MakePencilStroke2();
// 1280 x 410, 24-bit grey: 5 x 2 cells of 256 x 205, ten diagonal pencil
// shadings from dark to light (level k in column k mod 5, row k div 5),
// mean greys 48, 58, 72, 112, 144, 198, 209, 231, 245, 251; each repeats.
Bitmap MakePencilShadingSheet();
// 1452 x 1032, 24-bit grey: mottled old paper with stains and specks, mean
// grey about 180; its top-left corner, what the vintage effect repeats, is
// plain paper grain that repeats at 56 x 63 (column 56 and row 63 repeat the
// first), without specks.
Bitmap MakeOldPaper();
// Brushes, 32-bit, black with the mark in alpha.
Bitmap MakePaintBrushSim();      // 80 x 80, a tangle of scribbled bristle lines
Bitmap MakePaintBrushSim2();     // 54 x 56, specks of alpha 0 or 255, denser in the middle
Bitmap MakePaintBrushSim3();     // 38 x 39, a smaller speck cloud, graded alpha
Bitmap MakePaintBrush3D();       // 94 x 95, a tangle of scribbled bristle lines
Bitmap MakePainting4Brush();     // 507 x 239, the current painting-4 brush (a stroke)
Bitmap MakePainting4Brush1();    // 255 x 180, a broad bristle stroke
Bitmap MakePainting4Brush2();    // 354 x 114, a long stroke
Bitmap MakePainting4Brush3();    // 300 x 126, a dry-brush stroke
Bitmap MakePainting4Brush4();    // 223 x 115, a short loaded stroke
// Brush sheets of 256 x 256 cells, 8 to a row, 32-bit.
Bitmap MakeDefaultBrushes();     // 2048 x 1536: 40 bristle tips, the sixth row empty
Bitmap MakeCrosshatchBrushes();  // 2048 x 1024: 29 crosshatch tips, the last three cells empty
Bitmap MakePastelBrushes();      // 2048 x 512: 13 pastel tips, the last three cells empty
// 750 x 664, 32-bit: the user-brush atlas before the user loads one.
Bitmap MakePainting11Placeholder();
// 256 x 256, 32-bit, fully transparent: painting 11's work cell.
Bitmap MakeBrushImage();

}  // namespace quill
