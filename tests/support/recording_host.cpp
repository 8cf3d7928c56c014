/*
 * Counts or logs what effects ask of the host, and puts the global rt state where a test needs it.
 * The message pump is where a test steps into a running effect: ProcessMessages can raise the stop
 * flag, then calls the test's callback. MakeTestPicture and SamePixels give a repeatable input and
 * an exact check of the result.
 */
#include "support/recording_host.h"

#include <cstring>
#include <utility>

#include "imaging/builtin_pictures.h"

namespace quill::test {

void RecordingHost::ProcessMessages() {
  ++pumps;
  // Tested for equality, so the flag goes up on that one pump and not again if cleared; the
  // callback below already sees it.
  if (stop_on_pump > 0 && pumps == stop_on_pump) rt::Form2.StopRequested = true;
  if (on_pump) on_pump(pumps);
}

void RecordingHost::ShowParametersWindow() {
  ++parameter_window_shows;
  rt::Form4.Visible = true;
}

bool RecordingHost::AskStopQuestion(const std::string& text, const std::string&) {
  questions.push_back(text);
  return answer_ok;
}

StartUpPictures::StartUpPictures() : kept_(std::move(rt::Repository)) {
  rt::Repository = rt::TRepositoryState{};
  // Some fields lie outside the repository just replaced, and loading would skip one that is still
  // filled.
  for (const BuiltinPicture& p : BuiltinPictures()) *p.Field = Bitmap();
  LoadBuiltinPictures();
}

StartUpPictures::~StartUpPictures() { rt::Repository = std::move(kept_); }

void SetRunMode(RunMode mode) {
  switch (mode) {
    case RunMode::FullSize:
      rt::Form1.Busy = true;
      rt::Form1.ManualBrushMode = false;
      rt::Form4.Visible = false;
      break;
    case RunMode::Preview:
      rt::Form1.Busy = false;
      rt::Form1.ManualBrushMode = false;
      rt::Form4.Visible = true;
      break;
    case RunMode::Retouch:
      rt::Form1.Busy = true;
      rt::Form1.ManualBrushMode = true;
      rt::Form4.Visible = false;
      break;
  }
}

Bitmap MakeTestPicture(int width, int height, uint32_t seed) {
  Bitmap bmp(width, height);
  uint32_t s = seed;
  for (int y = 0; y < height; ++y) {
    uint8_t* p = bmp.ScanLine(y);
    for (int x = 0; x < width; ++x, p += 3) {
      // Unsigned arithmetic wraps at 32 bits, so a seed always gives the same noise; the top byte
      // is brought to -12..11.
      s = s * 1664525u + 1013904223u;
      const int noise = static_cast<int>((s >> 24) % 24) - 12;
      // A diagonal gradient, a dark disc and a bright bar give edges and flats.
      int r = (x * 255) / (width > 1 ? width - 1 : 1);
      int g = (y * 255) / (height > 1 ? height - 1 : 1);
      int b = 128;
      const int dx = x - width / 3, dy = y - height / 2;
      // At width 100 the limit is 400, a disc of radius just under 20; the bar below then covers
      // columns 67 to 76.
      if (dx * dx + dy * dy < (width * width) / 25) { r /= 4; g /= 4; b = 40; }
      if (x > (2 * width) / 3 && x < (2 * width) / 3 + width / 10 + 1) { r = 240; g = 230; b = 200; }
      auto clamp = [](int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
      p[0] = static_cast<uint8_t>(clamp(b + noise));
      p[1] = static_cast<uint8_t>(clamp(g + noise));
      p[2] = static_cast<uint8_t>(clamp(r + noise));
    }
  }
  return bmp;
}

bool SamePixels(const Bitmap& a, const Bitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.Format() != b.Format()) return false;
  // Only the bytes of real pixels are compared, so anything a row holds after them does not count.
  const size_t n = static_cast<size_t>(a.Width()) * a.BytesPerPixel();
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), n) != 0) return false;
  return true;
}

}  // namespace quill::test
