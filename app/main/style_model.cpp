#include "app/main/style_model.h"

namespace quill::app {

namespace {

constexpr uint32_t kDarkShapePen = 0x5B5B5B;
constexpr uint32_t kLightShapePen = 0xEBEBEB;

const StyleRow kStyles[] = {
    {kSkinCharcoal, "Charcoal Dark Slate", "Charcoal", ArrowPicture::Image5,
     InnerShadowPicture::InnerShadowdark, 1, 2, kDarkShapePen, true},
    {kSkinSlate, "Emerald Light Slate", "Slate", ArrowPicture::Image3,
     InnerShadowPicture::InnerShadowLightest, 3, 4, kLightShapePen, false},
    {kSkinObsidian, "Obsidian", "Obsidian", ArrowPicture::Image9,
     InnerShadowPicture::InnerShadowLighter, 5, 6, kDarkShapePen, false},
};

}  // namespace

const StyleRow& StyleOfSkin(int skin) {
  for (const StyleRow& row : kStyles)
    if (row.Skin == skin) return row;
  // Index 2 is the Obsidian row, so reordering the table would change this fallback.
  return kStyles[2];
}

int SkinOfStyleName(const std::string& name) {
  for (const StyleRow& row : kStyles)
    if (name == row.PlatformName) return row.Skin;
  return 0;
}

StyleChecks& TheStyleChecks() {
  static StyleChecks checks;
  return checks;
}

// A number that matches no style clears all three flags.
void CheckStyleItem(StyleChecks& checks, int skin) {
  checks.Carbon1 = skin == kSkinCharcoal;
  checks.Slate1 = skin == kSkinSlate;
  checks.Obsidian1 = skin == kSkinObsidian;
}

std::string SkinSettingsLine(const StyleChecks& checks) {
  if (checks.Carbon1) return "1";
  if (checks.Slate1) return "2";
  return "3";
}

// With nothing checked this gives Slate, while SkinSettingsLine gives "3", the number of Obsidian.
int PaneSkin(const StyleChecks& checks) {
  if (checks.Obsidian1) return kSkinObsidian;
  if (checks.Carbon1) return kSkinCharcoal;
  return kSkinSlate;
}

bool LightListRows(const StyleChecks& checks) { return checks.Slate1 || checks.Obsidian1; }

int NextSkinOnInsert(const StyleChecks& checks) {
  if (checks.Carbon1) return kSkinObsidian;
  if (checks.Obsidian1) return kSkinSlate;
  return kSkinCharcoal;
}

}  // namespace quill::app
