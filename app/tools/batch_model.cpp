/*
 * Turns one input path into an output path and one finished drawing into a file on disk. The name
 * comes first and settles the format: the encoder is chosen from the output name's extension
 * alone. A save then goes through the target check, the overwrite rule, encoding in memory and the
 * atomic write, and the first step that stops it decides the result.
 */
#include "app/tools/batch_model.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "imaging/codecs.h"
#include "imaging/jpeg_density.h"

namespace quill::app {

namespace {

std::string Lower(std::string s) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // bytes above 0x7F in a path would give where char is signed.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The extension of a file name from its last dot, "" without one.
std::string ExtensionOf(const std::string& FileName) {
  const size_t dot = FileName.find_last_of('.');
  return dot == std::string::npos ? std::string() : FileName.substr(dot);
}

bool WrittenExtension(const std::string& Extension) {
  const std::string e = Lower(Extension);
  return e == ".jpg" || e == ".jpeg" || e == ".png" || e == ".bmp";
}

// Anything of that name, a link that leads nowhere included: replacing it
// is what the overwrite option decides.
bool NameTaken(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string BatchOutputName(const std::string& Folder, const std::string& InputPath) {
  const size_t slash = InputPath.find_last_of('/');
  // The folder is cut off before the extension is sought, so the dot in "a.b/scan" is not taken
  // for one.
  const std::string file = slash == std::string::npos ? InputPath : InputPath.substr(slash + 1);
  const std::string extension = ExtensionOf(file);
  std::string name = file.substr(0, file.size() - extension.size()) + kBatchNameSuffix + extension;
  // "scan.tiff" becomes "scan_Quillography.tiff.bmp", and "scan" becomes "scan_Quillography.bmp".
  if (!WrittenExtension(extension)) name += ".bmp";
  if (Folder.empty()) return name;
  return Folder.back() == '/' ? Folder + name : Folder + "/" + name;
}

SaveFormat BatchFormatOfName(const std::string& OutputName) {
  const size_t slash = OutputName.find_last_of('/');
  const std::string e = Lower(ExtensionOf(slash == std::string::npos ? OutputName : OutputName.substr(slash + 1)));
  if (e == ".jpg" || e == ".jpeg") return SaveFormat::Jpeg;
  if (e == ".png") return SaveFormat::Png;
  return SaveFormat::Bmp;
}

bool EncodeBatchPicture(const Bitmap& Drawing, SaveFormat Format, std::vector<uint8_t>& Out, std::string* error) {
  if (Format != SaveFormat::Jpeg) return EncodeSavedPicture(Drawing, Format, kDefaultJpegDpi, Out, error);
  return EncodeJpeg(Drawing, kSaveJpegQuality, Out, error);
}

BatchSave SaveBatchResult(const Bitmap& Drawing, const std::string& OutputName, bool Overwrite, std::string* error) {
  std::string why;
  // This check comes before the overwrite test, so a target it refuses is Failed, not Skipped,
  // even without Overwrite.
  if (!CheckSaveTarget(OutputName, &why)) {
    if (error) *error = SaveFailureMessage(OutputName, why);
    return BatchSave::Failed;
  }
  // Tested before encoding, so a skipped file costs no compression.
  if (!Overwrite && NameTaken(OutputName)) return BatchSave::Skipped;
  std::vector<uint8_t> bytes;
  // A failed encoding short-circuits the write, and why holds the reason of whichever step failed.
  if (!EncodeBatchPicture(Drawing, BatchFormatOfName(OutputName), bytes, &why) ||
      !WriteFileAtomically(OutputName, bytes, &why)) {
    if (error) *error = SaveFailureMessage(OutputName, why);
    return BatchSave::Failed;
  }
  return BatchSave::Written;
}

std::string BatchNotDrawnMessage(const std::string& InputPath) {
  return "\"" + InputPath + "\" was not drawn to the end: nothing was written for it.";
}

}  // namespace quill::app
