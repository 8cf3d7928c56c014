/*
 * Turns a picture file into a 24-bit bitmap, and a bitmap back into file bytes with a name to save
 * them under. Reading goes from the name's extension to the bytes, the decoder and the pixel
 * format. For a save, the filter index gives the format, which then decides both the final name
 * and the encoder. No state is kept between calls, and writing the encoded bytes to disk is left
 * to the caller.
 */
#include "app/main/picture_io.h"

#include <algorithm>
#include <cctype>

#include "app/main/main_model.h"
#include "imaging/codecs.h"
#include "imaging/jpeg_density.h"

namespace quill::app {

namespace {

std::string Lower(std::string s) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // non-ASCII bytes can be in a plain char.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool EndsWithNoCase(const std::string& s, const std::string& tail) {
  // Only s is lowered, so tail must be given in lower case.
  return s.size() >= tail.size() && Lower(s.substr(s.size() - tail.size())) == tail;
}

std::string Extension(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "/a.b/cat" has no extension, "/a.b/cat.PNG"
  // gives ".png".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return Lower(path.substr(dot));
}

std::string DropLastFour(const std::string& s) { return s.size() > 4 ? s.substr(0, s.size() - 4) : std::string(); }

}  // namespace

// Out and *Dpi are set only after decoding succeeds, so a failed read leaves the caller's picture
// and density alone. Dpi may be null, and for PNG and BMP it keeps the caller's value.
bool ReadSourcePicture(const std::string& FileName, Bitmap& Out, int* Dpi, std::string* error, PictureNotes* notes) {
  const PictureFormat format = FormatFromFileName(FileName);
  if (format == PictureFormat::Unknown) {
    if (error) *error = PictureReadMessage(FileName, "its name does not end in .jpg, .jpeg, .png or .bmp");
    return false;
  }
  // The file is read once: the density comes from the same bytes.
  std::vector<uint8_t> bytes;
  if (!ReadPictureFileBytes(FileName, bytes, error)) return false;
  std::string reason;
  Bitmap picture;
  if (!DecodePicture(bytes.data(), bytes.size(), picture, &reason, false, notes)) {
    if (error) *error = PictureReadMessage(FileName, reason);
    return false;
  }
  picture.SetPixelFormat(PixelFormat::pf24bit);
  if (format == PictureFormat::Jpeg && Dpi) *Dpi = ReadJpegDensityBytes(bytes.data(), bytes.size());
  Out = std::move(picture);
  return true;
}

std::string ApplyJpegExtensionRule(const std::string& Name) {
  if (Extension(Name).empty()) return Name + ".jpg";
  return DropLastFour(Name) + ".jpg";
}

std::string SuggestedSaveName(const std::string& SourceName, bool ParamsInFileName, const std::string& EffectName,
                              const std::array<int, 5>& Values) {
  const bool named = !SourceName.empty() && SourceName != kDefaultSourceName;
  const std::string B = DropLastFour(SourceName);
  if (!ParamsInFileName) return named ? B + "_Quillography.jpg" : std::string(kDefaultSourceName) + ".jpg";
  std::string tail = "_" + EffectName;
  // "cat.png" with effect "Oil" and values 1 to 5 ends as "Quillography_cat_Oil_1_2_3_4_5.jpg".
  for (int v : Values) tail += "_" + std::to_string(v);
  const std::string N = named ? "Quillography_" + B + tail : std::string(kDefaultSourceName) + ".jpg" + tail;
  return ApplyJpegExtensionRule(N);
}

std::string SuggestedProgressSaveName(const std::string& SourceName, int Percent) {
  const bool named = !SourceName.empty() && SourceName != kDefaultSourceName;
  const std::string N = named ? "Quillography " + std::to_string(Percent) + " " + SourceName
                              : "Quillography image " + std::to_string(Percent) + ".jpg";
  return ApplyJpegExtensionRule(N);
}

SaveFormat SaveFormatOfFilterIndex(int FilterIndex) {
  if (FilterIndex == 1) return SaveFormat::Jpeg;
  if (FilterIndex == 2) return SaveFormat::Png;
  return SaveFormat::Bmp;
}

// The extension is appended, not replaced: "cat.png" saved as JPEG becomes "cat.png.jpg", while
// "CAT.JPG" stays as it is.
std::string SaveFileName(const std::string& Chosen, SaveFormat Format) {
  if (Format == SaveFormat::Jpeg && !EndsWithNoCase(Chosen, ".jpg")) return Chosen + ".jpg";
  if (Format == SaveFormat::Png && !EndsWithNoCase(Chosen, ".png")) return Chosen + ".png";
  return Chosen;
}

bool EncodeSavedPicture(const Bitmap& Picture, SaveFormat Format, int Dpi, std::vector<uint8_t>& Out,
                        std::string* error) {
  // Declared outside the if because p may point to it until encoding ends; the caller's picture
  // keeps its own pixel format.
  Bitmap opaque;
  const Bitmap* p = &Picture;
  if (Picture.Format() != PixelFormat::pf24bit) {
    opaque = Picture;
    opaque.SetPixelFormat(PixelFormat::pf24bit);
    p = &opaque;
  }
  switch (Format) {
    case SaveFormat::Jpeg:
      if (!EncodeJpeg(*p, kSaveJpegQuality, Out, error)) return false;
      // The density goes into the finished JPEG bytes, so encoding must come first.
      WriteJpegDensityBytes(Out, Dpi);
      return true;
    case SaveFormat::Png:
      return EncodePng(*p, Out, error);
    case SaveFormat::Bmp:
      return EncodeBmp(*p, Out, error);
  }
  return false;
}

}  // namespace quill::app
