// Every effect of the numbering at its factory values on one generated
// picture, called as the full-size run, the live preview and the retouch
// brush call it: each gives a finished 24-bit picture of the source's size
// that differs from the source; its pictures are pinned by hash, the whole
// and the inside apart; none draws a line along the border that its inside
// does not have, on a flat or a smoothly graded picture, nor a band along the
// sides of a busy photograph-like one. One row per effect id (the last test
// lists the ids that miss one).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "effects/drawing/abstract.h"
#include "effects/drawing/cartoon2.h"
#include "effects/drawing/dots.h"
#include "effects/drawing/emergence.h"
#include "effects/drawing/halftone.h"
#include "effects/drawing/merge.h"
#include "effects/drawing/oil_pastel.h"
#include "effects/drawing/pen_and_ink.h"
#include "effects/drawing/pencil_sketch.h"
#include "effects/drawing/pencil_sketch4.h"
#include "effects/drawing/pencil_sketch5.h"
#include "effects/drawing/sobel_sketch.h"
#include "effects/drawing/vintage.h"
#include "effects/painting/cartoon1.h"
#include "effects/painting/painting1.h"
#include "effects/painting/painting10.h"
#include "effects/painting/painting11.h"
#include "effects/painting/painting2.h"
#include "effects/painting/painting3.h"
#include "effects/painting/painting4.h"
#include "effects/painting/painting8.h"
#include "effects/painting/painting9.h"
#include "effects/painting/paper_textures.h"
#include "effects/painting/random_strokes.h"
#include "effects/painting/region_growing.h"
#include "effects/painting/vivify.h"
#include "imaging/builtin_pictures.h"
#include "imaging/colour.h"
#include "imaging/finishing.h"
#include "imaging/resample.h"
#include "support/recording_host.h"
#include "support/thread_counts.h"
#include "tests/effects/drawing/drawing_fixtures.h"

