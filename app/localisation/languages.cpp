/*
 * Switches the interface language and detects a default one. A language routine stores its name,
 * finds its table and hands it to ApplyLanguage, which keeps a copy of the lines, sets the shared
 * messages and runs the window steps in a fixed order. The name has to be stored first, because
 * ApplyLanguage reads it back through LanguageName. Windows take part through a shared list of
 * registered appliers, and one that joins after a switch is filled from the kept copy. Detection
 * maps a locale to a Windows identifier and that to a language name, which is only stored until
 * ApplyStoredLanguage acts on it.
 */
#include "app/localisation/languages.h"

#include <QAction>
#include <QApplication>
#include <QLocale>
#include <QPointer>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/localisation/interface_texts.h"
#include "app/localisation/repository.h"
#include "app/main/main_model.h"
#include "app/windows.h"

namespace quill::app {
namespace {

struct Registration {
  // Becomes null by itself when the window is destroyed, so an applier that captured the window is
  // not called after its end.
  QPointer<QWidget> window;
  TextStep step;
  WindowTextsApplier apply;
};

// One list for all windows, made on first use. RegisterWindowTexts keeps at most one entry for a
// window in it.
std::vector<Registration>& Registrations() {
  static std::vector<Registration> list;
  return list;
}

// The name while there is no main window to hold it.
QString& OwnLanguageName() {
  static QString name = QString::fromLatin1(kNoLanguage);
  return name;
}

// Every line of the table last applied (none before the first switch), so
// a window made later starts in it.
std::optional<TextTable>& ActiveTable() {
  // Empty until the first ApplyLanguage; RegisterWindowTexts takes that as "no language yet" and
  // leaves the new window's texts alone.
  static std::optional<TextTable> table;
  return table;
}

// The tables when the repository window is not there (tests, or a switch
// before it is made): loaded once each, falling back on English.
const TextTable* OwnTable(const QString& name) {
  // The English table is declared first and so destroyed last: the other tables, which are given
  // its address as their fallback, are gone before it.
  struct Tables {
    TextTable english = TextTable::Embedded("English");
    std::map<QString, std::unique_ptr<TextTable>> others;
  };
  static Tables tables;
  if (name == "English") return &tables.english;
  // The lookup adds an empty slot for a name not seen before, which the next lines fill. Later
  // calls for that name return the same table, so the pointer stays good until the program ends.
  auto& slot = tables.others[name];
  if (!slot) {
    slot = std::make_unique<TextTable>(TextTable::Embedded(name));
    slot->SetFallback(&tables.english);
  }
  return slot.get();
}

// The two sources differ for an unknown name: the repository answers null, while OwnTable makes a
// table for whatever name it gets. Callers therefore have to test the result.
const TextTable* TableOfLanguage(const QString& name) {
  if (Repository) return Repository->TableOfLanguage(name);
  return OwnTable(name);
}

struct NameStore {
  QPointer<QWidget> window;
  // Points to a string owned elsewhere, which must live as long as the window. It is read and
  // written only after the window is found to exist.
  std::string* field = nullptr;
};
NameStore& MainNameStore() {
  static NameStore store;
  return store;
}

QWidget* MainWindow() { return MainNameStore().window; }

// Writes the name in both places, so that LanguageName still gives the last name stored here once
// the main window is gone.
void StoreLanguageName(const QString& name) {
  OwnLanguageName() = name;
  if (MainWindow()) *MainNameStore().field = name.toStdString();
}

// The window of a step (by its instance name), when it exists.
const char* InstanceOfStep(TextStep step) {
  // There is no default case, so a compiler can warn when a new step has no instance name. The
  // empty string after the switch matches no caption line.
  switch (step) {
    case TextStep::MainWindow: return "Form1";
    case TextStep::Batch: return "Form2";
    case TextStep::About: return "Form3";
    case TextStep::Parameters: return "Form4";
    case TextStep::Frames: return "Form5";
    case TextStep::PrintPreview: return "Form6";
    case TextStep::Donation: return "Form8";
    case TextStep::AddText: return "Form9";
    case TextStep::Resize: return "Form10";
    case TextStep::ModifySource: return "Form11";
    case TextStep::Credits: return "Form12";
    case TextStep::Script: return "Form14";
  }
  return "";
}

// Looks at top-level widgets only and takes the first match; null means the window has not been
// made, and its caption is then skipped.
QWidget* WindowNamed(const QString& instance) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == instance) return w;
  return nullptr;
}

