/*
 * Checks the random generator, the Sobel angle and the sliders against worked values. The
 * generator's whole state is RandomSeed, so a test sets it, draws, and reads it back to see where
 * a draw or a jump ended. The slider tests work on the global Form4 and Form2 and follow a
 * position change through the handler to the stored parameter, the label, the stop flag and the
 * interval recorded by the host.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "imaging/runtime.h"
#include "support/recording_host.h"

namespace quill {
namespace {

using namespace rt;

TEST(RandomGenerator, KnownSequences) {
  test::RuntimeFixtureGuard guard;
  // The next seed is 1969 * 134775813 + 1 mod 2^32 = 3380570742; times 360 and divided by 2^32
  // that is 283.36, cut to 283. Each later value starts from the seed the draw before it left, so
  // the order matters.
  RandomSeed = 1969;
  EXPECT_EQ(Random(360), 283);
  EXPECT_EQ(Random(360), 233);
  EXPECT_EQ(Random(360), 121);

  // Seed 0 is no dead end: the next seed is 0 * 134775813 + 1 = 1, and 100 * 1 / 2^32 cuts to 0.
  RandomSeed = 0;
  EXPECT_EQ(Random(100), 0);
  EXPECT_EQ(RandomSeed, 1u);
}

TEST(RandomGenerator, RangeZeroAndFloat) {
  test::RuntimeFixtureGuard guard;
  RandomSeed = 12345;
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(Random(0), 0);
  for (int i = 0; i < 1000; ++i) {
    const int v = Random(7);
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 7);
    const double f = RandomFloat();
    EXPECT_GE(f, 0.0);
    EXPECT_LT(f, 1.0);
  }
  // RandomFloat is the new seed scaled by 2^-32.
  RandomSeed = 7;
  const double f = RandomFloat();
  EXPECT_DOUBLE_EQ(f, static_cast<double>(7u * 134775813u + 1u) / 4294967296.0);
}

// A jump over n draws lands where n single draws do, from the table, from
// the composed map and from SkipRandom; counts past the generator's period
// of 2^32 wrap round to the same states.
TEST(RandomGenerator, JumpsMatchSingleDraws) {
  test::RuntimeFixtureGuard guard;
  constexpr int kTableSize = 40;
  static constexpr RandomJumpTable<kTableSize> table;
  for (const uint32_t start : {0u, 1969u, 0xFFFFFFFFu}) {
    uint32_t walked = start;
    for (int k = 1; k <= kTableSize; ++k) {
      RandomSeed = walked;
      RandomFloat();
      walked = RandomSeed;
      // The table has no entry for zero draws, so the jump over k draws sits at index k - 1.
      EXPECT_EQ(table.Step[k - 1].Apply(start), walked) << "start " << start << " k " << k;
      EXPECT_EQ(RandomJumpOf(static_cast<uint64_t>(k)).Apply(start), walked) << "start " << start << " k " << k;
    }
    for (const uint64_t n : {uint64_t{0}, uint64_t{1}, uint64_t{37}, uint64_t{1000}, uint64_t{65537}}) {
      RandomSeed = start;
      for (uint64_t i = 0; i < n; ++i) RandomFloat();
      const uint32_t expected = RandomSeed;
      RandomSeed = start;
      SkipRandom(n);
      EXPECT_EQ(RandomSeed, expected) << "start " << start << " n " << n;
      EXPECT_EQ(RandomJumpOf(n + (uint64_t{1} << 32)).Apply(start), expected) << "start " << start << " n " << n;
    }
  }
}

TEST(SobelAngleTable, EntriesFollowTheFormula) {
  test::RuntimeFixtureGuard guard;
  struct Case { int gx, gy; double expected; };
  // With gx = 0 the angle is 3.14159 whatever gy is; otherwise it is atan(gy / gx) + 1.5707, so
  // {10, 10} gives 0.7854 + 1.5707 = 2.3561.
  const Case cases[] = {
      {0, 0, 3.14159}, {0, 200, 3.14159}, {0, -255, 3.14159},
      {1, 0, 1.5707}, {10, 10, std::atan(1.0) + 1.5707}, {-10, 10, std::atan(-1.0) + 1.5707},
      {255, -255, std::atan(-1.0) + 1.5707}, {-255, -1, std::atan(1.0 / 255.0) + 1.5707},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(SobelAngle(c.gx, c.gy), c.expected) << c.gx << "," << c.gy;
  // Steps of 17 from -255 land on gx = 0, so the fixed 3.14159 is covered too; it is the largest
  // result and sets the upper bound.
  for (int gx = -255; gx <= 255; gx += 17)
    for (int gy = -255; gy <= 255; gy += 13) {
      EXPECT_GE(SobelAngle(gx, gy), 0.0);
      EXPECT_LE(SobelAngle(gx, gy), 3.1416);
    }
}

TEST(TrackBar, BehavesLikeThePlatformSlider) {
  test::RuntimeFixtureGuard guard;
  test::RecordingHost host;
  // The handler stores into the row of the current effect, here Params[4].
  Form4.EffectIndex = 4;
  Form2.StopRequested = false;

  // Writing the position it already has: no change, no event.
  Form4.TrackBar3.SetPosition(Form4.TrackBar3.Position());
  EXPECT_FALSE(Form2.StopRequested);
  EXPECT_TRUE(host.armed_intervals.empty());

  // A change from code runs the handler: store, label, stop, re-arm.
  Form4.Image12.Visible = true;
  Form4.TrackBar3.SetPosition(77);
  EXPECT_EQ(Form4.Params[4][3], 77);
  EXPECT_EQ(Form4.ValueLabels[3].Caption, "77");
  EXPECT_TRUE(Form2.StopRequested);
  EXPECT_FALSE(Form4.Image12.Visible);
  ASSERT_EQ(host.armed_intervals.size(), 1u);
  EXPECT_EQ(host.armed_intervals[0], 200);

  // Out of range values are clamped to the slider's range.
  Form4.TrackBar5.SetPosition(1000);
  EXPECT_EQ(Form4.TrackBar5.Position(), 100);
  EXPECT_EQ(Form4.Params[4][2], 100);

  // A silent write changes value only.
  Form2.StopRequested = false;
  Form4.TrackBar1.SetPositionSilently(12);
  EXPECT_EQ(Form4.TrackBar1.Position(), 12);
  EXPECT_FALSE(Form2.StopRequested);
  // One interval came from the 77 and one from the clamped 1000; the silent write added none.
  EXPECT_EQ(host.armed_intervals.size(), 2u);
}

TEST(TrackBar, LoadSlidersSetsSlotOrder) {
  test::RuntimeFixtureGuard guard;
  // Five different values, so that a slider tied to the wrong slot shows: slots 2, 3 and 4 belong
  // to TrackBar5, TrackBar3 and TrackBar4.
  Form4.Params[7] = {1, 2, 3, 4, 5};
  Form4.EffectIndex = 7;
  Form4.LoadSliders(7);
  EXPECT_EQ(Form4.TrackBar1.Position(), 1);
  EXPECT_EQ(Form4.TrackBar2.Position(), 2);
  EXPECT_EQ(Form4.TrackBar5.Position(), 3);
  EXPECT_EQ(Form4.TrackBar3.Position(), 4);
  EXPECT_EQ(Form4.TrackBar4.Position(), 5);
  const auto p = Form4.SliderPositions();
  EXPECT_EQ(p, (std::array<int, 5>{1, 2, 3, 4, 5}));
}

}  // namespace
}  // namespace quill
