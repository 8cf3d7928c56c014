// Picture files: JPEG (baseline, libjpeg), PNG (libpng, compression level 3),
// BMP, and GIF for reading. Every decoder checks what it reads: a broken,
// truncated or non-picture input, or one over the pixel budget, is refused
// with a message ("cannot read picture: ...") and the destination bitmap is
// left as it was. Nothing here throws or exits the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/bitmap.h"

namespace quill {

enum class PictureFormat { Unknown, Jpeg, Png, Bmp, Gif };

// The format a byte stream carries, from its signature.
PictureFormat SniffPictureFormat(const uint8_t* data, size_t size);
// The format a file name asks for, from its extension (".jpg", ".jpeg",
// ".png", ".bmp", case-insensitive).
PictureFormat FormatFromFileName(const std::string& path);

// What a decode noticed about a picture it opened all the same.
struct PictureNotes {
  // Corrupt data the decoder got past (a JPEG whose entropy data is broken
  // in places): the picture opens, grey or smeared where the damage is.
  bool damaged = false;
};

// Decodes JPEG, PNG, BMP or GIF bytes, the format taken from the content's
// signature. The result is 24-bit: transparent areas of a PNG or GIF come
// out over white, a 32-bit BMP keeps its colour as stored. With keepAlpha, a
// PNG, GIF or 32-bit BMP with transparency (some pixel not opaque; a BMP's
// all-zero alpha means none) gives a 32-bit bitmap, premultiplied. PNG
// palettes, grey, 16-bit samples and transparency chunks are all expanded;
// CMYK JPEGs are converted to RGB; a 1-, 4- or 8-bit BMP gives the colours
// of its palette, run-length compressed ones included; a GIF gives its first
// picture on its logical screen. A JPEG missing only its end marker opens;
// one whose data ends before its last row is truncated and refused. A
// header claiming far more picture than the data could hold is refused
// from the header, and the picture's memory is set aside only once the
// headers (and, for a JPEG, its tables) have been read and filled row by
// row as rows are decoded, so a short file ties up little. On failure `out`
// keeps its pixels; on success it keeps its canvas settings. `notes`, when
// given, says what was noticed.
bool DecodePicture(const uint8_t* data, size_t size, Bitmap& out, std::string* error, bool keepAlpha = false,
                   PictureNotes* notes = nullptr);
// Reads and decodes a file. The error is a sentence naming the file and
// saying why (PictureReadMessage). Anything but a regular file (a folder, a
// FIFO, a device) is refused without being opened for reading.
bool ReadPictureFile(const std::string& path, Bitmap& out, std::string* error, bool keepAlpha = false,
                     PictureNotes* notes = nullptr);
// Reads a picture file's bytes, a regular file only; the error as above.
bool ReadPictureFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string* error);
// The message for a picture file that cannot be read: "The picture "path"
// cannot be opened: <why>." from a decoder's or reader's error.
std::string PictureReadMessage(const std::string& path, const std::string& error);

bool DecodeJpeg(const uint8_t* data, size_t size, Bitmap& out, std::string* error, PictureNotes* notes = nullptr);
bool DecodePng(const uint8_t* data, size_t size, Bitmap& out, std::string* error, bool keepAlpha = false);
bool DecodeBmp(const uint8_t* data, size_t size, Bitmap& out, std::string* error, bool keepAlpha = false);
bool DecodeGif(const uint8_t* data, size_t size, Bitmap& out, std::string* error, bool keepAlpha = false);

// Encoders. JPEG: library defaults, baseline, the given quality (95 for the
// program's saves). PNG: RGBA, compression level 3 (24-bit pictures are
// written opaque; 32-bit ones un-premultiplied). BMP: 24-bit.
bool EncodeJpeg(const Bitmap& bmp, int quality, std::vector<uint8_t>& out, std::string* error);
bool EncodePng(const Bitmap& bmp, std::vector<uint8_t>& out, std::string* error);
bool EncodeBmp(const Bitmap& bmp, std::vector<uint8_t>& out, std::string* error);

// Writes bytes to a file through a temporary file in the same folder and a
// rename, so a failure never leaves half a file behind ("cannot write
// <path>: <why>" on failure). A symbolic link is followed: the file it names
// is written and the link stays. A folder or special file of that name is
// refused. The temporary's name comes from the target's (TemporaryFileFor),
// so one left behind by a save that was killed is removed by the next save
// of the same file.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);
// The hidden temporary a save of `path` writes first: ".<name>.quill-part"
// beside it (a long name is cut, with a hash of the whole, to fit).
std::string TemporaryFileFor(const std::string& path);
// False, with the reason, when a folder or a special file (a FIFO, a
// device) of that name, or one a link of that name leads to, would be
// replaced: saves refuse it before asking whether to overwrite.
bool CheckSaveTarget(const std::string& path, std::string* reason);
// The message for a save that failed: "The picture cannot be saved as
// "path": <why>." from a writer's error or a CheckSaveTarget reason.
std::string SaveFailureMessage(const std::string& path, const std::string& error);
// Reads a whole regular file ("cannot read <path>: <why>" on failure).
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, std::string* error);
// Opens a regular file for reading and returns its descriptor, or -1 with
// the reason (and the system's error number, 0 when there is none). The
// path is looked at first and opened without blocking, so a FIFO or a
// device of that name is refused instead of waiting for ever.
int OpenRegularFile(const std::string& path, std::string* reason, int* err);

// Encodes in the format of the file name's extension and writes atomically.
bool WritePictureFile(const std::string& path, const Bitmap& bmp, std::string* error, int jpegQuality = 95);

}  // namespace quill