// Does one step of a switch: first the caption, found by instance name and so written even for a
// window that registered no applier, then the appliers registered for this step.
void RunStep(TextStep step, const TextTable& Memo, const QString& name) {
  const QString instance = QString::fromLatin1(InstanceOfStep(step));
  const int captionLine = CaptionLineOfWindow(instance);
  if (captionLine >= 0)
    if (QWidget* w = WindowNamed(instance)) w->setWindowTitle(Memo.Line(captionLine));
  // A copy: an applier may make or register windows.
  const std::vector<Registration> list = Registrations();
  // The copied entries still track their windows, so one destroyed by an earlier applier in this
  // loop is skipped. A window registered during the loop is missing from the copy, but
  // RegisterWindowTexts has already filled it from the active table.
  for (const Registration& r : list)
    if (r.step == step && r.window) r.apply(Memo, name);
}

// The order in which ApplyLanguage runs the steps. A new TextStep needs an entry here as well as a
// case in InstanceOfStep; without it a switch would pass over its windows.
constexpr TextStep kSteps[] = {TextStep::MainWindow, TextStep::Batch,        TextStep::About,   TextStep::Parameters,
                               TextStep::Frames,     TextStep::PrintPreview, TextStep::Donation, TextStep::AddText,
                               TextStep::Resize,     TextStep::ModifySource, TextStep::Credits, TextStep::Script};

// The name goes in before the table is applied, since the layout direction and the appliers depend
// on it. When no table is found the name stays stored and the texts on screen do not change.
void SwitchTo(const char* name) {
  const QString n = QString::fromLatin1(name);
  StoreLanguageName(n);
  if (const TextTable* t = TableOfLanguage(n)) ApplyLanguage(*t);
}

void Check(const char* objectName) {
  // Without the test for an empty name, the search could match an action that has no object name.
  // "" stands for an entry a language lacks.
  if (!MainWindow() || !*objectName) return;
  if (auto* a = MainWindow()->findChild<QAction*>(QString::fromLatin1(objectName))) {
    // Made checkable first, because a check mark does not show on an action that is not checkable.
    // Marks on other entries are not cleared here.
    a->setCheckable(true);
    a->setChecked(true);
  }
}

// Windows locale identifiers: primary language in the low ten bits, the
// sublanguage above.
constexpr unsigned Lcid(unsigned primary, unsigned sub) { return (sub << 10) | primary; }

struct LcidRow {
  const char* name;
  std::vector<unsigned> lcids;
};