namespace quill {
namespace {

using namespace test;

struct EffectRow {
  const char* name;
  std::array<int, rt::kSlotCount> factory;  // slot order 0..4
  // Src -> Dst as the effect's callers run it (Dst enters as a white page of
  // Src's size); Src is the caller's own copy.
  std::function<void(Bitmap& Src, Bitmap& Dst)> run;
};

int Slot(int s) { return rt::Form4.SliderPositions()[static_cast<size_t>(s)]; }

const std::map<int, EffectRow>& Effects() {
  static const std::map<int, EffectRow> rows = {
      {0, {"Pencil sketch 1", {20, 100, 80, 160, 25},
           [](Bitmap& s, Bitmap& d) { RunPencilSketchChain(s, d, PencilSketchTurn::Checked); }}},
      {1, {"Pencil sketch 2", {7, 127, 30, 127, 0}, [](Bitmap& s, Bitmap& d) { ApplySobelFilter(s, d); }}},
      {2, {"Pencil sketch 3", {10, 200, 20, 50, 50}, [](Bitmap& s, Bitmap& d) { ApplyColourSobel(s, d); }}},
      {3, {"Pen & Ink sketch 1", {50, 50, 90, 110, 0}, [](Bitmap& s, Bitmap& d) { ApplyPenAndInkSketch(s, d); }}},
      {4, {"Painting 1", {90, 110, 25, 140, 50}, [](Bitmap& s, Bitmap& d) { ApplyPainting(s, d); }}},
      {5, {"Painting 2", {135, 80, 25, 135, 135},
           [](Bitmap& s, Bitmap& d) {
             d = s;  // the destination starts as a second copy of the source
             ApplyPainting2(s, d, Slot(0), Slot(1), Slot(2), Slot(3), Slot(4));
           }}},
      {6, {"Painting 3", {35, 5, 30, 140, 0}, [](Bitmap& s, Bitmap& d) { ApplyPainting3Stages(s, d); }}},
      {7, {"Painting 4", {20, 80, 25, 0, 30},
           [](Bitmap& s, Bitmap& d) {
             if (rt::IsRetouchRun()) {
               ApplyPainting4(s, d, Slot(0), Slot(1), Slot(2), Slot(3), Slot(4), 1, true);
               return;
             }
             const bool preview = rt::IsPreviewRun();
             rt::Form1.Image1 = s;
             rt::Form1.Image2 = s;
             rt::Form4.PreviewCropWidth = s.Width();
             rt::Form4.PreviewCropHeight = s.Height();
             rt::Form4.PreviewResult = Bitmap(s.Width(), s.Height());
             Bitmap src(s.Width() / 7, s.Height() / 7);
             ResizeBilinear(s, src);
             Bitmap dst = src;
             ApplyPainting4(src, dst, Slot(0), Slot(1), Slot(2), Slot(3), Slot(4), 7, preview);
             d = preview ? rt::Form4.PreviewResult : rt::Form1.Image2;
           }}},
      {8, {"Painting 5", {200, 10, 60, 160, 70},
           [](Bitmap& s, Bitmap& d) { ApplyRegionGrowing(s, d, kWatercolorMode); }}},
      {9, {"Painting 6", {200, 10, 60, 140, 50}, [](Bitmap& s, Bitmap& d) { ApplyRegionGrowing(s, d, kImpastoMode); }}},
      {10, {"Pixelation", {65, 100, 55, 15, 180},
            [](Bitmap& s, Bitmap& d) {
              d.Fill(clBlack);
              ApplyColouredSquares(s, d);
            }}},
      {11, {"Colored dots", {65, 100, 55, 15, 180},
            [](Bitmap& s, Bitmap& d) {
              d.Fill(clBlack);
              ApplyColouredCircles(s, d);
            }}},
      {12, {"Vivify photo", {35, 100, 55, 128, 20}, [](Bitmap& s, Bitmap& d) { ApplyVivify(s, d); }}},
      {13, {"Merge source and result", {127, 0, 50, 0, 0},
            [](Bitmap& s, Bitmap& d) {
              d = s;  // the drawing: the source inverted
              InvertBitmap(d);
              ApplyAlphaBlend(s, d);
            }}},
      {14, {"Frame, texture and text only", {200, 10, 60, 160, 70}, [](Bitmap& s, Bitmap& d) { ApplyFinishing(s, d); }}},
      {15, {"Painting 7", {10, 200, 50, 30, 190},
            [](Bitmap& s, Bitmap& d) {
              d = s;
              ApplyRandomStrokesOnCopy(s, d, Slot(0), Slot(1), Slot(2), Slot(3), Slot(4));
            }}},
      {16, {"Oil pastel sketch", {0, 200, 20, 100, 200},
            [](Bitmap& s, Bitmap& d) {
              d = s;
              ApplyPencilStrokes(s, d);
            }}},
      {17, {"Cartoon 1", {225, 70, 55, 220, 127},
            [](Bitmap& s, Bitmap& d) {
              if (rt::IsPreviewRun()) PreviewCartoonify(s, d);
              else ApplyCartoonify(s, d);
            }}},
      {18, {"Cartoon 2", {30, 30, 10, 127, 0}, [](Bitmap& s, Bitmap& d) { ApplyColourInk(s, d); }}},
      {19, {"Vintage photo", {255, 127, 50, 220, 140}, [](Bitmap& s, Bitmap& d) { ApplySepia(s, d); }}},
      {20, {"Painting 8", {50, 25, 70, 85, 215},
            [](Bitmap& s, Bitmap& d) {
              d = s;
              ApplyExpressivePaintingOnCopy(s, d);
            }}},
      {21, {"Pen & Ink sketch 2", {40, 160, 40, 0, 0},
            [](Bitmap& s, Bitmap& d) {
              PenAndInkThreshold(s);
              PenAndInkCleanup(s);
              d = s;
            }}},
      {22, {"Emergence", {100, 80, 30, 25, 130},
            [](Bitmap& s, Bitmap& d) {
              d = s;
              ApplyRandomPolygons(s, d);
            }}},
      {23, {"Pencil sketch 4", {20, 100, 25, 10, 140},
            [](Bitmap& s, Bitmap& d) { ApplyNewPencilSketch(s, d, Slot(0), Slot(1) + 1, Slot(2), Slot(3), Slot(4)); }}},
      {24, {"Pencil sketch 5", {50, 150, 25, 128, 200}, [](Bitmap& s, Bitmap& d) { ApplyPencilSketch5(s, d); }}},
      {25, {"Emergence 2", {130, 100, 10, 15, 180},
            [](Bitmap& s, Bitmap& d) {
              d = s;
              ApplyShadedTriangles(s, d);
            }}},
      {26, {"Linear halftoning", {12, 45, 100, 0, 0}, [](Bitmap& s, Bitmap& d) { RunHalftoneChain(s, d); }}},
      {27, {"Painting 9", {7, 170, 90, 127, 10},
            [](Bitmap& s, Bitmap& d) { ApplyPainting9(s, d, Slot(0), Slot(1), Slot(2), Slot(3), Slot(4)); }}},
      {28, {"Painting 10", {50, 50, 50, 130, 130},
            [](Bitmap& s, Bitmap& d) {
              if (rt::IsPreviewRun() || rt::IsRetouchRun())
                ApplyPainting10Preview(s, d, Slot(0), Slot(1), Slot(2), Slot(3), Slot(4));
              else
                ApplyPainting10(s, d, Slot(0), Slot(1), Slot(2), Slot(3), Slot(4));
            }}},
      {29, {"Abstract", {150, 15, 55, 127, 127},
            [](Bitmap& s, Bitmap& d) {
              // Only the full-size run passes slot 1 plus one.
              const int layers = rt::IsPreviewRun() || rt::IsRetouchRun() ? Slot(1) : Slot(1) + 1;
              ApplyAbstract(s, d, Slot(0), layers, Slot(2), Slot(3), Slot(4));
            }}},
      {30, {"Painting 11", {10, 100, 20, 0, 127},
            [](Bitmap& s, Bitmap& d) { ApplyPainting11(s, d, Slot(0), Slot(1), Slot(2), Slot(3), Slot(4)); }}},
  };
  return rows;
}

class AllEffectsTest : public ::testing::Test {
 protected:
  // The suite's pictures are the start-up ones, whatever tests before it
  // left in the repository, and the repository they left is theirs again
  // afterwards: the runs here put their own copies in it (patterned ones for
  // the pinned runs) and leave the last run's work pictures behind.
  static void SetUpTestSuite() {
    rt::ResetRuntimeState();
    rt::InitialiseRuntime();
    startup_ = new StartUpPictures;
    pictures_ = new PictureSet{rt::Form1, rt::Repository};
  }
  static void TearDownTestSuite() {
    delete pictures_;
    pictures_ = nullptr;
    ClearPaperTextures();
    rt::ResetRuntimeState();
    delete startup_;
    startup_ = nullptr;
  }
  // The built-in pictures, painted once for the suite and put back per run.
  struct PictureSet {
    PictureSet(const rt::TForm1State& f, const rt::TRepositoryState& r)
        : image3(f.Image3), image4(f.Image4), pencil(f.PencilImage), watercolour(f.Watercolor_Texture),
          impasto(f.impasto_texture), repository(r) {}
    PictureSet(rt::TForm1State&& f, rt::TRepositoryState&& r)
        : image3(std::move(f.Image3)), image4(std::move(f.Image4)), pencil(std::move(f.PencilImage)),
          watercolour(std::move(f.Watercolor_Texture)), impasto(std::move(f.impasto_texture)),
          repository(std::move(r)) {}
    Bitmap image3, image4, pencil, watercolour, impasto;
    rt::TRepositoryState repository;
  };
  static PictureSet* pictures_;
  static StartUpPictures* startup_;
  // Copying the built-in pictures back is most of the work of a run on a
  // tiny picture: a test that looks only at sizes carries them from run to
  // run instead.
  bool carry_pictures_ = false;

  static void PutPictures(PictureSet&& p) {
    rt::Form1.Image3 = std::move(p.image3);
    rt::Form1.Image4 = std::move(p.image4);
    rt::Form1.PencilImage = std::move(p.pencil);
    rt::Form1.Watercolor_Texture = std::move(p.watercolour);
    rt::Form1.impasto_texture = std::move(p.impasto);
    rt::Repository = std::move(p.repository);
  }

  void Prepare(int effect, RunMode mode) {
    if (carry_pictures_ && !rt::Form1.Image3.Empty()) {
      // The pictures of the run before, moved through the reset.
      PictureSet carried{std::move(rt::Form1), std::move(rt::Repository)};
      rt::ResetRuntimeState();
      rt::InitialiseRuntime();
      PutPictures(std::move(carried));
    } else {
      rt::ResetRuntimeState();
      rt::InitialiseRuntime();
      PutPictures(PictureSet(*pictures_));
    }
    rt::Form4.EffectIndex = effect;
    if (effect == 6) rt::Form4.TrackBar2.SetRange(1, 10);
    if (effect == 26) rt::Form4.TrackBar2.SetRange(0, 360);
    const EffectRow& row = Effects().at(effect);
    for (int s = 0; s < rt::kSlotCount; ++s) rt::Form4.SliderOfSlot(s).SetPositionSilently(row.factory[s]);
    SetRunMode(mode);
    if (mode == RunMode::Preview) rt::Form4.Image2 = Bitmap(220, 220);
    rt::RandomSeed = 1969;
  }

