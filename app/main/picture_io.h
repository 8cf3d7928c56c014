// Reading pictures from outside and naming and encoding the pictures the
// program saves, with no widget inside. Every picture read here goes through
// the codecs' checks (broken, truncated, non-picture or over the pixel
// budget: refused with a message, destination untouched).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/codecs.h"

namespace quill::app {

const char* const kPictureOpenFilter = "Image files (*.bmp, *.jpg, *.jpeg, *.png)|*.BMP;*.JPG;*.JPEG;*.PNG";
const char* const kPictureSaveFilter =
    "JPG Image files (*.jpg, *.jpeg)|*.jpg; *.jpeg|PNG Image files (*.png)|*.png;|BMP Image files (*.bmp)|*.bmp";
const char* const kSaveDefaultExtension = "jpg";
const char* const kWallpaperFileName = "Quillography.bmp";
constexpr int kSaveJpegQuality = 95;

// Reads a .jpg, .jpeg, .png or .bmp file (extension in any case) into Out as
// a 24-bit picture, transparent areas of a PNG over white. For JPEG files
// *Dpi receives the density of the JFIF header (300 without one); for the
// others it is left alone. False with a message for any other extension or
// a file that cannot be read or decoded, the message a sentence naming the
// file; Out and *Dpi then stay. FileName is the path's bytes as the system
// gave them (UTF-8 or not). *notes, when given, says whether the picture
// was damaged.
bool ReadSourcePicture(const std::string& FileName, Bitmap& Out, int* Dpi, std::string* error,
                       PictureNotes* notes = nullptr);

// The Save command's suggested name. SourceName "" or "Quillography image"
// counts as no name. Values are the five slider positions in slot order.
std::string SuggestedSaveName(const std::string& SourceName, bool ParamsInFileName, const std::string& EffectName,
                              const std::array<int, 5>& Values);
// The Save current picture command's suggestion at progress Percent.
std::string SuggestedProgressSaveName(const std::string& SourceName, int Percent);
// No extension (no "." after the last folder separator): ".jpg" appended;
// otherwise the last four characters become ".jpg".
std::string ApplyJpegExtensionRule(const std::string& Name);

enum class SaveFormat { Jpeg, Png, Bmp };
// The format the save dialog's filter asks for, whatever the typed name
// says: 1 JPEG, 2 PNG, any other index BMP.
SaveFormat SaveFormatOfFilterIndex(int FilterIndex);
// The name written: ".jpg" appended to a JPEG name not ending in ".jpg",
// ".png" to a PNG name not ending in ".png" (any case); BMP names as chosen.
std::string SaveFileName(const std::string& Chosen, SaveFormat Format);
// The bytes of a saved picture: JPEG quality 95 with units 1 and Dpi in its
// JFIF header, opaque RGBA PNG, or 24-bit BMP.
bool EncodeSavedPicture(const Bitmap& Picture, SaveFormat Format, int Dpi, std::vector<uint8_t>& Out,
                        std::string* error);

}  // namespace quill::app