// The identifiers that lead to each language name. No identifier stands in two rows, so the order
// of the rows does not affect a lookup. English has no row, being the answer for whatever is not
// listed.
const std::vector<LcidRow>& LcidTable() {
  static const std::vector<LcidRow> rows = [] {
    std::vector<LcidRow> r = {
        {"French", {0x040C, 0x080C, 0x0C0C, 0x100C, 0x140C}},
        {"German", {0x0407, 0x0807, 0x0C07, 0x1007, 0x1407}},
        {"Italian", {0x0410, 0x0810}},
        {"Czech", {0x0405}},
        {"Polish", {0x0415}},
        {"Dutch", {0x0413, 0x0813}},
        {"Finnish", {0x040B}},
        {"Russian", {0x0419, 0x0819}},
        {"Romanian", {0x0418, 0x0818}},
        {"Arab", {}},
        {"Spanish", {}},
        {"Afrikaans", {0x0436}},
        {"Swedish", {0x041D, 0x081D}},
        {"Danish", {0x0406}},
        {"Greek", {0x0408}},
        {"Latvian", {0x0426}},
        {"Hungarian", {0x040E}},
        {"Turkish", {0x041F}},
        {"Chinese", {0x0804, 0x0404}},
        {"Serbian", {0x081A, 0x0C1A}},
        {"Portuguese", {0x0416, 0x0816}},
        {"Japanese", {0x0411}},
        {"Hangul", {0x0412}},
    };
    // Rows 9 and 10 are Arab and Spanish, left empty above and filled by position, so a row
    // inserted before them shifts these indexes. Arabic runs from (1 << 10) | 0x01 = 0x0401 to (16
    // << 10) | 0x01 = 0x4001.
    for (unsigned sub = 1; sub <= 16; ++sub) r[9].lcids.push_back(Lcid(0x01, sub));
    // Spanish runs from 0x040A to (22 << 10) | 0x0A = 0x580A, which is the Latin America entry of
    // the locale table below.
    for (unsigned sub = 1; sub <= 22; ++sub) r[10].lcids.push_back(Lcid(0x0A, sub));
    return r;
  }();
  return rows;
}

// The locales of the identifiers above, by language and territory.
struct LocaleLcid {
  QLocale::Language language;
  QLocale::Territory territory;
  unsigned lcid;
};

