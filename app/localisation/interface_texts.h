// The texts a language table gives beyond plain lines: the effect list's rows
// (some built from other lines), the slider captions of every effect, the
// window captions, the shared message strings and the few texts chosen by
// the language's name rather than its table. No widget here; the windows
// and the language switch read these.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <string>

#include "app/localisation/text_table.h"
#include "imaging/runtime.h"

namespace quill::app {

constexpr int kEffectListRows = 37;
// The blanks after the last list row's text (they widen the list).
constexpr int kNoEffectRowPadding = 53;

// Row `row` (0..36) of the effect list in the language of `t`; "" outside
// the list. Rows 5 and 6 are line 82 with its last character replaced by 4
// and 5, row 9 line 87 likewise with 2, rows 19 to 21 lines 89 and 95 with
// every 1 or 7 replaced by 9, 10 or 11, row 28 line 206 and " 2", row 36
// line 106 and 53 blanks.
QString EffectListRowText(const TextTable& t, int row);

// How a language switch writes one slider caption of an effect.
struct SliderCaptionRule {
  enum Kind { kLine, kKeep, kEmpty, kEightBlanks };
  Kind kind = kKeep;
  int line = -1;  // for kLine
};
// The rule for effect `effect` (0..30), slot `slot` (0..4); kKeep outside.
SliderCaptionRule SliderCaptionRuleOf(int effect, int slot);
using SliderCaptions = std::array<std::array<std::string, rt::kSlotCount>, rt::kEffectCount>;
// Writes the slider captions of `t` into `captions` by those rules; the
// entries the rules keep are left as they were.
void ApplySliderCaptions(const TextTable& t, SliderCaptions& captions);

// The line of a window's caption, by its instance name ("Form2" ...); -1
// for a window whose caption no table gives.
int CaptionLineOfWindow(const QString& instanceName);
// The instance names of the windows with a caption line, in the order a
// language switch writes them.
const QStringList& WindowsWithCaptionLines();

// The draw button: seven blanks before line 80.
QString DrawButtonText(const TextTable& t);

// The shared message strings of the active language. They read as English
// until a language is applied, so no message is ever shown blank.
struct LanguageMessages {
  QString OnlineHelpMsg;       // line 25
  QString OverwriteFileMsg;    // line 166
  QString CropImageMsg;        // line 167
  QString StopProcessMsg;      // line 168
  QString UpToDateMsg;         // line 181
  QString DownloadVersionMsg;  // line 182
  QString RealisticFrameText;  // line 123
  QString ColoredFrameText;    // line 124
  QString TextureText;         // line 77
};
LanguageMessages& Messages();
// Sets every message string from `t` (the core's stop question too).
void SetMessages(const TextTable& t);

// Texts chosen by the language's name: the OK buttons of the frames,
// print-preview, text and resize windows; the three style names.
QString OkButtonText(const QString& languageName);
QStringList StyleNames(const QString& languageName);  // charcoal, obsidian, slate

// The translation credits of the credits window: label 1..23 shows its
// line, a blank and the credited name (and, for four, the address in
// brackets). The names credit the translation by language; they are the
// program's own and never translated.
constexpr int kCreditLabels = 23;
int CreditLineOfLabel(int label);
QString CreditNameOfLabel(int label);
QString CreditLabelText(const TextTable& t, int label);

}  // namespace quill::app
