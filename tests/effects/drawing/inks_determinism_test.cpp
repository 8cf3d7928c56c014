// Pen and ink sketches 1 and 2, cartoon 2, vintage photo and the merge, run
// on the generated 64 x 48 picture with each effect's factory values and the
// built-in pictures, give the same picture on every run, in this process and
// in a fresh one (nothing may depend on uninitialised memory, addresses or
// state left by an earlier run).
#include <gtest/gtest.h>

#include <string>

#include "effects/drawing/cartoon2.h"
#include "effects/drawing/merge.h"
#include "effects/drawing/pen_and_ink.h"
#include "effects/drawing/vintage.h"
#include "imaging/builtin_pictures.h"
#include "tests/effects/drawing/mosaic_fixtures.h"

namespace quill::test {
namespace {

struct InkRun {
  const char* name;
  Bitmap (*run)(Bitmap src);
};

const InkRun kRuns[] = {
    {"pen_and_ink_1",
     [](Bitmap src) {
       SetSliders(50, 50, 90, 110, 0);
       Bitmap dst;
       ApplyPenAndInkSketch(src, dst);
       return dst;
     }},
    {"pen_and_ink_1_coloured_finished",
     [](Bitmap src) {
       SetSliders(50, 50, 90, 110, 120);
       rt::Form4.CheckBox2.Checked = rt::Form4.CheckBox3.Checked = true;
       rt::Form4.TextureList.ItemIndex = 2;
       Bitmap dst;
       ApplyPenAndInkSketch(src, dst);
       return dst;
     }},
    {"pen_and_ink_1_brush",
     [](Bitmap src) {
       SetRunMode(RunMode::Retouch);
       SetSliders(50, 50, 90, 110, 0);
       Bitmap dst;
       ApplyPenAndInkBrush(src, dst);
       return dst;
     }},
    {"pen_and_ink_2",
     [](Bitmap src) {
       SetSliders(40, 160, 40, 0, 0);
       PenAndInkThreshold(src);
       PenAndInkCleanup(src);
       return src;
     }},
    {"cartoon_2",
     [](Bitmap src) {
       SetSliders(30, 30, 10, 127, 0);
       rt::Form4.CheckBox3.Checked = true;
       Bitmap dst;
       ApplyColourInk(src, dst);
       return dst;
     }},
    {"vintage_photo",
     [](Bitmap src) {
       SetSliders(255, 127, 50, 220, 140);
       Bitmap dst;
       ApplySepia(src, dst);
       return dst;
     }},
    {"merge",
     [](Bitmap src) {
       SetSliders(127, 90, 70, 0, 0);
       Bitmap drawing = MakeTestPicture(src.Width(), src.Height(), 2);
       ApplyAlphaBlend(src, drawing);
       return drawing;
     }},
};

// One line per effect: its name and the hash of its picture, each run on a
// fresh run-time state at full size.
std::string InkHashes() {
  std::string text;
  for (const InkRun& r : kRuns) {
    RuntimeFixtureGuard guard;
    RecordingHost host;
    LoadBuiltinPictures();
    SetRunMode(RunMode::FullSize);
    const Bitmap out = r.run(MakeTestPicture(64, 48));
    EXPECT_EQ(out.Width(), 64) << r.name;
    EXPECT_EQ(out.Height(), 48) << r.name;
    EXPECT_FALSE(AllWhite(out)) << r.name;
    text += std::string(r.name) + ' ' + HashText(out) + '\n';
  }
  return text;
}

TEST(InkHashes, Dump) {
  const std::string hashes = InkHashes();
  EXPECT_EQ(hashes, InkHashes());
  DumpHashesIfAsked(hashes);
}

TEST(InkHashes, SameInAnotherProcess) {
  EXPECT_EQ(HashesFromAnotherProcess("InkHashes.Dump"), InkHashes());
}

}  // namespace
}  // namespace quill::test
