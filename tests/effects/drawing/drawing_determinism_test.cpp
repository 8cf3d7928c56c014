// Each edge and sketch effect, run on the generated 64 x 48 picture with its
// factory values, gives the same picture on every run, in this process and in
// a fresh one (nothing may depend on uninitialised memory, addresses or state
// left by an earlier run).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "effects/drawing/edge_strokes.h"
#include "effects/drawing/halftone.h"
#include "effects/drawing/oil_pastel.h"
#include "effects/drawing/pencil_sketch.h"
#include "effects/drawing/pencil_sketch4.h"
#include "effects/drawing/pencil_sketch5.h"
#include "effects/drawing/sobel_sketch.h"
#include "imaging/builtin_pictures.h"
#include "support/recording_host.h"
#include "tests/effects/drawing/drawing_fixtures.h"

namespace quill {
namespace {

using namespace test;

struct EffectRun {
  const char* name;
  Bitmap (*run)(const Bitmap& src);
};

// The whole chain of pencil sketch 1 with the given turn.
template <PencilSketchTurn Turn>
Bitmap RunPencilSketch1Chain(const Bitmap& src) {
  SetSliders(20, 100, 80, 160, 25);
  Bitmap dst;
  RunPencilSketchChain(src, dst, Turn);
  return dst;
}
Bitmap RunPencilSketch1Stage(const Bitmap& src) {
  SetSliders(20, 100, 80, 160, 25);
  Bitmap dst;
  ApplyPencilSketch(src, dst);
  return dst;
}
// Pencil sketches 2 and 3 continue the generator as they find it: the runs
// start from a fixed state.
Bitmap RunPencilSketch2(const Bitmap& src) {
  SetSliders(7, 127, 30, 127, 0);
  rt::RandomSeed = 1969;
  Bitmap dst;
  ApplySobelFilter(src, dst);
  return dst;
}
Bitmap RunPencilSketch3(const Bitmap& src) {
  SetSliders(10, 200, 20, 50, 50);
  rt::RandomSeed = 1969;
  Bitmap dst;
  ApplyColourSobel(src, dst);
  return dst;
}
Bitmap RunEdgeStrokes(const Bitmap& src) {
  Bitmap dst;
  DrawEdgeStrokes(src, dst, 20, 180, 25);
  return dst;
}
Bitmap RunEdgeStrokesFinished(const Bitmap& src) {
  rt::Form4.CheckBox2.Checked = true;
  rt::Form4.CheckBox3.Checked = true;
  rt::Form4.TextureList.ItemIndex = 2;
  Bitmap dst;
  DrawEdgeStrokes(src, dst, 4, 210, 27);
  return dst;
}

Bitmap RunPencilSketch4(const Bitmap& src) {
  Bitmap dst;
  ApplyNewPencilSketch(src, dst, 20, 101, 25, 10, 140);
  return dst;
}
// Pencil sketch 5 and the oil pastel sketch continue the generator as they
// find it.
Bitmap RunPencilSketch5(const Bitmap& src) {
  SetSliders(50, 150, 25, 128, 200);
  rt::RandomSeed = 1969;
  Bitmap dst;
  ApplyPencilSketch5(src, dst);
  return dst;
}
Bitmap RunOilPastel(const Bitmap& src) {
  SetSliders(0, 200, 20, 100, 200);
  rt::RandomSeed = 1969;
  Bitmap copy = src, dst;
  ApplyPencilStrokes(copy, dst);
  return dst;
}
Bitmap RunHalftone(const Bitmap& src) {
  rt::Form4.TrackBar2.SetRange(0, 360);
  SetSliders(12, 45, 100, 0, 0);
  Bitmap dst;
  RunHalftoneChain(src, dst);
  return dst;
}

const EffectRun kRuns[] = {
    {"pencil_sketch_1", RunPencilSketch1Chain<PencilSketchTurn::Checked>},
    {"pencil_sketch_1_plgblt", RunPencilSketch1Chain<PencilSketchTurn::PlgBlt>},
    {"pencil_sketch_1_stage", RunPencilSketch1Stage},
    {"pencil_sketch_2", RunPencilSketch2},
    {"pencil_sketch_3", RunPencilSketch3},
    {"edge_strokes", RunEdgeStrokes},
    {"edge_strokes_finished", RunEdgeStrokesFinished},
    {"pencil_sketch_4", RunPencilSketch4},
    {"pencil_sketch_5", RunPencilSketch5},
    {"oil_pastel", RunOilPastel},
    {"halftone", RunHalftone},
};

// Runs every effect on a fresh run-time state in full-size mode.
std::map<std::string, uint64_t> HashAll() {
  std::map<std::string, uint64_t> hashes;
  for (const EffectRun& r : kRuns) {
    RuntimeFixtureGuard guard;
    RecordingHost host;
    LoadBuiltinPictures();
    SetRunMode(RunMode::FullSize);
    const Bitmap src = MakeTestPicture(64, 48);
    hashes[r.name] = PixelHash(r.run(src));
  }
  return hashes;
}

TEST(DrawingDeterminism, TwoRunsGiveTheSamePicture) {
  for (const EffectRun& r : kRuns) {
    Bitmap first, second;
    for (Bitmap* out : {&first, &second}) {
      RuntimeFixtureGuard guard;
      RecordingHost host;
      LoadBuiltinPictures();
      SetRunMode(RunMode::FullSize);
      *out = r.run(MakeTestPicture(64, 48));
    }
    EXPECT_EQ(first.Width(), 64) << r.name;
    EXPECT_EQ(first.Height(), 48) << r.name;
    EXPECT_TRUE(SamePixels(first, second)) << r.name;
    EXPECT_FALSE(AllWhite(first)) << r.name;
  }
}

// One line per effect: its name and its hash.
std::string HashLines(const std::map<std::string, uint64_t>& hashes) {
  std::string text;
  for (const auto& [name, hash] : hashes) text += name + ' ' + std::to_string(hash) + '\n';
  return text;
}

// Writes the hashes for the parent process; does nothing in a normal run.
TEST(DrawingDeterminism, DumpHashes) {
  if (!std::getenv(kTestHashFileVariable)) GTEST_SKIP() << "only run by SecondProcessGivesTheSamePictures";
  DumpHashesIfAsked(HashLines(HashAll()));
}

TEST(DrawingDeterminism, SecondProcessGivesTheSamePictures) {
  const std::map<std::string, uint64_t> here = HashAll();
  EXPECT_EQ(here.size(), std::size(kRuns));
  EXPECT_EQ(HashesFromAnotherProcess("DrawingDeterminism.DumpHashes"), HashLines(here));
}

}  // namespace
}  // namespace quill
