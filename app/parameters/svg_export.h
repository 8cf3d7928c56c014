// The SVG version of a painting-4 drawing: the polygon lines the painting
// recorded, one filled quadrilateral per stroke, wrapped into an SVG
// document the size of the source. No widget here.
#pragma once

#include <string>
#include <vector>

namespace quill::app {

const char* const kSvgFilter = "SVG files|*.svg";
const char* const kSvgDefaultExtension = "svg";
const char* const kSvgEndTag = "</svg>";

// The document's first line: the svg start tag with the SVG namespace, the
// height and then the width, and nothing after the ">".
std::string SvgStartTag(int Width, int Height);
// The document: the start tag, the polygon lines unchanged and in order,
// the end tag, each line ended by CR LF. Lines is not changed.
std::string SvgDocumentText(const std::vector<std::string>& Lines, int Width, int Height);
// Writes the document through a temporary and a rename. False with a
// message naming the file.
bool WriteSvgFile(const std::string& Path, const std::string& Text, std::string* error);

}  // namespace quill::app
