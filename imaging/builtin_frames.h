// The built-in frame pictures of the frames window and the built-in custom
// frame, painted by our own generator, deterministically (fixed seeds, a
// private random generator that leaves rt::RandomSeed alone).
//
// The moulding pictures are 24-bit, in landscape format, a moulding (wood,
// gilt, painted, modern) lit from the top left around a pure white window.
// What the frame renderers and the frame preview rely on:
// - the window holds the points a quarter in from each side on the middle
//   row and column (every border is narrower than a quarter of its side);
// - the window is pure white (it stays light after a JPEG round trip), and
//   the moulding's inner edge is dark (blue below 200), so a walk outwards
//   from inside stops at the moulding;
// - the pictures the coloured frames use (Frame1, Frame2, Frame6, Frame7,
//   Frame8) are mid-toned, so that colour shifts either way show.
#pragma once

#include <vector>

#include "imaging/bitmap.h"
#include "imaging/builtin_pictures.h"

namespace quill {

Bitmap MakeFrame1();   // 1500 x 1125: brushed pewter, reeded, mid grey
Bitmap MakeFrame2();   // 1500 x 1125: oak with a rounded edge, mid tone
Bitmap MakeFrame3();   // 1500 x 1125: gilt, with beads and a leaf band
Bitmap MakeFrame4();   // 1500 x 1125: walnut with a gilt inner lip
Bitmap MakeFrame5();   // 1500 x 1125: slim black frame around a linen mat
Bitmap MakeFrame6();   // 2551 x 1945: carved grey-green painted frame, mid tone
Bitmap MakeFrame7();   // 892 x 600: distressed painted frame, mid blue-grey
Bitmap MakeFrame8();   // 799 x 598: rounded grey modern frame, mid tone
Bitmap MakeFrame9();   // 799 x 598: plain pine (carried, used by no frame number)
Bitmap MakeFrame10();  // 1800 x 1453: mahogany with a gilt leaf lip
Bitmap MakeFrame11();  // 1796 x 1496: white painted modern frame with a grey lip
Bitmap MakeFrame12();  // 1800 x 1475: gilt baroque frame with corner rosettes
Bitmap MakeFrame13();  // 1800 x 1514: weathered grey barn wood
Bitmap MakeFrame14();  // 1800 x 1466: black lacquer with a silver fillet

// 1500 x 1516, 32-bit premultiplied: a light photo-print border with a soft
// shadow around a fully transparent window.
Bitmap MakeTransparentFrame();
// The built-in custom frame, painted once per process.
const Bitmap& BuiltinTransparentFrame();

// Every frame picture with the run-time field it fills (the picture tool
// and the tests walk it; the program paints them on first use).
const std::vector<BuiltinPicture>& BuiltinFramePictures();

}  // namespace quill