  // What the main window holds of a picture opened as the source, which the
  // effects read besides the copy they are given: the picture itself (abstract
  // sizes its shapes by its width) and its mean colour (the detail
  // enhancement's reference, pen and ink's threshold).
  static void OpenAsSource(const Bitmap& source) {
    rt::Form1.Image1 = source;
    ComputeAverageColour(source);
  }

  // The effect's picture of a source in one form, finished as its callers
  // finish it. Effect 14 adds nothing but the finishing, so it runs with the
  // paper texture on (normal strength), as its thumbnail shows it.
  Bitmap Run(int effect, RunMode mode, const Bitmap& source) {
    Prepare(effect, mode);
    return RunPrepared(effect, source);
  }
  Bitmap RunPrepared(int effect, const Bitmap& source) {
    if (effect == 14) {
      rt::Form4.CheckBox3.Checked = true;
      rt::Form4.TextureList.ItemIndex = 1;
    }
    OpenAsSource(source);
    Bitmap src = source;
    Bitmap dst(source.Width(), source.Height());
    Effects().at(effect).run(src, dst);
    ApplyFinishing(dst, dst);
    return dst;
  }

  RecordingHost host;
};

struct Form {
  RunMode mode;
  const char* name;
};
constexpr Form kForms[] = {{RunMode::FullSize, "full size"}, {RunMode::Preview, "preview"}, {RunMode::Retouch, "retouch"}};
AllEffectsTest::PictureSet* AllEffectsTest::pictures_ = nullptr;
StartUpPictures* AllEffectsTest::startup_ = nullptr;

TEST_F(AllEffectsTest, EveryEffectFinishesInEveryForm) {
  const Bitmap source = MakeTestPicture(96, 72);
  for (const auto& [id, row] : Effects()) {
    for (const Form& f : kForms) {
      const Bitmap dst = Run(id, f.mode, source);
      const std::string what = std::to_string(id) + " " + row.name + ", " + f.name;
      ASSERT_EQ(dst.Width(), source.Width()) << what;
      ASSERT_EQ(dst.Height(), source.Height()) << what;
      EXPECT_EQ(dst.Format(), PixelFormat::pf24bit) << what;
      EXPECT_FALSE(SamePixels(dst, source)) << what;
    }
  }
}

// The built-in pictures are shared by every run: an effect reads them and
// leaves them as they were, but for the work pictures it is meant to leave
// its last brush in (painting 11's tip, the custom brushes' stamp).
TEST_F(AllEffectsTest, EveryEffectLeavesTheBuiltinPicturesAsTheyWere) {
  const std::set<std::string> work = {"Repository.BrushImage", "Repository.Painting4Brush"};
  const Bitmap source = MakeTestPicture(61, 47);
  Prepare(0, RunMode::FullSize);
  std::vector<Bitmap> before;
  for (const BuiltinPicture& p : BuiltinPictures()) before.push_back(*p.Field);
  for (const auto& [id, row] : Effects())
    for (const Form& f : kForms) {
      Run(id, f.mode, source);
      for (size_t i = 0; i < before.size(); ++i) {
        const BuiltinPicture& p = BuiltinPictures()[i];
        // A picture the run found missing it paints when it needs it (the
        // busy picture the reset takes away, which a preview shows).
        if (work.count(p.Name) == 0) {
          EXPECT_TRUE(SamePixels(*p.Field, before[i].Empty() && !p.Field->Empty() ? p.Make() : before[i]))
              << id << " " << row.name << ", " << f.name << ": " << p.Name;
        }
      }
    }
}

// No built-in picture is painted before an effect needs it: run with every
// one of them missing, each effect in each form paints those it reads and
// gives the pixels it gives with all of them loaded beforehand, and a
// picture it painted has the bytes of the loaded one.
TEST_F(AllEffectsTest, EveryEffectPaintsThePicturesItNeedsOnFirstUse) {
  const std::set<std::string> work = {"Repository.BrushImage", "Repository.Painting4Brush"};
  const Bitmap source = MakeTestPicture(61, 47);
  Prepare(0, RunMode::FullSize);
  std::vector<Bitmap> loaded;
  for (const BuiltinPicture& p : BuiltinPictures()) loaded.push_back(*p.Field);
  for (const auto& [id, row] : Effects())
    for (const Form& f : kForms) {
      const std::string what = std::to_string(id) + " " + row.name + ", " + f.name;
      const Bitmap expected = Run(id, f.mode, source);
      Prepare(id, f.mode);
      for (const BuiltinPicture& p : BuiltinPictures()) *p.Field = Bitmap();
      ClearPaperTextures();
      const Bitmap made = RunPrepared(id, source);
      EXPECT_TRUE(SamePixels(made, expected)) << what;
      for (size_t i = 0; i < loaded.size(); ++i) {
        const BuiltinPicture& p = BuiltinPictures()[i];
        if (!p.Field->Empty() && work.count(p.Name) == 0) {
          EXPECT_TRUE(SamePixels(*p.Field, loaded[i].Empty() ? p.Make() : loaded[i])) << what << ": " << p.Name;
        }
      }
    }
  ClearPaperTextures();
}

// Pictures down to 1 x 1 and one or two pixels thin, in every form: each
// effect finishes with a 24-bit picture of the source's size. The sanitizer
// build sees any read past the rows or division by zero on the way.
TEST_F(AllEffectsTest, EveryEffectFinishesOnTinyAndThinPictures) {
  const int sizes[][2] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 3}, {1, 40}, {40, 1}, {1000, 2}, {2, 1000}};
  carry_pictures_ = true;
  for (const auto& [w, h] : sizes) {
    const Bitmap source = MakeTestPicture(w, h);
    for (const auto& [id, row] : Effects()) {
      for (const Form& f : kForms) {
        const Bitmap dst = Run(id, f.mode, source);
        const std::string what = std::to_string(id) + " " + row.name + ", " + f.name + ", " + std::to_string(w) +
                                 " x " + std::to_string(h);
        ASSERT_EQ(dst.Width(), w) << what;
        ASSERT_EQ(dst.Height(), h) << what;
        EXPECT_EQ(dst.Format(), PixelFormat::pf24bit) << what;
      }
    }
  }
}

// The pictures every effect draws in each form, pinned: a change of speed or
// structure must leave them as they are, and a change of picture must say
// so here. "inside" leaves out a margin of kInsideMargin pixels (more for an
// effect whose border reaches further in), so a mend of the border shows as
// a change of the whole that keeps the inside.
constexpr int kInsideMargin = 6;

uint64_t InsideHash(const Bitmap& b, int margin) {
  Bitmap inside(b.Width() - 2 * margin, b.Height() - 2 * margin);
  for (int y = 0; y < inside.Height(); ++y)
    std::copy_n(b.ScanLine(y + margin) + margin * 3, inside.Width() * 3, inside.ScanLine(y));
  return PixelHash(inside);
}

