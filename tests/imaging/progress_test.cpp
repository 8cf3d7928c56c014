/*
 * Drives ShowProgress with step and pass counts and reads the results back from the global forms:
 * the percentage caption, which controls are visible, and the stop flag. A recording host stands
 * in for the user, giving a preset answer to the stop question and counting what it was asked to
 * do. Because the forms are shared state, each test holds a guard and a host of its own. The last
 * two tests check that ShowPreviewProgress draws only into a visible window.
 */
#include <gtest/gtest.h>

#include "imaging/progress.h"
#include "imaging/runtime.h"
#include "support/recording_host.h"

namespace quill {
namespace {

using namespace rt;

class ShowProgressTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so the host goes before the guard; the preview tests
  // declare the two in the same order.
  test::RuntimeFixtureGuard guard;
  test::RecordingHost host;
  // With Busy clear ShowProgress shows nothing, as SilentCases checks, so the other tests need it
  // set.
  void SetUp() override { Form1.Busy = true; }

  // Both faces test the same eight controls, so a half-finished switch matches neither; one being
  // false does not make the other true.
  bool ProgressFace() const {
    return Form1.ProgressBar1.Visible && Form1.Label3.Visible && !Form1.Label1.Visible && !Form1.Label4.Visible &&
           !Form1.StopCursor.Visible && !Form1.StopPercentEdit.Visible && !Form1.ActionMainMenuBar1.Visible &&
           Form1.ActionMainMenuBar2.Visible;
  }
  bool StatusFace() const {
    return !Form1.ProgressBar1.Visible && !Form1.Label3.Visible && Form1.Label1.Visible && Form1.Label4.Visible &&
           Form1.StopCursor.Visible && Form1.StopPercentEdit.Visible && Form1.ActionMainMenuBar1.Visible &&
           !Form1.ActionMainMenuBar2.Visible;
  }
};

TEST_F(ShowProgressTest, SinglePassFaces) {
  ShowProgress(0, 50, 1, 1);
  EXPECT_TRUE(ProgressFace());
  EXPECT_EQ(Form1.Label3.Caption, "0%");
  ShowProgress(25, 50, 1, 1);
  EXPECT_EQ(Form1.Label3.Caption, "50%");
  EXPECT_EQ(Form1.ProgressBar1.Position(), 50);
  ShowProgress(50, 50, 1, 1);
  EXPECT_TRUE(StatusFace());
}

TEST_F(ShowProgressTest, TwoPasses) {
  ShowProgress(0, 100, 1, 2);
  ShowProgress(99, 100, 2, 2);
  // Step 99 of the second pass is 199 of 200 steps, 99.5 percent, and the fraction is dropped.
  EXPECT_EQ(Form1.Label3.Caption, "99%");
  // Between passes: bar set, no stop check even at a low stop value.
  Form1.StopPercentEdit.Caption = "10";
  ShowProgress(100, 100, 1, 2);
  EXPECT_EQ(Form1.Label3.Caption, "50%");
  EXPECT_TRUE(host.questions.empty());
  EXPECT_FALSE(Form2.StopRequested);
}

TEST_F(ShowProgressTest, SilentCases) {
  struct Case { const char* why; bool busy; bool suppress; int passes; };
  const Case cases[] = {
      {"busy clear", false, false, 1},
      {"progress suppressed", true, true, 1},
      {"no passes", true, false, 0},
  };
  for (const Case& c : cases) {
    // The reset also undoes SetUp and the previous case, so Busy has to be set again after it.
    ResetRuntimeState();
    Form1.Busy = c.busy;
    Form1.SuppressProgress = c.suppress;
    const int changes = host.status_changes;
    ShowProgress(0, 50, 1, c.passes);
    ShowProgress(10, 50, 1, c.passes);
    EXPECT_TRUE(StatusFace() || !Form1.ProgressBar1.Visible) << c.why;
    EXPECT_FALSE(Form1.ProgressBar1.Visible) << c.why;
    EXPECT_EQ(Form1.Label3.Caption, "") << c.why;
    EXPECT_EQ(host.status_changes, changes) << c.why;
  }
}

TEST_F(ShowProgressTest, StopAtPercentageAsksOncePerCall) {
  Form1.StopPercentEdit.Caption = "40";
  host.answer_ok = false;  // keep going: the question is asked, the flag cleared
  ShowProgress(0, 100, 1, 1);
  ShowProgress(30, 100, 1, 1);
  EXPECT_TRUE(host.questions.empty());
  ShowProgress(40, 100, 1, 1);  // 40 * 101 div 100 = 40
  ASSERT_EQ(host.questions.size(), 1u);
  EXPECT_EQ(host.questions[0], Texts.StopProcessMsg);
  // Declined: the flag is clear and the stop value is back at 100.
  EXPECT_FALSE(Form2.StopRequested);
  EXPECT_EQ(Form1.StopPercentEdit.Caption, "100");
  EXPECT_EQ(host.marker_resets, 1);
  // 60 is past the original 40, but declining moved the stop value to 100, so no second question
  // comes.
  ShowProgress(60, 100, 1, 1);
  EXPECT_EQ(host.questions.size(), 1u);
}

TEST_F(ShowProgressTest, StopAtPercentageAcceptedStops) {
  Form1.StopPercentEdit.Caption = "40";
  host.answer_ok = true;
  ShowProgress(0, 100, 1, 1);
  // 45 * 101 div 100 = 45: the stop value need only be passed, not hit exactly.
  ShowProgress(45, 100, 1, 1);
  EXPECT_EQ(host.questions.size(), 1u);
  EXPECT_TRUE(Form2.StopRequested);
  EXPECT_TRUE(StatusFace());
  EXPECT_EQ(host.parameter_window_shows, 1);
  // Once the flag is set, further calls make no check.
  ShowProgress(50, 100, 1, 1);
  EXPECT_EQ(host.questions.size(), 1u);
}

TEST_F(ShowProgressTest, BatchVisibleStopsWithoutAsking) {
  Form2.Visible = true;
  Form1.StopPercentEdit.Caption = "40";
  ShowProgress(0, 10, 1, 1);
  // 5 * 101 div 10 = 50, past 40; with Form2 visible the flag is set without a question.
  ShowProgress(5, 10, 1, 1);
  EXPECT_TRUE(host.questions.empty());
  EXPECT_TRUE(Form2.StopRequested);
  EXPECT_EQ(host.parameter_window_shows, 0);
}

TEST_F(ShowProgressTest, HundredPercentIsIgnoredByTheCheck) {
  // With the default stop value 100, the bar can reach 100 before the last
  // step; the handler ignores "100%".
  ShowProgress(0, 100, 1, 1);
  ShowProgress(99, 100, 1, 1);  // 99 * 101 div 100 = 99
  ShowProgress(100, 101, 1, 1);  // 100 * 101 div 101 = 100
  EXPECT_EQ(Form1.Label3.Caption, "100%");
  EXPECT_TRUE(host.questions.empty());
  EXPECT_FALSE(Form2.StopRequested);
}

TEST_F(ShowProgressTest, ZeroStepsOutsideTheEndDoesNotDivide) {
  // Step has reached Steps, but pass 1 of 2 is not the end, so the progress face stays and no
  // percentage may be worked out from zero steps.
  ShowProgress(0, 0, 1, 2);
  EXPECT_TRUE(ProgressFace());
  ShowProgress(0, 0, 2, 2);  // Step >= Steps, Pass >= Passes: the end
  EXPECT_TRUE(StatusFace());
}

TEST(ShowPreviewProgressTest, HiddenWindowDoesNothing) {
  test::RuntimeFixtureGuard guard;
  test::RecordingHost host;
  Form4.Visible = false;
  Bitmap b(10, 10);
  b.Fill(clBlack);
  ShowPreviewProgress(b, -1);
  EXPECT_EQ(host.pumps, 0);
  EXPECT_TRUE(Form4.Image2.Empty());
}

TEST(ShowPreviewProgressTest, VisibleWindowShowsThePictureScaled) {
  test::RuntimeFixtureGuard guard;
  test::RecordingHost host;
  Form4.Visible = true;
  Form4.Image2.SetSize(220, 220);
  Bitmap b(10, 10);
  // One flat colour keeps its value under scaling, so the far corner at 219 shows that the whole
  // target was covered.
  b.Fill(RGB(10, 20, 30));
  ShowPreviewProgress(b, -1);
  EXPECT_EQ(host.pumps, 2);
  EXPECT_EQ(Form4.Image2.Pixel(0, 0), RGB(10, 20, 30));
  EXPECT_EQ(Form4.Image2.Pixel(219, 219), RGB(10, 20, 30));
  EXPECT_EQ(Form4.Image2.Pixel(110, 3), RGB(10, 20, 30));
}

}  // namespace
}  // namespace quill
