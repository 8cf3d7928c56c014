// Writes every built-in picture as a PNG file into a folder, with a contact
// sheet of them all, and reports how long each took to paint.
//
//   quill_make_pictures OUTPUT_FOLDER [CONTACT_SHEET.png]
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "imaging/builtin_frames.h"
#include "imaging/builtin_pictures.h"
#include "imaging/codecs.h"
#include "tools/contact_sheet.h"

// Returns 2 for missing arguments and 1 at the first file that cannot be written; pictures written
// before that stay in the folder, but no contact sheet is made.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER [CONTACT_SHEET.png]\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const std::string contact = argc > 2 ? argv[2] : folder + "/contact-sheet.png";
  std::vector<quill::Bitmap> made;
  double total = 0.0;
  int index = 0;
  // The frames go after the other pictures in one list, so the printed index is also the number on
  // the contact sheet.
  std::vector<quill::BuiltinPicture> pictures = quill::BuiltinPictures();
  for (const quill::BuiltinPicture& p : quill::BuiltinFramePictures()) pictures.push_back(p);
  for (const quill::BuiltinPicture& p : pictures) {
    // The clock covers Make alone; writing the PNG is left out of the times and the total.
    const auto start = std::chrono::steady_clock::now();
    quill::Bitmap b = p.Make();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    total += ms;
    std::printf("%2d %-40s %5d x %-5d %7.1f ms\n", index++, p.Name, b.Width(), b.Height(), ms);
    std::string error;
    if (!quill::WritePictureFile(folder + "/" + p.Name + ".png", b, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    // Moved only now, after its size and pixels were used; all pictures stay in memory for the
    // sheet.
    made.push_back(std::move(b));
  }
  std::printf("all pictures: %.1f ms\n", total);
  std::string error;
  // Six columns of 300-pixel cells, shown in grey, make a sheet 6 * 308 + 8 = 1856 pixels wide.
  if (!quill::WritePictureFile(contact, quill::tools::ContactSheet(made, 6, 300, true), &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}