struct Pinned {
  uint64_t whole, inside;
};

struct GoldenRow {
  int effect;
  Pinned forms[3];  // full size, preview, retouch
  int margin = kInsideMargin;
};

// When a picture is meant to change, run the test with QUILL_PRINT_GOLDEN set:
// it prints the table as it now stands.
const GoldenRow kGolden[] = {
    {0,  // Pencil sketch 1
     {{0xb63b0490f6554481, 0x70ee89d426d66803},
      {0xb63b0490f6554481, 0x70ee89d426d66803},
      {0xb63b0490f6554481, 0x70ee89d426d66803}}},
    {1,  // Pencil sketch 2
     {{0x18de0be3ba54438d, 0x8f092f3dbfc746a1},
      {0x18de0be3ba54438d, 0x8f092f3dbfc746a1},
      {0x18de0be3ba54438d, 0x8f092f3dbfc746a1}}},
    {2,  // Pencil sketch 3
     {{0xa805568c1086f472, 0xafd27d1bbbe1f42c},
      {0xa805568c1086f472, 0xafd27d1bbbe1f42c},
      {0xa805568c1086f472, 0xafd27d1bbbe1f42c}}},
    {3,  // Pen & Ink sketch 1
     {{0x2ea545f8febf55e8, 0x4956f1cb02d6dd46},
      {0x2ea545f8febf55e8, 0x4956f1cb02d6dd46},
      {0x2ea545f8febf55e8, 0x4956f1cb02d6dd46}},
     9},
    {4,  // Painting 1
     {{0xc51b874302c76e94, 0x92a9a62f5fbd81ca},
      {0xc51b874302c76e94, 0x92a9a62f5fbd81ca},
      {0xc51b874302c76e94, 0x92a9a62f5fbd81ca}}},
    {5,  // Painting 2
     {{0x164d8d69daa82d6a, 0x83cd02066504ba4f},
      {0x164d8d69daa82d6a, 0x83cd02066504ba4f},
      {0x164d8d69daa82d6a, 0x83cd02066504ba4f}}},
    {6,  // Painting 3
     {{0xe7565dc6a830b53d, 0xec6234d2bfab3971},
      {0xe7565dc6a830b53d, 0xec6234d2bfab3971},
      {0xe7565dc6a830b53d, 0xec6234d2bfab3971}}},
    {7,  // Painting 4
     {{0x0d4a781f0f34b74d, 0xa67428994e1a5023},
      {0xb516a25726e1f174, 0x3ef9c6f35b7ba8c8},
      {0x47ff0fdd4b65f076, 0xd2690bd256b51892}}},
    {8,  // Painting 5
     {{0xa82c5e22e7ccae51, 0x35e14bb144780fef},
      {0xeb6d8f201f1018fd, 0xb52d2405aec585f0},
      {0xa82c5e22e7ccae51, 0x35e14bb144780fef}}},
    {9,  // Painting 6
     {{0x0347a014352301a3, 0x3fcbcb846665f288},
      {0xcb79d23bef0b3092, 0xe821bae20e164f04},
      {0x0347a014352301a3, 0x3fcbcb846665f288}}},
    {10,  // Pixelation
     {{0xa93012d910606850, 0x42d4114c8cbaa1be},
      {0x3d76806808d936dc, 0xc1993e41da69b63b},
      {0xa93012d910606850, 0x42d4114c8cbaa1be}}},
    {11,  // Colored dots
     {{0xb4f13290b3f32ce9, 0x6732378c0c5d38b7},
      {0x4194077b66f3173d, 0xd6c2797abd47ecc4},
      {0xb4f13290b3f32ce9, 0x6732378c0c5d38b7}}},
    {12,  // Vivify photo
     {{0xebeca648efce0690, 0x43104517fc87877e},
      {0xebeca648efce0690, 0x43104517fc87877e},
      {0xebeca648efce0690, 0x43104517fc87877e}}},
    {13,  // Merge source and result
     {{0xa47996de291ff9d8, 0xee5e211fe8a8955f},
      {0xa47996de291ff9d8, 0xee5e211fe8a8955f},
      {0xa47996de291ff9d8, 0xee5e211fe8a8955f}}},
    {14,  // Frame, texture and text only
     {{0xe16de9bc9dd0c754, 0xbe5b106ee2fe8607},
      {0xe16de9bc9dd0c754, 0xbe5b106ee2fe8607},
      {0xe16de9bc9dd0c754, 0xbe5b106ee2fe8607}}},
    {15,  // Painting 7
     {{0xa07b850288cbd344, 0xc9a00a455c2c9705},
      {0xa07b850288cbd344, 0xc9a00a455c2c9705},
      {0xa07b850288cbd344, 0xc9a00a455c2c9705}}},
    {16,  // Oil pastel sketch
     {{0x52645e7174407897, 0x173eaf25b1cb3ead},
      {0x52645e7174407897, 0x173eaf25b1cb3ead},
      {0x52645e7174407897, 0x173eaf25b1cb3ead}}},
    {17,  // Cartoon 1
     {{0xa62a4b4eebc472d5, 0x56f9938f2d9563b9},
      {0xa62a4b4eebc472d5, 0x56f9938f2d9563b9},
      {0xa62a4b4eebc472d5, 0x56f9938f2d9563b9}},
     9},
    {18,  // Cartoon 2
     {{0x5e0bbe9096137267, 0xaf768579cec98edd},
      {0x5e0bbe9096137267, 0xaf768579cec98edd},
      {0x5e0bbe9096137267, 0xaf768579cec98edd}},
     26},
    {19,  // Vintage photo
     {{0x978095ae527a715b, 0xb1fe08149ef6c3a8},
      {0x4bc1bc7fba4fbb0f, 0x17a079b7b4c11ab1},
      {0x978095ae527a715b, 0xb1fe08149ef6c3a8}}},
    {20,  // Painting 8
     {{0xca0682fd561829ee, 0xe01cd7eeb0bfc7d4},
      {0xca0682fd561829ee, 0xe01cd7eeb0bfc7d4},
      {0xca0682fd561829ee, 0xe01cd7eeb0bfc7d4}}},
    {21,  // Pen & Ink sketch 2
     {{0xb124b366bffaa9c1, 0xdf0b713fc60ff35d},
      {0xb124b366bffaa9c1, 0xdf0b713fc60ff35d},
      {0xb124b366bffaa9c1, 0xdf0b713fc60ff35d}}},
    {22,  // Emergence
     {{0x4f9a0f6f868da63e, 0xf397027ce35ca124},
      {0xd3f9dea8dcabd3c7, 0x4f59dae477980a94},
      {0x4f9a0f6f868da63e, 0xf397027ce35ca124}}},
    {23,  // Pencil sketch 4
     {{0x9bc12330618d2a8a, 0xf23f073a508d0c3e},
      {0x9bc12330618d2a8a, 0xf23f073a508d0c3e},
      {0x9bc12330618d2a8a, 0xf23f073a508d0c3e}}},
    {24,  // Pencil sketch 5
     {{0x2bf3abe60ffad03a, 0xe1ef6feb3b989cf2},
      {0x2bf3abe60ffad03a, 0xe1ef6feb3b989cf2},
      {0x2bf3abe60ffad03a, 0xe1ef6feb3b989cf2}}},
    {25,  // Emergence 2
     {{0xea9032c10f0dead7, 0x7d17e4874af4d478},
      {0xea9032c10f0dead7, 0x7d17e4874af4d478},
      {0xea9032c10f0dead7, 0x7d17e4874af4d478}}},
    {26,  // Linear halftoning
     {{0x235d1305eccbf752, 0x540e2ca6d0c85ba4},
      {0x235d1305eccbf752, 0x540e2ca6d0c85ba4},
      {0xd78f344b8bcdea2a, 0xc698fe94e636799c}},
     18},
    {27,  // Painting 9
     {{0x93b90dbae0f4b8f1, 0x1f5c8ee0752be220},
      {0x93b90dbae0f4b8f1, 0x1f5c8ee0752be220},
      {0x93b90dbae0f4b8f1, 0x1f5c8ee0752be220}}},
    {28,  // Painting 10
     {{0x5f541a223bd4fbd0, 0x4f6137a57a12b9bd},
      {0x21717b85cc18cd2c, 0xb34bf7e02f62b3db},
      {0x21717b85cc18cd2c, 0xb34bf7e02f62b3db}}},
    {29,  // Abstract
     {{0x2c3d7e6525db222e, 0xc8dd01bcd4d9ad51},
      {0xed39a430986c6fa3, 0x588009e64db098c1},
      {0xed39a430986c6fa3, 0x588009e64db098c1}}},
    {30,  // Painting 11
     {{0xdf9a7c3c1b17abbc, 0x1603cbaf9e6b5d19},
      {0xdf9a7c3c1b17abbc, 0x1603cbaf9e6b5d19},
      {0xdf9a7c3c1b17abbc, 0x1603cbaf9e6b5d19}},
     24},
};