// Language and territory must both match, as neither is enough alone: Moldova gives 0x0819 with
// Russian and 0x0818 with Romanian. Serbian is not listed because its identifier depends on the
// script, which LcidOfLocale handles itself.
const LocaleLcid kLocaleLcids[] = {
    {QLocale::French, QLocale::France, 0x040C},
    {QLocale::French, QLocale::Belgium, 0x080C},
    {QLocale::French, QLocale::Canada, 0x0C0C},
    {QLocale::French, QLocale::Switzerland, 0x100C},
    {QLocale::French, QLocale::Luxembourg, 0x140C},
    {QLocale::German, QLocale::Germany, 0x0407},
    {QLocale::German, QLocale::Switzerland, 0x0807},
    {QLocale::German, QLocale::Austria, 0x0C07},
    {QLocale::German, QLocale::Luxembourg, 0x1007},
    {QLocale::German, QLocale::Liechtenstein, 0x1407},
    {QLocale::Italian, QLocale::Italy, 0x0410},
    {QLocale::Italian, QLocale::Switzerland, 0x0810},
    {QLocale::Czech, QLocale::CzechRepublic, 0x0405},
    {QLocale::Polish, QLocale::Poland, 0x0415},
    {QLocale::Dutch, QLocale::Netherlands, 0x0413},
    {QLocale::Dutch, QLocale::Belgium, 0x0813},
    {QLocale::Finnish, QLocale::Finland, 0x040B},
    {QLocale::Russian, QLocale::Russia, 0x0419},
    {QLocale::Russian, QLocale::Moldova, 0x0819},
    {QLocale::Romanian, QLocale::Romania, 0x0418},
    {QLocale::Romanian, QLocale::Moldova, 0x0818},
    {QLocale::Arabic, QLocale::SaudiArabia, 0x0401},
    {QLocale::Arabic, QLocale::Iraq, 0x0801},
    {QLocale::Arabic, QLocale::Egypt, 0x0C01},
    {QLocale::Arabic, QLocale::Libya, 0x1001},
    {QLocale::Arabic, QLocale::Algeria, 0x1401},
    {QLocale::Arabic, QLocale::Morocco, 0x1801},
    {QLocale::Arabic, QLocale::Tunisia, 0x1C01},
    {QLocale::Arabic, QLocale::Oman, 0x2001},
    {QLocale::Arabic, QLocale::Yemen, 0x2401},
    {QLocale::Arabic, QLocale::Syria, 0x2801},
    {QLocale::Arabic, QLocale::Jordan, 0x2C01},
    {QLocale::Arabic, QLocale::Lebanon, 0x3001},
    {QLocale::Arabic, QLocale::Kuwait, 0x3401},
    {QLocale::Arabic, QLocale::UnitedArabEmirates, 0x3801},
    {QLocale::Arabic, QLocale::Bahrain, 0x3C01},
    {QLocale::Arabic, QLocale::Qatar, 0x4001},
    {QLocale::Spanish, QLocale::Spain, 0x0C0A},
    {QLocale::Spanish, QLocale::Mexico, 0x080A},
    {QLocale::Spanish, QLocale::Guatemala, 0x100A},
    {QLocale::Spanish, QLocale::CostaRica, 0x140A},
    {QLocale::Spanish, QLocale::Panama, 0x180A},
    {QLocale::Spanish, QLocale::DominicanRepublic, 0x1C0A},
    {QLocale::Spanish, QLocale::Venezuela, 0x200A},
    {QLocale::Spanish, QLocale::Colombia, 0x240A},
    {QLocale::Spanish, QLocale::Peru, 0x280A},
    {QLocale::Spanish, QLocale::Argentina, 0x2C0A},
    {QLocale::Spanish, QLocale::Ecuador, 0x300A},
    {QLocale::Spanish, QLocale::Chile, 0x340A},
    {QLocale::Spanish, QLocale::Uruguay, 0x380A},
    {QLocale::Spanish, QLocale::Paraguay, 0x3C0A},
    {QLocale::Spanish, QLocale::Bolivia, 0x400A},
    {QLocale::Spanish, QLocale::ElSalvador, 0x440A},
    {QLocale::Spanish, QLocale::Honduras, 0x480A},
    {QLocale::Spanish, QLocale::Nicaragua, 0x4C0A},
    {QLocale::Spanish, QLocale::PuertoRico, 0x500A},
    {QLocale::Spanish, QLocale::UnitedStates, 0x540A},
    {QLocale::Spanish, QLocale::LatinAmerica, 0x580A},
    {QLocale::Afrikaans, QLocale::SouthAfrica, 0x0436},
    {QLocale::Swedish, QLocale::Sweden, 0x041D},
    {QLocale::Swedish, QLocale::Finland, 0x081D},
    {QLocale::Danish, QLocale::Denmark, 0x0406},
    {QLocale::Greek, QLocale::Greece, 0x0408},
    {QLocale::Latvian, QLocale::Latvia, 0x0426},
    {QLocale::Hungarian, QLocale::Hungary, 0x040E},
    {QLocale::Turkish, QLocale::Turkey, 0x041F},
    {QLocale::Chinese, QLocale::China, 0x0804},
    {QLocale::Chinese, QLocale::Taiwan, 0x0404},
    {QLocale::Chinese, QLocale::HongKong, 0x0C04},
    {QLocale::Portuguese, QLocale::Brazil, 0x0416},
    {QLocale::Portuguese, QLocale::Portugal, 0x0816},
    {QLocale::Japanese, QLocale::Japan, 0x0411},
    {QLocale::Korean, QLocale::SouthKorea, 0x0412},
    {QLocale::Slovenian, QLocale::Slovenia, 0x0424},
    {QLocale::English, QLocale::UnitedStates, 0x0409},
    {QLocale::English, QLocale::UnitedKingdom, 0x0809},
};

}  // namespace

// Drops the window's earlier entry along with those of destroyed windows, so registering again
// under another step moves the window instead of adding it twice.
void RegisterWindowTexts(QWidget* window, TextStep step, WindowTextsApplier apply) {
  auto& list = Registrations();
  // Windows that are gone leave the list here, so it never grows with
  // windows made and freed again.
  list.erase(std::remove_if(list.begin(), list.end(),
                            [window](const Registration& r) { return !r.window || r.window == window; }),
             list.end());
  list.push_back({window, step, apply});
  // Calls the parameter and not the list entry, so an applier that registers more windows can make
  // the list reallocate without harm. Only the applier runs here; table captions are written by
  // RunStep.
  if (ActiveTable()) apply(*ActiveTable(), LanguageName());
}

