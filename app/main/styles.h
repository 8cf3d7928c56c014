// The program's three window styles, applied to the whole application:
// "Charcoal Dark Slate" (dark charcoal with slate-blue accents), "Emerald
// Light Slate" (light slate with emerald accents) and "Obsidian" (near black
// with cool blue accents). Each is a palette and a style sheet on Qt's
// Fusion style, with DejaVu Sans as the interface font; the check boxes,
// radio marks, arrows and focus frames are drawn by the program's own style
// in the palette's colours, so they stand out in the dark styles too.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

class QPalette;

namespace quill::app {

const char* const kStyleCharcoal = "Charcoal Dark Slate";
const char* const kStyleEmerald = "Emerald Light Slate";
const char* const kStyleObsidian = "Obsidian";

// The names of the styles the program knows.
QStringList StyleNames();

// Makes Name the application's style. An unknown name shows an error box
// and keeps the current look; returns false then.
bool SetApplicationStyle(const QString& Name);

// The name of the style in use ("" before any).
QString ActiveStyleName();

// The palette and the style sheet of a style; an unknown name gives the
// default palette and an empty sheet.
QPalette StylePalette(const QString& Name);
QString StyleSheet(const QString& Name);

// The interface font (DejaVu Sans through fontconfig), 9 points.
void SetApplicationFont();

}  // namespace quill::app
