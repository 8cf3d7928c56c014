// Choosing and switching the interface language. The language's name is
// kept in the main window's LanguageName ("void" until one is chosen; the
// settings file stores it); switching to a language stores its name and
// copies its text table onto every window through ApplyLanguage. The main
// window hands this module its name field and itself (KeepLanguageNameIn),
// so neither includes the other's window.
//
// How a window joins: it writes its own texts in one function of its own,
// taking the table and the language's name, and registers that function
// once, when it is made:
//
//   RegisterWindowTexts(this, TextStep::Batch,
//                       [this](const TextTable& t, const QString&) { ApplyTexts(t); });
//
// The function runs at the window's step of every switch for as long as the
// window lives (right after its caption, when a table line gives one, has
// been written), and at once when a language is already active. It writes
// every line the window shows, so a second switch replaces them all.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "app/localisation/text_table.h"

namespace quill::app {

// The steps of a switch that belong to one window, in the order they run.
enum class TextStep {
  MainWindow,
  Batch,
  About,
  Parameters,
  Frames,
  PrintPreview,
  Donation,
  AddText,
  Resize,
  ModifySource,
  Credits,
  Script,
};

using WindowTextsApplier = std::function<void(const TextTable& Memo, const QString& LanguageName)>;

// Registers `apply` for `window` (replacing what that window registered
// before); see above.
void RegisterWindowTexts(QWidget* window, TextStep step, WindowTextsApplier apply);

// The main window's field that holds the language's name, and the window
// itself: laid out right to left for Arabic, its language entries checked.
// Until it is given (and once the window is gone) the name is kept here.
void KeepLanguageNameIn(QWidget* mainWindow, std::string* field);

// The language's name as kept (see above).
QString LanguageName();

// Copies `Memo` onto every window that exists: the main window's layout
// direction (right to left for "Arab" only), the shared message strings,
// each window's caption and texts in the order of TextStep, and last a
// visible parameters window hidden and shown again so it shows the new
// texts. Reads the language's name from LanguageName().
void ApplyLanguage(const TextTable& Memo);

// The language of the user's locale (the messages locale of the POSIX
// environment, through QLocale), stored in LanguageName; applies nothing.
void DetectDefaultLanguage();
// Applies the language LanguageName holds and checks its menu entries; a
// name no language has (exact spelling) applies and checks nothing.
void ApplyStoredLanguage();

// One routine per language: store its name, apply its table.
void SetLanguageEnglish();
void SetLanguagePolish();
void SetLanguageCzech();
void SetLanguageItalian();
void SetLanguageGerman();
void SetLanguageFrench();
void SetLanguageDutch();
void SetLanguageRussian();
void SetLanguageFinnish();
void SetLanguageRomanian();
void SetLanguageArabic();
void SetLanguageSpanish();
void SetLanguageAfrikaans();
void SetLanguageSwedish();
void SetLanguageDanish();
void SetLanguageGreek();
void SetLanguageLatvian();
void SetLanguageHungarian();
void SetLanguageTurkish();
void SetLanguageChinese();
void SetLanguageSerbian();
void SetLanguagePortuguese();
void SetLanguageJapanese();
void SetLanguageHangul();
void SetLanguageSlovenian();

// The rows of the language table, in its order (English, Polish, ...,
// Slovenian): the stored name, the routine, and the object names of its
// entry in the classic menu and of its action ("" where it has none).
struct LanguageRow {
  const char* name;
  void (*routine)();
  const char* menuItem;
  const char* action;
};
const std::vector<LanguageRow>& LanguageTable();

// The Windows locale identifier a locale would have, for the languages
// the detection knows (0 for any other); and the language name of an
// identifier ("English" for any identifier the table does not list).
unsigned LcidOfLocale(const QLocale& locale);
QString LanguageOfLcid(unsigned lcid);

}  // namespace quill::app
