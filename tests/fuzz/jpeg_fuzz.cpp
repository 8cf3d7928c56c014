// The JPEG reader on any bytes, with the notes it keeps of damage.
#include "fuzz/fuzz_target.h"
#include "imaging/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quill;
  fuzz::CheckDecode(
      [&](Bitmap& out, std::string& error) {
        PictureNotes notes;
        return DecodeJpeg(data, size, out, &error, &notes);
      },
      false);
  return 0;
}
