// The JPEG density reader and writer on any bytes: the density read is the
// default or within the accepted range, and a density written is read back.
#include <algorithm>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "imaging/jpeg_density.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quill;
  const int dpi = ReadJpegDensityBytes(data, size);
  fuzz::Check(dpi == kDefaultJpegDpi || (dpi >= kMinJpegDpi && dpi <= kMaxJpegDpi), "a density in range");
  std::vector<uint8_t> copy(data, data + size);
  if (WriteJpegDensityBytes(copy.data(), copy.size(), 150))
    fuzz::Check(ReadJpegDensityBytes(copy.data(), copy.size()) == 150, "a density written is read back");
  else
    fuzz::Check(std::equal(copy.begin(), copy.end(), data), "a density not written changes nothing");
  return 0;
}