// Replaces window and field together. A name stored earlier is not copied into the field: from now
// on LanguageName returns what the field itself holds.
void KeepLanguageNameIn(QWidget* mainWindow, std::string* field) {
  MainNameStore() = {mainWindow, field};
}

QString LanguageName() {
  return MainWindow() ? QString::fromStdString(*MainNameStore().field) : OwnLanguageName();
}

// Uses the name already stored, which should belong to the table passed in; SwitchTo sees to that
// order.
void ApplyLanguage(const TextTable& Memo) {
  const QString name = LanguageName();
  QStringList lines;
  for (int n = 0; n < kTextTableLines; ++n) lines << Memo.Line(n);
  // Set before the steps run, so that a window made by an applier during this switch starts in the
  // new language. The copy holds the lines themselves and does not depend on how long the caller's
  // table lives.
  ActiveTable() = TextTable::FromLines(lines);
  if (QWidget* main = MainWindow()) main->setLayoutDirection(name == "Arab" ? Qt::RightToLeft : Qt::LeftToRight);
  // Comes before the steps so that an applier reading Messages() finds the new language there.
  SetMessages(Memo);
  for (TextStep step : kSteps) RunStep(step, Memo, name);
  // Redrawn with the new texts; a closed window stays closed.
  if (QWidget* parameters = WindowNamed("Form4"); parameters && parameters->isVisible()) {
    parameters->hide();
    parameters->show();
  }
}

// The names must match those the routines store, letter for letter, since ApplyStoredLanguage
// compares them exactly. The object names are what Check searches for in the main window.
const std::vector<LanguageRow>& LanguageTable() {
  static const std::vector<LanguageRow> rows = {
      {"English", SetLanguageEnglish, "English1", "Anglais1"},
      {"Polish", SetLanguagePolish, "Polska1", "Polonais1"},
      {"Czech", SetLanguageCzech, "esk1", "Tcheque1"},
      {"Italian", SetLanguageItalian, "Italiano1", "Italien1"},
      {"German", SetLanguageGerman, "Deutsch1", "Allemand1"},
      {"French", SetLanguageFrench, "Franais1", "Francais1"},
      {"Dutch", SetLanguageDutch, "Hollanti1", "Hollandais1"},
      {"Russian", SetLanguageRussian, "N2", "Russe1"},
      {"Finnish", SetLanguageFinnish, "Suomen1", "Finnois1"},
      {"Romanian", SetLanguageRomanian, "Romn1", "Roumain1"},
      {"Arab", SetLanguageArabic, "Arab1", "Arabe1"},
      {"Spanish", SetLanguageSpanish, "Spanish1", "Espagnol1"},
      {"Afrikaans", SetLanguageAfrikaans, "Afrikaans1", "Afrikaans2"},
      {"Swedish", SetLanguageSwedish, "svenska1", "Suedois1"},
      // The action first, then the menu item bound to it.
      {"Danish", SetLanguageDanish, "Danois", "Dansk1"},
      {"Greek", SetLanguageGreek, "Greek1", "Grec1"},
      {"Latvian", SetLanguageLatvian, "Latvian", "Letton1"},
      {"Hungarian", SetLanguageHungarian, "Hungarian", "Hongrois1"},
      {"Turkish", SetLanguageTurkish, "Turkish", "Turc1"},
      {"Chinese", SetLanguageChinese, "Chinese1", "Chinois1"},
      {"Serbian", SetLanguageSerbian, "Serbian1", "Serbe1"},
      {"Portuguese", SetLanguagePortuguese, "Portuguese1", "Portugais1"},
      {"Japanese", SetLanguageJapanese, "Japanese1", "Japonais1"},
      // Only the menu item.
      {"Hangul", SetLanguageHangul, "Hangul", ""},
      // Only the action.
      {"Slovenian", SetLanguageSlovenian, "", "Slovenian1"},
  };
  return rows;
}