TEST_F(AllEffectsTest, EveryEffectDrawsItsPinnedPictures) {
  const Bitmap source = MakeTestPicture(96, 72, 3);
  std::string table, text;
  for (const auto& [id, row] : Effects()) {
    const GoldenRow* pinned = nullptr;
    for (const GoldenRow& g : kGolden)
      if (g.effect == id) pinned = &g;
    std::string entry = "    {" + std::to_string(id) + ",  // " + row.name + "\n     {";
    for (size_t k = 0; k < std::size(kForms); ++k) {
      const Bitmap dst = Run(id, kForms[k].mode, source);
      const int margin = pinned ? pinned->margin : kInsideMargin;
      const uint64_t whole = PixelHash(dst), inside = InsideHash(dst, margin);
      char pair[64];
      std::snprintf(pair, sizeof pair, "{0x%016llx, 0x%016llx}", static_cast<unsigned long long>(whole),
                    static_cast<unsigned long long>(inside));
      entry += std::string(k ? ",\n      " : "") + pair;
      const std::string what = std::to_string(id) + " " + row.name + ", " + kForms[k].name;
      if (!pinned) {
        ADD_FAILURE() << what << " has no pinned row";
      } else {
        EXPECT_EQ(pinned->forms[k].inside, inside) << what << ": the inside changed";
        EXPECT_EQ(pinned->forms[k].whole, whole) << what;
      }
      text += HashText(dst) + "\n";
    }
    const int margin = pinned ? pinned->margin : kInsideMargin;
    table += entry + (margin == kInsideMargin ? "}},\n" : "},\n     " + std::to_string(margin) + "},\n");
  }
  if (std::getenv("QUILL_PRINT_GOLDEN")) std::printf("%s", table.c_str());
  // The same pictures in a second process: nothing depends on addresses or
  // on what ran before.
  ExpectSameInAnotherProcess(text);
}

// Mean level and roughness (mean step between neighbours) of the k-th line
// from one side of a picture, leaving out kCorner pixels at both ends.
struct LineLook {
  double level, roughness;
};
constexpr int kCorner = 8;

LineLook LookOfLine(const Bitmap& b, char side, int k) {
  const bool across = side == 'T' || side == 'B';
  const int fixed = side == 'T' ? k : side == 'B' ? b.Height() - 1 - k : side == 'L' ? k : b.Width() - 1 - k;
  const int n = across ? b.Width() : b.Height();
  double sum = 0, steps = 0;
  int last = -1;
  for (int i = kCorner; i < n - kCorner; ++i) {
    const uint8_t* p = across ? b.ScanLine(fixed) + i * 3 : b.ScanLine(i) + fixed * 3;
    const int v = p[0] + p[1] + p[2];
    sum += v;
    if (last >= 0) steps += std::abs(v - last);
    last = v;
  }
  return {sum / (3.0 * (n - 2 * kCorner)), steps / (3.0 * (n - 2 * kCorner - 1))};
}

// The border lines (the outer kBorderLines of each side) that differ from
// the lines inside: a step in level from one line to the next larger than
// any step inside by more than kLineTolerance, or a line far smoother than
// the smoothest line inside (a texture that stops short of the border).
constexpr int kBorderLines = 3;
constexpr double kLineTolerance = 6.0;

std::string BorderLines(const Bitmap& b) {
  std::string found;
  for (char side : {'T', 'B', 'L', 'R'}) {
    LineLook look[16];
    for (int k = 0; k < 16; ++k) look[k] = LookOfLine(b, side, k);
    double step = 0, smoothest = 1e9;
    for (int k = kBorderLines + 1; k < 15; ++k) {
      step = std::max(step, std::abs(look[k].level - look[k + 1].level));
      smoothest = std::min(smoothest, look[k].roughness);
    }
    for (int k = 0; k < kBorderLines; ++k) {
      const double jump = std::abs(look[k].level - look[k + 1].level);
      const bool flat = smoothest > 2.0 && look[k].roughness < 0.5 * smoothest;
      if (jump <= step + kLineTolerance && !flat) continue;
      char text[96];
      std::snprintf(text, sizeof text, " %c%d (level %+.0f, roughness %.1f of %.1f)", side, k,
                    look[k].level - look[kBorderLines + 1].level, look[k].roughness, smoothest);
      found += text;
    }
  }
  return found;
}

