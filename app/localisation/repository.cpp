/*
 * Loads the language tables, donation texts and notices once, in the constructor, and hands out
 * the language tables by name. English is loaded first because every other language table gets it
 * as its fallback.
 */
#include "app/localisation/repository.h"

namespace quill::app {

// Each name here needs its own branch in TableOfLanguage, because the constructor writes through
// the pointer it returns without testing for null.
const QStringList& LanguageNames() {
  static const QStringList names{"English", "Polish", "Czech", "Italian", "German", "French", "Dutch",
                                 "Russian", "Finnish", "Romanian", "Arab", "Spanish", "Afrikaans", "Swedish",
                                 "Danish", "Greek", "Latvian", "Hungarian", "Turkish", "Chinese", "Serbian",
                                 "Portuguese", "Japanese", "Hangul", "Slovenian"};
  return names;
}

TRepository::TRepository(QWidget* parent) : QWidget(parent) {
  // Keeps this a window of its own even when a parent is given.
  setWindowFlag(Qt::Window, true);
  setObjectName("Repository");
  EnglishText = TextTable::Embedded("English");
  for (const QString& name : LanguageNames()) {
    if (name == "English") continue;
    // TableOfLanguage returns const pointers for its callers; the cast lets the constructor use
    // the same name lookup to fill the members.
    auto* table = const_cast<TextTable*>(TableOfLanguage(name));
    *table = TextTable::Embedded(name);
    // Follows the assignment, which replaces the table's contents. The address given is that of a
    // member, so the fallback lives as long as the repository.
    table->SetFallback(&EnglishText);
  }
  // "French" reads ":/donation/French.txt". These texts get no fallback.
  const auto donation = [](const char* language) { return TextTable::FromResource(QString(":/donation/%1.txt").arg(language)); };
  EnglishMemo = donation("English");
  FrenchMemo = donation("French");
  PolishMemo = donation("Polish");
  ItalianMemo = donation("Italian");
  SpanishMemo = donation("Spanish");
  HungarianMemo = donation("Hungarian");
  JapaneseMemo = donation("Japanese");
  HangulMemo = donation("Hangul");
  EnglishNotice = TextTable::FromResource(":/notice/English.txt");
  FrenchNotice = TextTable::FromResource(":/notice/French.txt");
}

// Names are compared exactly, and an unknown one such as "void" gives null. The pointers lead to
// members, so they are valid only while the repository exists.
const TextTable* TRepository::TableOfLanguage(const QString& n) const {
  if (n == "English") return &EnglishText;
  if (n == "French") return &FrenchText;
  if (n == "German") return &GermanText;
  if (n == "Italian") return &ItalianText;
  if (n == "Russian") return &RussianText;
  if (n == "Polish") return &PolishText;
  if (n == "Czech") return &CzechText;
  if (n == "Finnish") return &FinnishText;
  if (n == "Dutch") return &DutchText;
  if (n == "Romanian") return &RomanianText;
  if (n == "Arab") return &ArabicText;
  if (n == "Spanish") return &SpanishText;
  if (n == "Afrikaans") return &AfrikaansText;
  if (n == "Swedish") return &Swedishtext;
  if (n == "Greek") return &GreekText;
  if (n == "Latvian") return &LatvianText;
  if (n == "Turkish") return &TurkishText;
  if (n == "Hungarian") return &HungarianText;
  if (n == "Chinese") return &ChineseText;
  if (n == "Serbian") return &SerbianText;
  if (n == "Portuguese") return &PortugueseText;
  if (n == "Japanese") return &JapaneseText;
  if (n == "Hangul") return &HangulText;
  if (n == "Slovenian") return &SlovenianText;
  if (n == "Danish") return &DanishText;
  return nullptr;
}

}  // namespace quill::app
