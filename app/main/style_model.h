// The three window styles as data, with no widget inside: what each style
// sets across the program, and which style item is checked. The checked
// item is the one truth the rest of the program reads: the settings file
// writes its number, the pane backgrounds take their colours from it, the
// drop-down lists their row colours and the Insert key the next style.
#pragma once

#include <cstdint>
#include <string>

namespace quill::app {

constexpr int kSkinCharcoal = 1;  // "Charcoal Dark Slate"
constexpr int kSkinSlate = 2;     // "Emerald Light Slate"
constexpr int kSkinObsidian = 3;  // "Obsidian"

// The list arrows of the drawing-parameters, frames and text windows.
enum class ArrowPicture { Image5, Image3, Image9 };
// The frames around the live preview.
enum class InnerShadowPicture { InnerShadowdark, InnerShadowLighter, InnerShadowLightest };

// What one style sets, row by row.
struct StyleRow {
  int Skin;
  const char* PlatformName;  // the application style's name
  const char* MenuCaption;   // "Charcoal", "Slate", "Obsidian"
  // The menus' icons and pop-up menus need no entry here: they are drawn in
  // the palette's colours (light on both dark styles); the effect list
  // takes its rows from the checked item (LightListRows).
  ArrowPicture Arrow;
  InnerShadowPicture InnerShadow;
  // The toolbar reflections shown (numbers 1 to 6: left group, right group).
  int LeftReflection, RightReflection;
  uint32_t ShapePen;  // the outline shapes' pen, 0xRRGGBB
  // Whether the script window is set stay-on-top again with the others.
  bool ScriptStaysOnTop;
};

// The row of a style number (1, 2, 3); any other number reads as Obsidian,
// the style of a first start.
const StyleRow& StyleOfSkin(int skin);
// The style number of an application style name; 0 for a name the program
// does not know.
int SkinOfStyleName(const std::string& name);

// The style items of the menu, one per style, exactly one checked once a
// style command has run (none before).
struct StyleChecks {
  bool Carbon1 = false;
  bool Slate1 = false;
  bool Obsidian1 = false;
};

// The program's one set of style checks.
StyleChecks& TheStyleChecks();

// The style commands' check: the style's item checked, the other two not.
void CheckStyleItem(StyleChecks& checks, int skin);

// The settings file's style line: "1" while Charcoal is checked, else "2"
// while Slate is, else "3".
std::string SkinSettingsLine(const StyleChecks& checks);

// The style whose colours the pane backgrounds and the owner-drawn lists
// take: Obsidian when its item is checked (it wins over Charcoal), else
// Charcoal when that is, else Slate.
int PaneSkin(const StyleChecks& checks);

// The drop-down lists' rows are light in Slate and Obsidian and dark in
// Charcoal (and in the look before any style was chosen).
bool LightListRows(const StyleChecks& checks);

// The style the Insert key switches to: Charcoal goes to Obsidian,
// Obsidian to Slate, anything else to Charcoal.
int NextSkinOnInsert(const StyleChecks& checks);

}  // namespace quill::app
