// The Gif reader on any bytes, over white and keeping transparency.
#include "fuzz/fuzz_target.h"
#include "imaging/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quill;
  for (bool keepAlpha : {false, true})
    fuzz::CheckDecode([&](Bitmap& out, std::string& error) { return DecodeGif(data, size, out, &error, keepAlpha); },
                      keepAlpha);
  return 0;
}