void ApplyStoredLanguage() {
  for (const LanguageRow& row : LanguageTable()) {
    // The name is read again for every row, but the routine stores the same name as its row, so no
    // second row can match. "void" matches none, and nothing is applied.
    if (LanguageName() != QLatin1String(row.name)) continue;
    row.routine();
    // Danish checks its two entries in the opposite order to the other languages: Dansk1, then
    // Danois.
    if (QLatin1String(row.name) == QLatin1String("Danish")) {
      Check(row.action);
      Check(row.menuItem);
    } else {
      Check(row.menuItem);
      Check(row.action);
    }
  }
}

void DetectDefaultLanguage() {
  // The interface language a user chooses: the messages locale (LC_ALL,
  // LC_MESSAGES, LANG) or the LANGUAGE list before it.
  const QStringList ui = QLocale::system().uiLanguages();
  // Only the first interface language counts. With "de-AT" the locale is German in Austria, which
  // gives 0x0C07 and then the name "German".
  const QLocale locale = ui.isEmpty() ? QLocale::system() : QLocale(ui.first());
  StoreLanguageName(LanguageOfLcid(LcidOfLocale(locale)));
}

unsigned LcidOfLocale(const QLocale& locale) {
  // Serbian had its identifiers while Serbia and Montenegro were one
  // country; the countries that followed it keep them, by script.
  if (locale.language() == QLocale::Serbian) {
    const QLocale::Territory t = locale.territory();
    if (t != QLocale::Serbia && t != QLocale::Montenegro && t != QLocale::Kosovo) return 0;
    return locale.script() == QLocale::LatinScript ? 0x081A : 0x0C1A;
  }
  // A known language in a territory not listed gives 0, which LanguageOfLcid turns into "English".
  for (const LocaleLcid& l : kLocaleLcids)
    if (l.language == locale.language() && l.territory == locale.territory()) return l.lcid;
  return 0;
}

// Both 0 and 0x0409 are in no row, so each ends at the final "English".
QString LanguageOfLcid(unsigned lcid) {
  for (const LcidRow& row : LcidTable())
    for (unsigned l : row.lcids)
      if (l == lcid) return QString::fromLatin1(row.name);
  return "English";
}

void SetLanguageEnglish() { SwitchTo("English"); }
void SetLanguagePolish() { SwitchTo("Polish"); }
void SetLanguageCzech() { SwitchTo("Czech"); }
void SetLanguageItalian() { SwitchTo("Italian"); }
void SetLanguageGerman() { SwitchTo("German"); }
void SetLanguageFrench() { SwitchTo("French"); }
void SetLanguageDutch() { SwitchTo("Dutch"); }
void SetLanguageRussian() { SwitchTo("Russian"); }
void SetLanguageFinnish() { SwitchTo("Finnish"); }
void SetLanguageRomanian() { SwitchTo("Romanian"); }
// Checks its menu item itself, so the mark is set on a direct call too. ApplyStoredLanguage sets
// it once more, which changes nothing.
void SetLanguageArabic() {
  SwitchTo("Arab");
  Check("Arab1");
}
void SetLanguageSpanish() { SwitchTo("Spanish"); }
void SetLanguageAfrikaans() { SwitchTo("Afrikaans"); }
void SetLanguageSwedish() { SwitchTo("Swedish"); }
void SetLanguageDanish() { SwitchTo("Danish"); }
void SetLanguageGreek() { SwitchTo("Greek"); }
void SetLanguageLatvian() { SwitchTo("Latvian"); }
void SetLanguageHungarian() { SwitchTo("Hungarian"); }
void SetLanguageTurkish() { SwitchTo("Turkish"); }
void SetLanguageChinese() { SwitchTo("Chinese"); }
void SetLanguageSerbian() { SwitchTo("Serbian"); }
void SetLanguagePortuguese() { SwitchTo("Portuguese"); }
void SetLanguageJapanese() { SwitchTo("Japanese"); }
void SetLanguageHangul() { SwitchTo("Hangul"); }
void SetLanguageSlovenian() { SwitchTo("Slovenian"); }

}  // namespace quill::app
