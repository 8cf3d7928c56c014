// The hidden repository window: it carries the 25 interface text tables, the
// donation and legal-notice texts and the built-in pictures that the effects and the drawing-parameters window
// use, reachable by name through the global instance Repository. It is
// created last at start-up and never shown.
//
// The pictures themselves are the core's (rt::Repository), so the effects
// read them without a window; each bitmap carries its own size (the old
// paper reads back as 1452 x 1032 from the picture, never from a control).
#pragma once

#include <QWidget>

#include "app/localisation/text_table.h"
#include "imaging/runtime.h"

namespace quill::app {

class TRepository : public QWidget {
  Q_OBJECT

 public:
  explicit TRepository(QWidget* parent = nullptr);

  // The text tables, one per interface language (the memo names the rest
  // of the program uses). Each falls back to English line by line.
  TextTable EnglishText, FrenchText, GermanText, ItalianText, RussianText, PolishText, CzechText, FinnishText,
      DutchText, RomanianText, ArabicText, SpanishText, AfrikaansText, Swedishtext, GreekText, LatvianText,
      TurkishText, HungarianText, ChineseText, SerbianText, PortugueseText, JapaneseText, HangulText, SlovenianText,
      DanishText;

  // The table of a language name as stored in the settings ("English",
  // "Arab", "Hangul", ...); nullptr for any other name (exact spelling).
  const TextTable* TableOfLanguage(const QString& languageName) const;

  // The donation texts (the donation window picks one by language; the
  // other languages show the English one). Empty lines part the paragraphs.
  TextTable EnglishMemo, FrenchMemo, PolishMemo, ItalianMemo, SpanishMemo, HungarianMemo, JapaneseMemo, HangulMemo;
  // The legal notice and disclaimer, English and French (the notice
  // window's Memo2 and Memo1).
  TextTable EnglishNotice, FrenchNotice;

  // The built-in pictures (the core's repository state).
  rt::TRepositoryState& Pictures() { return rt::Repository; }
};

// The language names in the order of the language table, spelled as stored.
const QStringList& LanguageNames();

}  // namespace quill::app