TEST_F(AllEffectsTest, NoEffectDrawsALineAlongTheBorder) {
  constexpr int W = 120, H = 96;
  const struct {
    const char* name;
    Bitmap picture;
  } pictures[] = {
      {"flat", FlatPicture(W, H, RGB(120, 110, 96))},
      {"graded", PictureOf(W, H, [](int x, int y) {
         return RGB(30 + 190 * x / (W - 1), 40 + 170 * y / (H - 1), 200 - 120 * (x + y) / (W + H - 2));
       })},
  };
  for (const auto& [id, row] : Effects()) {
    for (const Form& f : kForms) {
      for (const auto& p : pictures) {
        const std::string lines = BorderLines(Run(id, f.mode, p.picture));
        EXPECT_EQ(lines, "") << id << " " << row.name << ", " << f.name << ", " << p.name;
      }
    }
  }
}

// A photograph-like picture: patches of strong colour with hard edges
// between them, each patch striped hard and fine at an angle and period of
// its own, grain on every pixel, all of it running right up to the four
// sides. Within kBusyRim lines of a side the patches run straight out to it
// (their edges meet the side square on), so that each outer line has the
// same colours as the lines inside it and the picture's own step from one
// to the other is only its grain: an effect that draws the outer lines
// differently from the lines inside shows as a step the picture lacks.
constexpr int kBusyRim = 16;

Bitmap BusyPhotograph(int w, int h) {
  uint32_t s = 20261217u;
  auto next = [&s](int n) {
    s = s * 134775813u + 1u;
    return static_cast<int>((static_cast<uint64_t>(s) * static_cast<uint32_t>(n)) >> 32);
  };
  struct Patch {
    int x, y, r, g, b, period, dx, dy;
  };
  // Stripes square to a side would make its lines differ from each other.
  auto slope = [&next] { return next(2) ? 1 + next(2) : -1 - next(2); };
  std::vector<Patch> patches(w * h / 150);
  for (Patch& p : patches)
    p = {next(w), next(h), 20 + next(216), 20 + next(216), 20 + next(216), 4 + next(7), slope(), slope()};
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    uint8_t* q = b.ScanLine(y);
    const int py = std::clamp(y, kBusyRim, h - 1 - kBusyRim);
    for (int x = 0; x < w; ++x, q += 3) {
      const int px = std::clamp(x, kBusyRim, w - 1 - kBusyRim);
      const Patch* nearest = &patches[0];
      int best = 1 << 30;
      for (const Patch& p : patches) {
        const int d = (px - p.x) * (px - p.x) + (py - p.y) * (py - p.y);
        if (d < best) {
          best = d;
          nearest = &p;
        }
      }
      const int phase = (x * nearest->dx + y * nearest->dy + 64 * nearest->period) % nearest->period;
      const int texture = (2 * phase < nearest->period ? 36 : -36) + next(25) - 12;
      const int rgb[3] = {nearest->b, nearest->g, nearest->r};
      for (int c = 0; c < 3; ++c) q[c] = static_cast<uint8_t>(std::clamp(rgb[c] + texture, 0, 255));
    }
  }
  return b;
}

// Per channel, the mean of each of the outer kBandLines lines of a side less
// the mean of the kBandInside lines just inside them: [side][line][channel].
constexpr int kBandLines = 4, kBandInside = 8;
using SideSteps = std::array<std::array<std::array<double, 3>, kBandLines>, 4>;
constexpr char kSides[] = "TBLR";

SideSteps StepsAtTheSides(const Bitmap& b) {
  SideSteps steps{};
  for (int side = 0; side < 4; ++side) {
    const bool across = side < 2;
    const int n = across ? b.Width() : b.Height();
    double mean[kBandLines + kBandInside][3] = {};
    for (int k = 0; k < kBandLines + kBandInside; ++k) {
      const int fixed = side == 0 ? k : side == 1 ? b.Height() - 1 - k : side == 2 ? k : b.Width() - 1 - k;
      for (int i = 0; i < n; ++i) {
        const uint8_t* p = across ? b.ScanLine(fixed) + i * 3 : b.ScanLine(i) + fixed * 3;
        for (int c = 0; c < 3; ++c) mean[k][c] += p[c] / static_cast<double>(n);
      }
    }
    for (int c = 0; c < 3; ++c) {
      double inside = 0;
      for (int k = kBandLines; k < kBandLines + kBandInside; ++k) inside += mean[k][c] / kBandInside;
      for (int k = 0; k < kBandLines; ++k) steps[side][k][c] = mean[k][c] - inside;
    }
  }
  return steps;
}

// The outer lines whose step from the lines inside differs from the
// photograph's own step there by more than kBandTolerance levels in some
// channel, as "T1 +40" (side, line from 1, the largest difference).
constexpr double kBandTolerance = 12.0;

std::string BandsAtTheSides(const Bitmap& photo, const Bitmap& result) {
  const SideSteps before = StepsAtTheSides(photo), after = StepsAtTheSides(result);
  std::string found;
  for (int side = 0; side < 4; ++side)
    for (int k = 0; k < kBandLines; ++k) {
      double worst = 0;
      for (int c = 0; c < 3; ++c) {
        const double d = after[side][k][c] - before[side][k][c];
        if (std::abs(d) > std::abs(worst)) worst = d;
      }
      if (std::abs(worst) <= kBandTolerance) continue;
      char text[24];
      std::snprintf(text, sizeof text, " %c%d %+.0f", kSides[side], k + 1, worst);
      found += text;
    }
  return found;
}

// No effect at its factory values leaves a rim, a line or an untreated band
// along the sides of a busy photograph. A row names what leaves its effect
// unchecked: a darkening towards the sides that is the effect's own, or
// strokes too wide for the measure
// (painting 11's stamps, 26 pixels and more, put a handful of strokes across
// each line, so an outer line's mean steps by chance, lighter or darker
// with the seed and on any side).
TEST_F(AllEffectsTest, NoEffectLeavesABandAlongTheSidesOfAPhotograph) {
  const Bitmap photo = BusyPhotograph(224, 168);
  const struct {
    int id;
    const char* unchecked;
  } rows[] = {
      {0, nullptr}, {1, nullptr}, {2, nullptr}, {3, nullptr}, {4, nullptr}, {5, nullptr}, {6, nullptr},
      {7, nullptr}, {8, nullptr}, {9, nullptr}, {10, nullptr}, {11, nullptr}, {12, nullptr}, {13, nullptr},
      {14, nullptr}, {15, nullptr}, {16, nullptr}, {17, nullptr}, {18, nullptr}, {19, "its vignette"},
      {20, nullptr}, {21, nullptr}, {22, nullptr}, {23, nullptr}, {24, nullptr}, {25, nullptr}, {26, nullptr},
      {27, nullptr}, {28, nullptr}, {29, nullptr}, {30, "its wide strokes"},
  };
  ASSERT_EQ(std::size(rows), Effects().size());
  for (const auto& row : rows) {
    const std::string bands = BandsAtTheSides(photo, Run(row.id, RunMode::FullSize, photo));
    if (!row.unchecked) {
      EXPECT_EQ(bands, "") << row.id << " " << Effects().at(row.id).name;
    }
  }
}

