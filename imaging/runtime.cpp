#include "imaging/runtime.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <new>

#include "imaging/rotate.h"

namespace quill {
namespace rt {

TForm1State Form1;
TForm2State Form2;
TForm4State Form4;
TForm5State Form5;
TForm9State Form9;
TLoaderFormState LoaderForm;
TCustBrushFormState CustBrushForm;
TForm17State Form17;
TRepositoryState Repository;
MessageTexts Texts;
std::vector<double> SobelAngleTableData;
uint32_t RandomSeed = 0;

// ---- TrackBar ----

void TrackBar::SetPosition(int value) {
  if (value < min_) value = min_;
  if (value > max_) value = max_;
  if (value == position_) return;
  position_ = value;
  if (OnChange) OnChange(*this);
}

void TrackBar::SetPositionSilently(int value) {
  if (value < min_) value = min_;
  if (value > max_) value = max_;
  position_ = value;
}

void TrackBar::SetRange(int min, int max) {
  min_ = min;
  max_ = max < min ? min : max;
  SetPositionSilently(position_);
}

namespace {

// What every slider's change handler does, from the user or from code: store
// the value for the selected effect, show it, stop a running preview and
// re-arm the preview debounce.
void SliderChanged(TrackBar& bar) {
  TForm4State& f = Form4;
  if (f.EffectIndex >= 0 && f.EffectIndex < kEffectCount) f.Params[f.EffectIndex][bar.Slot] = bar.Position();
  f.ValueLabels[bar.Slot].Caption = std::to_string(bar.Position());
  f.Image12.Visible = false;
  f.Image13.Visible = false;
  Form2.StopRequested = true;
  host().ArmPreviewTimer(200);
}

}  // namespace

TForm4State::TForm4State() {
  for (int s = 0; s < kSlotCount; ++s) {
    TrackBar& bar = SliderOfSlot(s);
    bar.OnChange = SliderChanged;
    ValueLabels[s].Caption = std::to_string(bar.Position());
  }
}

TrackBar& TForm4State::SliderOfSlot(int slot) {
  switch (slot) {
    case 0: return TrackBar1;
    case 1: return TrackBar2;
    case 2: return TrackBar5;
    case 3: return TrackBar3;
    default: return TrackBar4;
  }
}

std::array<int, kSlotCount> TForm4State::SliderPositions() const {
  return {TrackBar1.Position(), TrackBar2.Position(), TrackBar5.Position(), TrackBar3.Position(),
          TrackBar4.Position()};
}

void TForm4State::LoadSliders(int effect) {
  if (effect < 0 || effect >= kEffectCount) return;
  const auto values = Params[effect];
  for (int s = 0; s < kSlotCount; ++s) SliderOfSlot(s).SetPosition(values[s]);
}

void TForm4State::CorrectSliderSilently(TrackBar& bar, int value) {
  bar.SetPositionSilently(value);
  ValueLabels[bar.Slot].Caption = std::to_string(bar.Position());
}

// ---- Sobel table ----

void FillSobelAngleTable() {
  if (!SobelAngleTableData.empty()) return;
  SobelAngleTableData.assign(static_cast<size_t>(kSobelTableSide) * kSobelTableSide, 0.0);
  for (int gx = -255; gx <= 255; ++gx) {
    for (int gy = -255; gy <= 255; ++gy) {
      const double v = gx != 0 ? std::atan(static_cast<double>(gy) / static_cast<double>(gx)) + 1.5707 : 3.14159;
      SobelAngleTableData[static_cast<size_t>(gx + 255) * kSobelTableSide + static_cast<size_t>(gy + 255)] = v;
    }
  }
}

namespace {

// The blit self-test runs once per process; later start-ups (tests reset the
// state and start again) reuse its answer and move the generator on by the
// same number of draws, so every start-up leaves the same state behind.
struct PlgBltSelfTest {
  bool done = false;
  bool ok = false;
  int draws = 0;
};
PlgBltSelfTest g_plgblt_test;

void AdvanceRandom(int draws) {
  for (int i = 0; i < draws; ++i) RandomSeed = RandomSeed * 134775813u + 1u;
}

void RunPlgBltSelfTest() {
  PlgBltSelfTest& t = g_plgblt_test;
  if (!t.done) {
    // Start-up happens before any window can take events: the test's message
    // pump goes to the headless host.
    Host* installed = &host();
    SetHost(nullptr);
    const uint32_t before = RandomSeed;
    t.ok = CheckPlgBltRotation();
    SetHost(installed);
    for (uint32_t s = before; s != RandomSeed; s = s * 134775813u + 1u) ++t.draws;
    t.done = true;
  } else {
    AdvanceRandom(t.draws);
  }
  Form1.PlgBltRotationOK = t.ok;
}

}  // namespace

void InitialiseRuntime() {
  FillSobelAngleTable();
  // Last step: whether brushes may be turned by the parallelogram blit. It
  // draws from the generator before the first idle seeds it from the clock.
  RunPlgBltSelfTest();
}

void ResetRuntimeState() {
  Form1 = TForm1State{};
  Form2 = TForm2State{};
  Form4.~TForm4State();
  new (&Form4) TForm4State();
  {
    // The frame pictures are built in and never change: they stay painted.
    TForm5State fresh;
    for (auto field : {&TForm5State::Frame1, &TForm5State::Frame2, &TForm5State::Frame3, &TForm5State::Frame4,
                       &TForm5State::Frame5, &TForm5State::Frame6, &TForm5State::Frame7, &TForm5State::Frame8,
                       &TForm5State::Frame9, &TForm5State::Frame10, &TForm5State::Frame11, &TForm5State::frame12,
                       &TForm5State::frame13, &TForm5State::frame14})
      fresh.*field = std::move(Form5.*field);
    Form5 = std::move(fresh);
  }
  Form9 = TForm9State{};
  LoaderForm = TLoaderFormState{};
  CustBrushForm = TCustBrushFormState{};
  Form17.~TForm17State();
  new (&Form17) TForm17State();
  Texts = MessageTexts{};
  RandomSeed = 0;
}

// ---- Host ----

int64_t Host::StopwatchMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int Host::ClockMilliseconds() {
  using namespace std::chrono;
  return static_cast<int>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() % 1000);
}

namespace {
Host g_headless_host;
Host* g_host = &g_headless_host;
}  // namespace

Host& host() { return *g_host; }
void SetHost(Host* h) { g_host = h ? h : &g_headless_host; }

namespace {
std::atomic<int> g_memoryReports{0};
}  // namespace

void ReportNotEnoughMemory() {
  g_memoryReports.fetch_add(1);
  host().ShowMessage(kNotEnoughMemoryMsg);
}

int NotEnoughMemoryReports() { return g_memoryReports.load(); }

// ---- Random generator ----

int Random(int n) { return RandomOn(RandomSeed, n); }

double RandomFloat() {
  RandomSeed = RandomSeed * 134775813u + 1u;
  return static_cast<double>(RandomSeed) * (1.0 / 4294967296.0);
}

RandomJump RandomJumpOf(uint64_t n) {
  RandomJump total;                      // the composed map so far
  RandomJump step{kRandomMultiplier, 1u};       // the map of 2^k advances
  while (n > 0) {
    if (n & 1) total = RandomJump{total.A * step.A, total.C * step.A + step.C};
    step = RandomJump{step.A * step.A, step.C * step.A + step.C};
    n >>= 1;
  }
  return total;
}

void SkipRandom(uint64_t n) { RandomSeed = RandomJumpOf(n).Apply(RandomSeed); }

}  // namespace rt
}  // namespace quill
