// Fixed hashes of the engine's and the paintings' pictures on small inputs,
// so that a change of speed can never pass for a change of picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "effects/painting/brush_engine.h"
#include "effects/painting/painting1.h"
#include "effects/painting/painting8.h"
#include "effects/painting/paper_textures.h"
#include "effects/painting/random_strokes.h"
#include "tests/effects/painting/painting_fixtures.h"

namespace quill {
namespace {

using namespace test;

// Every test starts at full size with the synthetic brush sheet and no paper textures, so that the
// hashes rest on pictures and settings made by the tests. A test that needs another mode, slider
// or texture sets it itself before the run.
class PaintingGoldenTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so the host goes first and the guard last.
  RuntimeFixtureGuard guard;
  RecordingHost host;
  void SetUp() override {
    SetRunMode(RunMode::FullSize);
    rt::Repository.Form1ImageList2 = SyntheticBrushSheet();
    ClearPaperTextures();
  }
  // Clearing after the test as well as before it keeps textures made under these settings from
  // reaching whatever test runs next.
  void TearDown() override { ClearPaperTextures(); }
};

// The text is held as a bare pointer and must outlive the check, as the string literals used here
// do. It serves only the failure message.
struct Golden {
  const char* what;
  uint64_t hash;
};

// A mismatch prints the actual hash in hexadecimal, in the form the tables use, and does not end
// the test, so one run reports every picture that differs.
void Check(const Golden& g, const Bitmap& b) {
  EXPECT_EQ(PixelHash(b), g.hash) << g.what << ": 0x" << std::hex << PixelHash(b);
}

TEST_F(PaintingGoldenTest, RandomStrokes) {
  struct Case {
    Golden g;
    // T5 stands before T3 and T4, in the order of the arguments of ApplyRandomStrokesOnCopy: the
    // first row passes 10, 61, 30, 30, 190. Swapping columns would still compile, since all are
    // int.
    int effect, T1, T2, T5, T3, T4;
    bool custom, x2;
  };
  const Case cases[] = {
      {{"factory-like, even and odd sizes", 0x6a45f1d9267eae82}, 15, 10, 61, 30, 30, 190, false, false},
      {{"no opening phase", 0xaca215ef0ec23f0f}, 3, 12, 47, 40, 80, 120, false, false},
      {{"custom brush, X 2", 0x9040149310dbc2a7}, 15, 5, 30, 25, 0, 220, true, true},
  };
  for (const Case& c : cases) {
    rt::Form4.EffectIndex = c.effect;
    // Both boxes are written on every row, because they are runtime state that would otherwise
    // carry over from the row before.
    rt::Form4.CheckBox5.Checked = c.custom;
    rt::Form4.CheckBox6.Checked = c.x2;
    if (c.custom) {
      rt::Repository.CustomBrush = FlatPicture(64, 64, clWhite);
      // The rectangle lies centred in the 64 x 64 picture, with 4 columns left beside it and 20
      // rows above and below.
      rt::Repository.CustomBrush.GetCanvas().FillRect(Rect(4, 20, 60, 44));
    }
    Bitmap dst(97, 83);
    ApplyRandomStrokesOnCopy(MakeTestPicture(97, 83, 5), dst, c.T1, c.T2, c.T5, c.T3, c.T4);
    Check(c.g, dst);
    // The next row starts with Busy set, whatever this run left in it.
    rt::Form1.Busy = true;
  }
}

TEST_F(PaintingGoldenTest, EngineAndPaintings1And8) {
  // This index and the sliders below serve both the engine and painting 8; painting 1 sets its own
  // further down.
  rt::Form4.EffectIndex = 20;
  SetSliders(50, 25, 70, 85, 215);
  const Bitmap src = MakeTestPicture(131, 97, 9);
  Bitmap dst = src;
  StrokeEngine(src, dst, 21, 30, 120, 1);
  Check({"engine", 0xa729f7818c05faed}, dst);
  // The engine has painted over dst, so painting 8 gets a fresh copy of the source; otherwise its
  // hash would depend on the engine's strokes.
  dst = src;
  ApplyExpressivePaintingOnCopy(src, dst);
  Check({"painting 8", 0x9c4a58a760237972}, dst);
  rt::Form4.EffectIndex = 4;
  SetSliders(90, 110, 3, 140, 50);
  // The texture has to be in place before ApplyPainting is called. RunMember sets up painting 1
  // with the same texture and sliders.
  rt::Form1.Watercolor_Texture = SyntheticTexture(3);
  Bitmap p1;
  ApplyPainting(src, p1);
  Check({"painting 1", 0xb346e28c09b5b456}, p1);
}


// Pictures large enough for the place search's table of differing pixels,
// with strokes that keep changing it (the X 2 row at a low tolerance is the
// one a table left stale gets wrong).
TEST_F(PaintingGoldenTest, RandomStrokesOnLargerPictures) {
  struct Case {
    int w, h, T1, T2, T5, T3, T4;
    bool x2;
    uint64_t hash;
    // The state the generator ends in shows a changed number of random draws even where the
    // picture happens to come out the same.
    uint32_t seed;
  };
  const Case cases[] = {
      {200, 150, 10, 61, 30, 30, 190, false, 0xcd92c4d9aa2432b9, 0xceb8a938},
      {183, 141, 10, 61, 30, 30, 190, false, 0x516b9227ba7f77f0, 0x3599ca7e},
      {200, 150, 4, 30, 40, 30, 120, false, 0x3931b53c052b1e1b, 0x7f77b05c},
      {183, 141, 4, 30, 60, 0, 60, false, 0xf7f01e751faf8c59, 0x7f77b05c},
      {240, 180, 8, 40, 50, 30, 100, true, 0xec9a2682691650e9, 0xc0dba144},
      {161, 131, 6, 20, 80, 30, 30, false, 0x18eeab5357f9cbfd, 0xfdb0cb56},
  };
  for (const Case& c : cases) {
    rt::Form4.EffectIndex = 15;
    rt::Form4.CheckBox6.Checked = c.x2;
    Bitmap dst;
    ApplyRandomStrokesOnCopy(MakeTestPicture(c.w, c.h, 11), dst, c.T1, c.T2, c.T5, c.T3, c.T4);
    // T4 is part of the label because sizes repeat: 200 x 150 occurs with T4 190 and 120, and 183
    // x 141 with 190 and 60.
    const std::string what = std::to_string(c.w) + " x " + std::to_string(c.h) + ", T4 " + std::to_string(c.T4);
    EXPECT_EQ(PixelHash(dst), c.hash) << what << ": 0x" << std::hex << PixelHash(dst);
    EXPECT_EQ(rt::RandomSeed, c.seed) << what << ": 0x" << std::hex << rt::RandomSeed;
  }
}

// The engine and each painting of its family in the three run modes, on an
// even and an odd picture: the picture, what the preview shows at the end and
// where the generator stops. The run modes change only what is reported on
// the way, never the strokes, so this pins both.
enum class Member { Engine, Engine2, Painting1, Painting7, Painting8, Painting7Fine, Painting7Twice };

// Sets the effect, sliders and options of one member, runs it on src and returns the picture. The
// run mode must be set before the call. The settings stay in the runtime state afterwards, so a
// caller running several members has to reset it in between.
Bitmap RunMember(Member m, const Bitmap& src) {
  Bitmap dst;
  switch (m) {
    case Member::Engine:
    case Member::Engine2:
      rt::Form4.EffectIndex = 20;
      SetSliders(50, 25, 70, 85, 215);
      dst = src;
      // The two engine members share effect and sliders and differ only in the last four
      // arguments.
      if (m == Member::Engine) StrokeEngine(src, dst, 21, 30, 120, 1);
      else StrokeEngine(src, dst, 11, 100, 100, 2);
      break;
    case Member::Painting1:
      rt::Form4.EffectIndex = 4;
      SetSliders(90, 110, 3, 140, 50);
      rt::Form1.Watercolor_Texture = SyntheticTexture(3);
      ApplyPainting(src, dst);
      break;
    case Member::Painting7:
      rt::Form4.EffectIndex = 15;
      // CheckBox6 is not written here, so this member relies on the caller's reset to clear what a
      // Painting7Twice run may have left.
      ApplyRandomStrokesOnCopy(src, dst, 10, 61, 30, 30, 190);
      break;
    case Member::Painting7Fine:
    case Member::Painting7Twice:
      // Small strokes, even and odd, most of them inside the picture.
      rt::Form4.EffectIndex = 15;
      // The only difference between the two members: the strokes' arguments are the same, and the
      // box is cleared or ticked to match.
      rt::Form4.CheckBox6.Checked = m == Member::Painting7Twice;
      ApplyRandomStrokesOnCopy(src, dst, 4, 30, 40, 30, 190);
      break;
    case Member::Painting8:
      rt::Form4.EffectIndex = 20;
      SetSliders(50, 25, 70, 85, 215);
      dst = src;
      ApplyExpressivePaintingOnCopy(src, dst);
      break;
  }
  return dst;
}

TEST_F(PaintingGoldenTest, EveryRunModeOnEvenAndOddPictures) {
  struct Case {
    Member member;
    RunMode mode;
    int w, h;
    // The preview hash is taken from Form4.Image2, not from the returned picture.
    uint64_t picture, preview;
    uint32_t seed;
  };
  // Seven members, three modes and two sizes make 42 rows. For one member and size the picture and
  // seed are equal in all three modes. The full-size and retouch rows share a single preview hash,
  // whatever the member or size, since those runs leave Form4.Image2 as the reset made it.
  const Case cases[] = {
      {Member::Engine, RunMode::FullSize, 96, 64, 0xc0ce0ddc2eb9a43e, 0x47fe0d7eaf8e51e3, 0x0d1737b9},
      {Member::Engine, RunMode::FullSize, 77, 53, 0xe4ee7f52de122d8f, 0x47fe0d7eaf8e51e3, 0x02bd9e0b},
      {Member::Engine, RunMode::Preview, 96, 64, 0xc0ce0ddc2eb9a43e, 0xa072f848c3589dcb, 0x0d1737b9},
      {Member::Engine, RunMode::Preview, 77, 53, 0xe4ee7f52de122d8f, 0x5ba799dd8b137731, 0x02bd9e0b},
      {Member::Engine, RunMode::Retouch, 96, 64, 0xc0ce0ddc2eb9a43e, 0x47fe0d7eaf8e51e3, 0x0d1737b9},
      {Member::Engine, RunMode::Retouch, 77, 53, 0xe4ee7f52de122d8f, 0x47fe0d7eaf8e51e3, 0x02bd9e0b},
      {Member::Engine2, RunMode::FullSize, 96, 64, 0x126422a761cae5a2, 0x47fe0d7eaf8e51e3, 0x8795e71f},
      {Member::Engine2, RunMode::FullSize, 77, 53, 0xbd80eefe1ab3aef0, 0x47fe0d7eaf8e51e3, 0xbda63f21},
      {Member::Engine2, RunMode::Preview, 96, 64, 0x126422a761cae5a2, 0x93fea452e6409925, 0x8795e71f},
      {Member::Engine2, RunMode::Preview, 77, 53, 0xbd80eefe1ab3aef0, 0x20644851f9ce4ef0, 0xbda63f21},
      {Member::Engine2, RunMode::Retouch, 96, 64, 0x126422a761cae5a2, 0x47fe0d7eaf8e51e3, 0x8795e71f},
      {Member::Engine2, RunMode::Retouch, 77, 53, 0xbd80eefe1ab3aef0, 0x47fe0d7eaf8e51e3, 0xbda63f21},
      {Member::Painting1, RunMode::FullSize, 96, 64, 0x0be250c89b3d834f, 0x47fe0d7eaf8e51e3, 0xc100a4ff},
      {Member::Painting1, RunMode::FullSize, 77, 53, 0xd4d5f437f35274e2, 0x47fe0d7eaf8e51e3, 0x5956c045},
      {Member::Painting1, RunMode::Preview, 96, 64, 0x0be250c89b3d834f, 0xf952de0ffcdf3786, 0xc100a4ff},
      {Member::Painting1, RunMode::Preview, 77, 53, 0xd4d5f437f35274e2, 0x33398fe69dbb5bf3, 0x5956c045},
      {Member::Painting1, RunMode::Retouch, 96, 64, 0x0be250c89b3d834f, 0x47fe0d7eaf8e51e3, 0xc100a4ff},
      {Member::Painting1, RunMode::Retouch, 77, 53, 0xd4d5f437f35274e2, 0x47fe0d7eaf8e51e3, 0x5956c045},
      {Member::Painting7, RunMode::FullSize, 96, 64, 0xf650d47c2dc30645, 0x47fe0d7eaf8e51e3, 0xf2931d02},
      {Member::Painting7, RunMode::FullSize, 77, 53, 0x4fcaffab27f33365, 0x47fe0d7eaf8e51e3, 0xceb8a938},
      {Member::Painting7, RunMode::Preview, 96, 64, 0xf650d47c2dc30645, 0x3c080b501b0f8d5f, 0xf2931d02},
      {Member::Painting7, RunMode::Preview, 77, 53, 0x4fcaffab27f33365, 0x1042966b4952cd2f, 0xceb8a938},
      {Member::Painting7, RunMode::Retouch, 96, 64, 0xf650d47c2dc30645, 0x47fe0d7eaf8e51e3, 0xf2931d02},
      {Member::Painting7, RunMode::Retouch, 77, 53, 0x4fcaffab27f33365, 0x47fe0d7eaf8e51e3, 0xceb8a938},
      {Member::Painting8, RunMode::FullSize, 96, 64, 0x12fdbeb720e4f7a5, 0x47fe0d7eaf8e51e3, 0xa12201eb},
      {Member::Painting8, RunMode::FullSize, 77, 53, 0x5da356ff271457fc, 0x47fe0d7eaf8e51e3, 0x6905a6a3},
      {Member::Painting8, RunMode::Preview, 96, 64, 0x12fdbeb720e4f7a5, 0x15fcf2adb7bcc50f, 0xa12201eb},
      {Member::Painting8, RunMode::Preview, 77, 53, 0x5da356ff271457fc, 0xfb3798ae9b32fb08, 0x6905a6a3},
      {Member::Painting8, RunMode::Retouch, 96, 64, 0x12fdbeb720e4f7a5, 0x47fe0d7eaf8e51e3, 0xa12201eb},
      {Member::Painting8, RunMode::Retouch, 77, 53, 0x5da356ff271457fc, 0x47fe0d7eaf8e51e3, 0x6905a6a3},
      {Member::Painting7Fine, RunMode::FullSize, 200, 150, 0x10a52af83fec1d28, 0x47fe0d7eaf8e51e3, 0x1a90ecca},
      {Member::Painting7Fine, RunMode::FullSize, 183, 141, 0x02c154d7ef2858bd, 0x47fe0d7eaf8e51e3, 0xf0dc91c6},
      {Member::Painting7Fine, RunMode::Preview, 200, 150, 0x10a52af83fec1d28, 0x778c26e076ab9398, 0x1a90ecca},
      {Member::Painting7Fine, RunMode::Preview, 183, 141, 0x02c154d7ef2858bd, 0x16df2061e224dd1c, 0xf0dc91c6},
      {Member::Painting7Fine, RunMode::Retouch, 200, 150, 0x10a52af83fec1d28, 0x47fe0d7eaf8e51e3, 0x1a90ecca},
      {Member::Painting7Fine, RunMode::Retouch, 183, 141, 0x02c154d7ef2858bd, 0x47fe0d7eaf8e51e3, 0xf0dc91c6},
      {Member::Painting7Twice, RunMode::FullSize, 200, 150, 0x33e0ae422ac74537, 0x47fe0d7eaf8e51e3, 0x8dcc554c},
      {Member::Painting7Twice, RunMode::FullSize, 183, 141, 0xc032b3d45ef22a2a, 0x47fe0d7eaf8e51e3, 0x654cb872},
      {Member::Painting7Twice, RunMode::Preview, 200, 150, 0x33e0ae422ac74537, 0x2aefd2b90a762812, 0x8dcc554c},
      {Member::Painting7Twice, RunMode::Preview, 183, 141, 0xc032b3d45ef22a2a, 0x4254d84d42ec95f1, 0x654cb872},
      {Member::Painting7Twice, RunMode::Retouch, 200, 150, 0x33e0ae422ac74537, 0x47fe0d7eaf8e51e3, 0x8dcc554c},
      {Member::Painting7Twice, RunMode::Retouch, 183, 141, 0xc032b3d45ef22a2a, 0x47fe0d7eaf8e51e3, 0x654cb872},
  };
  // The preview shows the busy picture over the work, as in the program.
  for (const Case& c : cases) {
    // Each row starts from the same state, so rows can be added or reordered without changing the
    // others. The reset and initialisation come first, so that they cannot undo the brush sheet
    // and run mode set after them.
    rt::ResetRuntimeState();
    rt::InitialiseRuntime();
    rt::Repository.Form1ImageList2 = SyntheticBrushSheet();
    ClearPaperTextures();
    SetRunMode(c.mode);
    // Only preview rows get a blank 220 x 220 picture to show on. Giving one to the other modes
    // would change the hash they share.
    if (c.mode == RunMode::Preview) rt::Form4.Image2 = Bitmap(220, 220);
    const Bitmap dst = RunMember(c.member, MakeTestPicture(c.w, c.h, 11));
    // The preview and the seed live in the runtime state and must be read before the next row
    // resets it.
    const uint64_t picture = PixelHash(dst), preview = PixelHash(rt::Form4.Image2);
    const uint32_t seed = rt::RandomSeed;
    // Members appear by their number in the enum, counted from 0: member 3 is Painting7 and member
    // 6 is Painting7Twice.
    const std::string what = "member " + std::to_string(static_cast<int>(c.member)) + ", mode " +
                             std::to_string(static_cast<int>(c.mode)) + ", " + std::to_string(c.w) + " x " +
                             std::to_string(c.h);
    // The three checks are separate, so a failure tells its kind: if only the preview differs, the
    // painting is unchanged and just what was shown on the way is not.
    EXPECT_EQ(picture, c.picture) << what << ": 0x" << std::hex << picture;
    EXPECT_EQ(preview, c.preview) << what << ": 0x" << std::hex << preview;
    EXPECT_EQ(seed, c.seed) << what << ": 0x" << std::hex << seed;
  }
}

}  // namespace
}  // namespace quill
