// Batch processing without a widget: the name each result is written
// under, the format its extension asks for, and the save with the
// overwrite rule. Paths are the file system's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/main/picture_io.h"
#include "imaging/bitmap.h"

namespace quill::app {

const char* const kBatchNameSuffix = "_Quillography";

// The output file of InputPath in Folder: the input's file name up to its
// last dot, "_Quillography", then the extension from that dot as typed
// ("D/photo.jpg" gives "D/photo_Quillography.jpg", "x.tar.png" gives
// "x.tar_Quillography.png"). Folder and name are joined with one "/"
// unless Folder already ends in one; an empty Folder gives the bare name.
// A file name with an extension the batch does not write (none, or other
// than .jpg, .jpeg, .png, .bmp in any case) keeps it and gets ".bmp"
// after it, since BMP is what is written then: the extension always says
// what the file holds.
std::string BatchOutputName(const std::string& Folder, const std::string& InputPath);

// The format written under a name, by its lower-cased extension: JPEG for
// .jpg and .jpeg, PNG for .png, BMP for anything else.
SaveFormat BatchFormatOfName(const std::string& OutputName);

// The bytes of a result: JPEG quality 95 with the codec's own header (no
// density is written), opaque RGBA PNG, or 24-bit BMP.
bool EncodeBatchPicture(const Bitmap& Drawing, SaveFormat Format, std::vector<uint8_t>& Out, std::string* error);

enum class BatchSave { Written, Skipped, Failed };

// Writes Drawing under OutputName in the format its extension asks for,
// through the atomic save (a failure leaves no half file and an existing
// file as it was). An existing file is replaced only with Overwrite, and
// otherwise left alone without a word (Skipped). A folder or special file
// of that name is never replaced (Failed). *error, on Failed, is a
// sentence naming the file.
BatchSave SaveBatchResult(const Bitmap& Drawing, const std::string& OutputName, bool Overwrite, std::string* error);

// The sentence naming an input whose drawing was stopped or failed, so
// that nothing was written for it.
std::string BatchNotDrawnMessage(const std::string& InputPath);

}  // namespace quill::app
