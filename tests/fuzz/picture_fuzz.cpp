// Any bytes through the reader every road uses: the format from the
// signature, then that format's decoder.
#include "fuzz/fuzz_target.h"
#include "imaging/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quill;
  const PictureFormat format = SniffPictureFormat(data, size);
  fuzz::CheckDecode(
      [&](Bitmap& out, std::string& error) {
        PictureNotes notes;
        const bool ok = DecodePicture(data, size, out, &error, false, &notes);
        fuzz::Check(!ok || format != PictureFormat::Unknown, "only a known signature decodes");
        return ok;
      },
      false);
  return 0;
}
