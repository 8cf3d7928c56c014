/*
 * Turns numbered lines of a language table into the texts the windows show: effect list rows,
 * slider captions, messages and credit lines. Constant tables say which line a text comes from and
 * how it is altered; functions such as EffectListRowText check the index, look up the entry and
 * read the line from the TextTable passed in. The messages are shared state: Messages() holds
 * them, and SetMessages overwrites them and hands two texts on to rt::Texts. If lines move in the
 * language tables, the numbers here must move with them.
 */
#include "app/localisation/interface_texts.h"

namespace quill::app {
namespace {

// How a list row is made from its line.
struct RowRule {
  int line;
  enum Kind { kPlain, kLastCharacter, kReplace, kAppend, kPadded } kind = kPlain;
  const char* from = nullptr;  // kReplace: what is replaced; kLastCharacter: the new last character
  const char* to = nullptr;    // kReplace: by what; kAppend: what follows
};

const std::array<RowRule, kEffectListRows> kRowRules = {{
    {81},
    {82},
    {83},
    {84},
    {85},
    {82, RowRule::kLastCharacter, "4"},
    {82, RowRule::kLastCharacter, "5"},
    {86},
    {87},
    {87, RowRule::kLastCharacter, "2"},
    {88},
    {89},
    {90},
    {91},
    {92},
    {93},
    {94},
    {95},
    {199},
    {89, RowRule::kReplace, "1", "9"},
    {95, RowRule::kReplace, "7", "10"},
    {95, RowRule::kReplace, "7", "11"},
    {96},
    {97},
    {98},
    {99},
    {100},
    {206},
    {206, RowRule::kAppend, nullptr, " 2"},
    {230},
    {237},
    {101},
    {102},
    {103},
    {104},
    {105},
    {106, RowRule::kPadded},
}};

using Rule = SliderCaptionRule;
// Leaves the caption as the caller already has it; the -1 is not a line and must not be read as
// one.
constexpr Rule K{Rule::kKeep, -1};
constexpr Rule E{Rule::kEmpty, -1};
constexpr Rule B{Rule::kEightBlanks, -1};
constexpr Rule L(int line) { return {Rule::kLine, line}; }

// Per effect, slots 0..4 in order. Effect 14 has no captions of its own.
const std::array<std::array<Rule, rt::kSlotCount>, rt::kEffectCount> kSliderRules = {{
    {L(43), L(44), L(45), L(46), L(47)},  // 0
    {L(43), L(44), L(48), L(46), K},      // 1
    {L(43), L(44), L(48), L(46), L(45)},  // 2
    {L(43), L(44), L(45), L(46), K},      // 3
    {L(49), L(44), L(50), L(46), L(55)},  // 4
    {L(48), L(66), L(56), L(45), L(55)},  // 5
    {L(49), L(52), L(50), L(46), K},      // 6
    {L(64), L(65), L(66), L(63), L(67)},  // 7
    {L(50), L(54), L(45), L(46), L(55)},  // 8
    {L(50), L(54), L(45), L(46), L(55)},  // 9
    {L(56), L(57), L(45), L(58), L(59)},  // 10
    {L(56), L(60), L(45), L(61), L(62)},  // 11
    {L(43), L(44), L(45), L(46), L(47)},  // 12
    {L(63), L(228), L(46), B, B},         // 13
    {K, K, K, K, K},                      // 14
    {L(64), L(65), L(66), L(44), L(67)},  // 15
    {L(68), L(69), L(70), L(44), L(71)},  // 16
    {L(50), L(54), L(46), L(44), L(45)},  // 17
    {L(49), L(44), L(50), L(46), K},      // 18
    {L(50), L(72), L(73), L(74), L(46)},  // 19
    {L(65), L(66), L(67), L(47), L(200)},  // 20
    {L(200), L(46), L(54), E, E},         // 21
    {L(56), L(70), L(47), L(61), L(62)},  // 22
    {L(43), L(70), L(48), L(56), L(45)},  // 23
    {L(43), L(44), L(63), L(46), L(45)},  // 24
    {L(56), L(70), L(47), L(61), L(62)},  // 25
    {L(56), L(231), L(45), E, E},         // 26
    {L(70), L(52), L(51), L(44), L(46)},  // 27
    {L(64), L(70), L(56), L(50), L(161)},  // 28
    {L(62), L(70), L(45), L(46), L(47)},  // 29
    {L(64), L(65), L(66), L(63), L(56)},  // 30
}};

// Ties a window's object name, as given to setObjectName, to the line with its caption: "Form8" to
// 135, for example.
struct CaptionLine {
  const char* window;
  int line;
};
// In the order a language switch reaches the windows.
const CaptionLine kCaptionLines[] = {
    {"Form2", 36},  {"Form3", 23},  {"Form4", 42},   {"Form5", 115}, {"Form6", 126}, {"Form8", 135},
    {"Form9", 138}, {"Form10", 153}, {"Form11", 158}, {"Form12", 169}, {"Form14", 208},
};

// An entry's index is its label number minus 1. A site makes CreditLabelText print the address;
// the page a click opens comes from kLinks in credits_window.cpp, so the two have to agree.
struct Credit {
  int line;
  const char* language;  // the language's own name for itself
  const char* site;      // the page on the web site, or nullptr
};
// Labels 1 .. 23.
const std::array<Credit, kCreditLabels> kCredits = {{
    {172, "čeština", nullptr},
    {178, "Nederlands", nullptr},
    {179, "suomi", nullptr},
    {170, "Deutsch", nullptr},
    {171, "italiano", "it"},
    {173, "polski", "pl"},
    {174, "русский", nullptr},
    {191, "română", "ro"},
    {196, "español", nullptr},
    {192, "العربية", nullptr},
    {198, "Afrikaans", nullptr},
    {193, "svenska", nullptr},
    {202, "Ελληνικά", nullptr},
    {201, "latviešu", nullptr},
    {204, "magyar", "hu"},
    {205, "Türkçe", nullptr},
    {175, "中文", nullptr},
    {229, "српски", nullptr},
    {233, "português", nullptr},
    {234, "日本語", nullptr},
    {235, "한국어", nullptr},
    {238, "slovenščina", nullptr},
    {239, "dansk", nullptr},
}};

constexpr int kHostLine = 40;

}  // namespace

QString EffectListRowText(const TextTable& t, int row) {
  if (row < 0 || row >= kEffectListRows) return {};
  const RowRule& r = kRowRules[static_cast<size_t>(row)];
  QString text = t.Line(r.line);
  switch (r.kind) {
    case RowRule::kPlain:
      break;
    case RowRule::kLastCharacter:
      // On an empty text chop does nothing, so a blank line would give just the new character.
      text.chop(1);
      text += QString::fromUtf8(r.from);
      break;
    case RowRule::kReplace:
      text.replace(QString::fromUtf8(r.from), QString::fromUtf8(r.to));
      break;
    case RowRule::kAppend:
      text += QString::fromUtf8(r.to);
      break;
    case RowRule::kPadded:
      text += QString(kNoEffectRowPadding, ' ');
      break;
  }
  return text;
}

SliderCaptionRule SliderCaptionRuleOf(int effect, int slot) {
  // An index outside the table counts as keep, so ApplySliderCaptions would change nothing for it.
  if (effect < 0 || effect >= rt::kEffectCount || slot < 0 || slot >= rt::kSlotCount) return K;
  return kSliderRules[static_cast<size_t>(effect)][static_cast<size_t>(slot)];
}

// Rewrites the captions in place. Those with a keep rule, such as all five of effect 14, hold
// their earlier text through a language change.
void ApplySliderCaptions(const TextTable& t, SliderCaptions& captions) {
  for (int e = 0; e < rt::kEffectCount; ++e)
    for (int s = 0; s < rt::kSlotCount; ++s) {
      const Rule r = SliderCaptionRuleOf(e, s);
      std::string& caption = captions[static_cast<size_t>(e)][static_cast<size_t>(s)];
      switch (r.kind) {
        case Rule::kLine:
          caption = t.Line(r.line).toStdString();
          break;
        case Rule::kEmpty:
          caption.clear();
          break;
        case Rule::kEightBlanks:
          caption = std::string(8, ' ');
          break;
        case Rule::kKeep:
          break;
      }
    }
}

// The name must match exactly. The result is -1 for a window without a caption line, so test it
// before reading a line.
int CaptionLineOfWindow(const QString& instanceName) {
  for (const CaptionLine& c : kCaptionLines)
    if (instanceName == QLatin1String(c.window)) return c.line;
  return -1;
}

// Built once in the order of kCaptionLines, so reordering that table reorders this list too.
const QStringList& WindowsWithCaptionLines() {
  static const QStringList names = [] {
    QStringList n;
    for (const CaptionLine& c : kCaptionLines) n << QString::fromLatin1(c.window);
    return n;
  }();
  return names;
}

QString DrawButtonText(const TextTable& t) { return QString(7, ' ') + t.Line(80); }

// The first call fills the messages from the embedded English table, so they can be read before
// SetMessages has run. The reference stays valid, but the texts behind it change with each
// SetMessages. A message added here needs the same line number there, or it would stay English.
LanguageMessages& Messages() {
  static LanguageMessages messages = [] {
    LanguageMessages m;
    const TextTable english = TextTable::Embedded("English");
    m.OnlineHelpMsg = english.Line(25);
    m.OverwriteFileMsg = english.Line(166);
    m.CropImageMsg = english.Line(167);
    m.StopProcessMsg = english.Line(168);
    m.UpToDateMsg = english.Line(181);
    m.DownloadVersionMsg = english.Line(182);
    m.RealisticFrameText = english.Line(123);
    m.ColoredFrameText = english.Line(124);
    m.TextureText = english.Line(77);
    return m;
  }();
  return messages;
}

void SetMessages(const TextTable& t) {
  LanguageMessages& m = Messages();
  m.OnlineHelpMsg = t.Line(25);
  m.OverwriteFileMsg = t.Line(166);
  m.CropImageMsg = t.Line(167);
  m.StopProcessMsg = t.Line(168);
  m.UpToDateMsg = t.Line(181);
  m.DownloadVersionMsg = t.Line(182);
  m.RealisticFrameText = t.Line(123);
  m.ColoredFrameText = t.Line(124);
  m.TextureText = t.Line(77);
  // The core asks the stop question itself (the stop percentage); its box
  // is captioned like the cancel command.
  rt::Texts.StopProcessMsg = m.StopProcessMsg.toStdString();
  rt::Texts.CancelOperationCaption = t.Line(18).toStdString();
}

QString OkButtonText(const QString& languageName) {
  return languageName == QLatin1String("Hangul") ? QString::fromUtf8("확인") : QStringLiteral("OK");
}

// Both lists name the same three styles in the same order, so an index means the same style in
// either.
QStringList StyleNames(const QString& languageName) {
  if (languageName == QLatin1String("Japanese"))
    return {QString::fromUtf8("チャコール"), QString::fromUtf8("黒曜石"), QString::fromUtf8("スレート")};
  return {"Charcoal", "Obsidian", "Slate"};
}

int CreditLineOfLabel(int label) {
  return label >= 1 && label <= kCreditLabels ? kCredits[static_cast<size_t>(label - 1)].line : -1;
}

QString CreditNameOfLabel(int label) {
  if (label < 1 || label > kCreditLabels) return {};
  return QString::fromUtf8("Quillography translation team (%1)")
      .arg(QString::fromUtf8(kCredits[static_cast<size_t>(label - 1)].language));
}

QString CreditLabelText(const TextTable& t, int label) {
  if (label < 1 || label > kCreditLabels) return {};
  const Credit& c = kCredits[static_cast<size_t>(label - 1)];
  QString text = t.Line(c.line) + ' ' + CreditNameOfLabel(label);
  if (c.site) text += QString(" (%1/translations/%2/)").arg(t.Line(kHostLine), QString::fromLatin1(c.site));
  return text;
}

}  // namespace quill::app