// At a slider's end an effect may lay other strokes than at its factory
// values (painting 10 with the first slider at its least goes on down to the
// finest strokes, whose light fringes left the outer lines lighter on every
// side): the sides still continue the picture. One row per slider end that
// once left a band.
TEST_F(AllEffectsTest, NoBandAlongTheSidesAtASlidersEnd) {
  const Bitmap photo = BusyPhotograph(320, 200);
  const struct {
    int id, slot;
    bool most;
  } rows[] = {
      {28, 0, false}, {28, 0, true}, {28, 1, false}, {28, 2, false},
      {28, 2, true},  {28, 3, false}, {28, 4, true},
      // Vivify photo: the strongest contrast.
      {12, 4, true},
      // Linear halftoning: the finest and the coarsest cells.
      {26, 0, false}, {26, 0, true},
      // Painting 7: the strongest darkening.
      {15, 3, true},
      // Painting 9: the largest and smallest blobs, the loosest and the
      // strictest seeds, the strongest edges.
      {27, 1, false}, {27, 1, true}, {27, 2, false}, {27, 2, true}, {27, 3, true},
      // Oil pastel sketch: no strokes (the edge layer alone), the strongest edges.
      {16, 2, false}, {16, 3, true},
      // Emergence with the contrast slider at its most; emergence 2 with
      // the first two sliders at their most and the contrast at either end.
      {22, 2, true}, {25, 0, true}, {25, 1, true}, {25, 2, false}, {25, 2, true},
      // Painting 11: the smallest strokes alone left the page along the sides.
      {30, 1, false},
      // Abstract: the fewest layers, the strongest saturation and detail.
      {29, 1, false}, {29, 2, true}, {29, 4, true},
      // Painting 1: the ink at full weight (and under the first and fourth
      // sliders' most) once left the top and left pale.
      {4, 0, true}, {4, 1, true}, {4, 3, true},
      // Painting 2: few or faint strokes once left the top and left pale.
      {5, 0, false}, {5, 1, false}, {5, 2, false}, {5, 2, true}, {5, 4, false},
      // Paintings 5 and 6: the gaps of the outer two lines once went unfilled.
      {8, 1, true}, {9, 1, true},
      // Pencil sketch 5: the lines its border copies come from were pale.
      {24, 1, true}, {24, 2, true}, {24, 3, true}, {24, 4, false},
      // Painting 3: its widest median once left the bottom and right pale.
      {6, 1, true},
      // Cartoon 1: the outlines next to the right frame, the fourth line.
      {17, 0, false}, {17, 0, true}, {17, 1, false}, {17, 2, true}, {17, 3, true}, {17, 4, true},
  };
  for (const auto& row : rows) {
    Prepare(row.id, RunMode::FullSize);
    rt::TrackBar& slider = rt::Form4.SliderOfSlot(row.slot);
    slider.SetPositionSilently(row.most ? slider.Max() : slider.Min());
    EXPECT_EQ(BandsAtTheSides(photo, RunPrepared(row.id, photo)), "")
        << row.id << " " << Effects().at(row.id).name << ", slider " << row.slot + 1 << " at " << Slot(row.slot);
  }
}

// Pencil sketch 1 on a dark picture, with the edges drawn light (the second
// slider at its least) or the paper at its brightest (the fourth at its
// most): the turned border's edges along the bottom and right, a dotted
// third line there, show against the hatching (on the busy picture edges
// are everywhere and they do not).
TEST_F(AllEffectsTest, PencilSketch1LeavesNoLineAlongTheSidesOfADarkPicture) {
  Bitmap photo(224, 168);
  photo.Fill(clBlack);
  for (const auto& [slot, most] : {std::pair{1, false}, std::pair{3, true}}) {
    Prepare(0, RunMode::FullSize);
    rt::TrackBar& slider = rt::Form4.SliderOfSlot(slot);
    slider.SetPositionSilently(most ? slider.Max() : slider.Min());
    EXPECT_EQ(BandsAtTheSides(photo, RunPrepared(0, photo)), "") << "slider " << slot + 1 << " at " << Slot(slot);
  }
}

// Emergence on a dark photograph: the last row and column, which its
// polygons reach only along their outlines, keep the colours of the first
// large polygons, lighter than the lines inside them.
TEST_F(AllEffectsTest, EmergenceLeavesNoLineAlongTheSidesOfADarkPhotograph) {
  Bitmap photo = BusyPhotograph(224, 168);
  for (int y = 0; y < photo.Height(); ++y) {
    uint8_t* p = photo.ScanLine(y);
    for (int i = 0; i < photo.Width() * 3; ++i) p[i] = static_cast<uint8_t>(p[i] * 35 / 100);
  }
  EXPECT_EQ(BandsAtTheSides(photo, Run(22, RunMode::FullSize, photo)), "");
}

// Pencil sketch 4 with an edge stroke at every pixel (the first slider at
// its least): the strokes the border cuts thinned the outer four lines of
// the smaller busy picture deeper than the strokes' twins reach.
TEST_F(AllEffectsTest, PencilSketch4LeavesNoPaleBandWithAnEdgeStrokeEverywhere) {
  const Bitmap photo = BusyPhotograph(224, 168);
  Prepare(23, RunMode::FullSize);
  rt::TrackBar& slider = rt::Form4.SliderOfSlot(0);
  slider.SetPositionSilently(slider.Min());
  EXPECT_EQ(BandsAtTheSides(photo, RunPrepared(23, photo)), "");
}

// Every effect of the numbering has its row.
TEST_F(AllEffectsTest, EveryEffectHasARow) {
  std::string missing;
  for (int id = 0; id < rt::kEffectCount; ++id)
    if (!Effects().count(id)) missing += (missing.empty() ? "" : ", ") + std::to_string(id);
  EXPECT_EQ(missing, "");
}

// ---- Pinned pictures ----
//
// Every effect's outputs in its three forms, on even and odd sizes, with the
// generator's end state, the recorded strokes, the SVG lines and the number
// of pumps, reduced to one hash per effect. Work on speed must leave these
// hashes as they are, with one thread and with several. The built-in
// pictures are replaced by fixed patterns of their sizes, so that repainting
// them moves nothing here; a mended result moves its effect's hash on
// purpose (the failure prints the new one).

