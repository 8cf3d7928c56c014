/*
 * Joins recorded drawing lines into one SVG text in memory, then saves its bytes after a check of
 * the target path.
 */
#include "app/parameters/svg_export.h"

#include <cstdint>

#include "imaging/codecs.h"

namespace quill::app {

std::string SvgStartTag(int Width, int Height) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" height=\"" + std::to_string(Height) + "\" width=\"" +
         std::to_string(Width) + "\">";
}

std::string SvgDocumentText(const std::vector<std::string>& Lines, int Width, int Height) {
  std::string text = SvgStartTag(Width, Height) + "\r\n";
  for (const std::string& line : Lines) text += line + "\r\n";
  text += kSvgEndTag;
  text += "\r\n";
  return text;
}

bool WriteSvgFile(const std::string& Path, const std::string& Text, std::string* error) {
  const std::vector<uint8_t> bytes(Text.begin(), Text.end());
  std::string why;
  if (CheckSaveTarget(Path, &why) && WriteFileAtomically(Path, bytes, &why)) return true;
  const std::string prefix = "cannot write " + Path + ": ";
  // The reason may already open with this path, so that part is cut to name it once: "cannot write
  // a.svg: disk full" leaves "disk full" for the message.
  if (why.rfind(prefix, 0) == 0) why.erase(0, prefix.size());
  if (error) *error = "The drawing cannot be saved as \"" + Path + "\": " + why + ".";
  return false;
}

}  // namespace quill::app
