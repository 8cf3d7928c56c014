// The program's three window styles, applied to the whole application:
// "Charcoal Dark Slate" (dark charcoal with slate-blue accents), "Emerald
// Light Slate" (light slate with emerald accents) and "Obsidian" (near black
// with cool blue accents). Each is a palette and a style sheet on Qt's
// Fusion style, with DejaVu Sans as the interface font.
#pragma once

#include <QString>
#include <QStringList>

namespace quill::app {

const char* const kStyleCharcoal = "Charcoal Dark Slate";
const char* const kStyleEmerald = "Emerald Light Slate";
const char* const kStyleObsidian = "Obsidian";

// The names of the styles the program knows.
QStringList StyleNames();

// Makes Name the application's style (TStyleManager.SetStyle). An unknown
// name shows an error box and keeps the current look; returns false then.
bool SetApplicationStyle(const QString& Name);

// The name of the style in use ("" before any).
QString ActiveStyleName();

// The interface font (DejaVu Sans through fontconfig), 9 points.
void SetApplicationFont();

}  // namespace quill::app