// A fixed pattern of b's size and format: structure and grain, the mark in
// alpha with black colour channels on 32-bit pictures.
void PaintPattern(Bitmap& b, uint32_t salt) {
  const int bpp = b.BytesPerPixel();
  for (int y = 0; y < b.Height(); ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < b.Width(); ++x, p += bpp) {
      uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^ salt;
      h ^= h >> 13;
      h *= 0x5bd1e995u;
      h ^= h >> 15;
      const int v = ((x / 5 + y / 3) * 37 + static_cast<int>(h & 63)) & 255;
      if (bpp == 4) {
        p[0] = p[1] = p[2] = 0;
        p[3] = static_cast<uint8_t>(v);
      } else {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v ^ (h >> 8 & 31));
        p[2] = static_cast<uint8_t>(255 - v);
      }
    }
  }
}

class PinnedEffectsTest : public AllEffectsTest, public ::testing::WithParamInterface<int> {
 protected:
  static void SetUpTestSuite() {
    AllEffectsTest::SetUpTestSuite();
    uint32_t salt = 1;
    for (Bitmap* b : {&pictures_->image3, &pictures_->image4, &pictures_->pencil, &pictures_->watercolour,
                      &pictures_->impasto})
      PaintPattern(*b, salt++);
    rt::TRepositoryState& r = pictures_->repository;
    for (Bitmap* b : {&r.Form1ImageList1, &r.Form1ImageList2, &r.Form4ImageList1, &r.CustomBrush, &r.PencilStroke,
                      &r.PencilStroke2, &r.RepositoryPencilImageList, &r.Image1, &r.PaintBrushSim, &r.PaintBrushSim2,
                      &r.PaintBrushSim3, &r.PaintBrush3D, &r.StandardPaintBrush3D, &r.Painting4Brush,
                      &r.Painting4Brush1, &r.Painting4Brush2, &r.Painting4Brush3, &r.Painting4Brush4,
                      &r.Default_Brushes, &r.Crosshatch_brushes, &r.Pastel_Brushes, &r.Painting11Custom_brushes,
                      &r.BrushImage})
      PaintPattern(*b, salt++);
  }

  // One run of an effect: its picture, the generator, strokes, SVG lines and
  // pumps, as text.
  std::string Fingerprint(int id, RunMode mode, int w, int h, uint32_t seed, bool erase) {
    Prepare(id, mode);
    ClearPaperTextures();
    ClearPencilStrokeCache();
    rt::Form1.EraseBackground = erase;
    rt::RecordedStrokes.clear();
    host.pumps = 0;
    const Bitmap source = MakeTestPicture(w, h, seed);
    OpenAsSource(source);
    Bitmap src = source;
    Bitmap dst(w, h);
    if (!erase) {
      dst = MakeTestPicture(w, h, seed + 100);
      rt::Form1.Image2 = dst;
    }
    Effects().at(id).run(src, dst);
    std::string svg;
    for (const std::string& line : rt::Form1.SVGMemo) svg += line + "\n";
    std::string strokes;
    for (const TAngledRect& s : rt::RecordedStrokes) {
      const int v[] = {s.X, s.Y, s.Width, s.Height, static_cast<int>(s.Angle), s.Color, s.Left, s.Top, s.Right, s.Bottom,
                       s.PassDivisor, s.Brush};
      for (int x : v) strokes += std::to_string(x) + ",";
    }
    char text[160];
    std::snprintf(text, sizeof text, "%s %u %016llx %016llx %d\n", HashText(dst).c_str(), rt::RandomSeed,
                  static_cast<unsigned long long>(std::hash<std::string>{}(svg)),
                  static_cast<unsigned long long>(std::hash<std::string>{}(strokes)), host.pumps);
    return text;
  }

  // Every form of one effect; erase off as well for the paintings that
  // paint over the drawing.
  std::string AllForms(int id) {
    std::string text;
    const bool overDrawing = id == 7 || id == 9 || id == 27 || id == 30;
    for (RunMode mode : {RunMode::FullSize, RunMode::Preview, RunMode::Retouch})
      for (const auto& [w, h, seed] : {std::tuple{64, 48, 1u}, std::tuple{131, 97, 5u}})
        for (bool erase : {true, false})
          if (erase || overDrawing) text += Fingerprint(id, mode, w, h, seed, erase);
    return text;
  }
};

uint64_t TextHash(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

TEST_P(PinnedEffectsTest, KeepsItsPicturesWithAnyNumberOfThreads) {
  const int id = GetParam();
  static const std::map<int, uint64_t> pinned = {
      {0, 0x7694dfd908802b8f},
      {1, 0x6cb773d6cfb1b095},
      {2, 0xfd764656903f9966},
      {3, 0xbb1b793716e5e24f},
      {4, 0x889c4bcc366b381b},
      {5, 0x6d9c3b1f4ceab6a9},
      {6, 0x6cbaade32c81b243},
      {7, 0x2bf485c3ee42ee5d},
      {8, 0x1310fd86312d583c},
      {9, 0x2144dcadf07e4703},
      {10, 0xfd1b23d86eb25045},
      {11, 0x79e99742a600d381},
      {12, 0x69dbcbd16023b5f8},
      {13, 0x4bb13b4c7d487e02},
      {14, 0x39db2eecd1a59e80},
      {15, 0xd667f1b54541d5a6},
      {16, 0xf403e857dee84562},
      {17, 0xddf519a841b761d8},
      {18, 0x5f09412ca0b71584},
      {19, 0xbe3ef1a830a37b78},
      {20, 0xc38a56b6b1291185},
      {21, 0xed018fac0f167fcb},
      {22, 0x1eeb7a39770e11f6},
      {23, 0xbfdbb3ad52c92aca},
      {24, 0x00ee638ce6037394},
      {25, 0x4d8267d1738b7e7f},
      {26, 0x9234b45833b32768},
      {27, 0xdb0c31bf993437f5},
      {28, 0xdd1d09bbd43a430c},
      {29, 0x4ac7922b79051497},
      {30, 0xc2473dd7973aae13},
  };
  for (int threads : kThreadCounts) {
    ThreadCountGuard guard(threads);
    const std::string forms = AllForms(id);
    const auto it = pinned.find(id);
    EXPECT_EQ(TextHash(forms), it == pinned.end() ? 0 : it->second) << Effects().at(id).name << ", " << threads << " threads: 0x" << std::hex
                                              << TextHash(forms) << "\n" << forms;
  }
}

INSTANTIATE_TEST_SUITE_P(Effect, PinnedEffectsTest, ::testing::Range(0, rt::kEffectCount));

}  // namespace
}  // namespace quill
