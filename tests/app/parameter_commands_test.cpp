// The parameters window's file and brush commands as the user meets them,
// with the whole program up: Save and Load parameters from its menu (with
// the Ctrl restore of the pictures and the optimise question), a parameter
// file on the command line, the SVG export of a painting-4 drawing, the HD
// dialog and the user-brush buttons.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <fstream>
#include <sstream>

#include "app/main/main_window.h"
#include "app/main/qt_bitmap.h"
#include "app/main/picture_commands.h"
#include "app/parameters/custom_brush_window.h"
#include "app/parameters/hd_window.h"
#include "app/parameters/parameter_file.h"
#include "app/parameters/parameters_window.h"
#include "app/parameters/svg_export.h"
#include "app/parameters/user_brushes.h"
#include "app/windows.h"
#include "effects/painting/painting4.h"
#include "imaging/builtin_pictures.h"
#include "imaging/codecs.h"
#include "imaging/resample.h"
#include "imaging/runtime.h"
#include "real_file_dialog.h"
#include "started_program.h"
#include "support/recording_host.h"

using namespace quill;
using namespace quill::app;

namespace {

QAction* MenuItem(const char* name) { return Form4->findChild<QAction*>(name); }

std::string ReadText(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int LineCount(const std::string& text) {
  int n = 0;
  for (size_t i = text.find("\r\n"); i != std::string::npos; i = text.find("\r\n", i + 2)) ++n;
  return n;
}

// A transparent PNG brush: an opaque bar tilted by Degrees.
QString WriteBrush(const QTemporaryDir& dir, const QString& name, int degrees) {
  Bitmap b(200, 100, PixelFormat::pf32bit);
  const double a = degrees * M_PI / 180.0;
  for (int y = 0; y < b.Height(); ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < b.Width(); ++x, p += 4) {
      const double across = -(x - 100) * std::sin(a) + (y - 50) * std::cos(a);
      p[0] = p[1] = p[2] = 0;
      p[3] = std::abs(across) < 8 ? 255 : 0;
    }
  }
  std::vector<uint8_t> png;
  std::string error;
  if (!EncodePng(b, png, &error) || !WriteFileAtomically(dir.filePath(name).toStdString(), png, &error))
    qFatal("%s", error.c_str());
  return dir.filePath(name);
}

// Mean difference per channel of two pictures of one size (255 when the
// sizes differ).
double MeanDifference(const Bitmap& a, const Bitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.Empty()) return 255;
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const TColor p = a.Pixel(x, y), q = b.Pixel(x, y);
      sum += std::abs(GetRValue(p) - GetRValue(q)) + std::abs(GetGValue(p) - GetGValue(q)) +
             std::abs(GetBValue(p) - GetBValue(q));
    }
  return sum / (3.0 * a.Width() * a.Height());
}

void WriteLines(const QString& path, const std::vector<std::string>& lines) {
  std::ofstream out(path.toStdString(), std::ios::binary);
  for (const std::string& l : lines) out << l << "\r\n";
}

// The lines of a file the program would write for the current state.
std::vector<std::string> CurrentLines() {
  ParameterFileContent c;
  c.Params = rt::Form4.Params;
  c.Row = Form4->Params.ListItemIndex;
  return ParameterFileLines(c);
}

// Runs Act once Window shows (its modal loop has started).
void WhenShown(QWidget* Window, std::function<void()> Act) {
  QTimer::singleShot(10, [Window, Act] {
    if (Window->isVisible()) Act();
    else WhenShown(Window, Act);
  });
}

// With QUILL_SHOTS naming a folder, a picture of the window for a look.
void Shot(QWidget* w, const char* name) {
  const QString folder = qEnvironmentVariable("QUILL_SHOTS");
  if (!folder.isEmpty()) w->grab().save(folder + "/" + name);
}

void ChooseRow(int row) {
  ListBox1Click(Form4->Params, row);
  QCOMPARE(Form4->Params.ListItemIndex, row);
}

}  // namespace

class ParameterCommandsTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  void OpenPicture(const Bitmap& picture, const QString& name = "photo.png") {
    RunMainLoopFor(30);
    QVERIFY(LoadImageFile(*Form1, WritePicture(dir_, name, picture)));
    rt::host().ShowParametersWindow();
    QVERIFY(Form4->isVisible());
  }

  // Draw! for the chosen effect; back once the drawing is in the history.
  void Draw() {
    const int pos = Form1->History.HistoryPos;
    QTest::mouseClick(Form4->SpeedButton1, Qt::LeftButton);
    QVERIFY(RunMainLoopUntil([&] { return Form1->History.HistoryPos > pos && !rt::Form1.Busy; }, 60000));
    RunMainLoopFor(20);
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    LoadBuiltinPictures();  // the brushes the paintings and the resets use
  }

  // Save through the menu: the name rule, the 191 lines, the values, the
  // row and the names; Load brings them back into the sliders and list.
  void saveAndLoadThroughTheMenu() {
    Started s;
    OpenPicture(test::MakeTestPicture(60, 40, 1));
    ChooseRow(RowOfEffect(5));
    Form4->Sliders[0]->setValue(77);
    Form1->Model.SourcePath = "/pictures/photo.png";
    Form1->Model.LastSavedFile = "/pictures/photo_Quillography.jpg";
    const QString chosen = dir_.filePath("look.QLP");
    s.dialogs.file_answers.push_back(chosen);
    MenuItem("Saveparameters1")->trigger();
    QVERIFY2(s.dialogs.messages.isEmpty(), qPrintable(s.dialogs.messages.join("; ")));
    QVERIFY(!QFile::exists(chosen));
    const QString written = chosen + ".qlp";
    const std::string text = ReadText(written);
    QCOMPARE(LineCount(text), kParameterFileLines);
    ParameterFileReading r = ReadParameterText(text);
    QCOMPARE(r.Params[5][0], 77);
    QCOMPARE(r.Row, RowOfEffect(5));
    QCOMPARE(r.Source, std::string("/pictures/photo.png"));
    QCOMPARE(r.Result, std::string("/pictures/photo_Quillography.jpg"));
    QVERIFY(r.HasBrushSection && r.BrushFiles.empty());

    ChooseRow(RowOfEffect(2));
    Resetparameters1Click(Form4->Params);
    s.dialogs.file_answers.push_back(written);
    MenuItem("Loadparameters1")->trigger();
    QCOMPARE(rt::Form4.EffectIndex, 5);
    QCOMPARE(Form4->Edit1->text().toStdString(), EnglishRowText(RowOfEffect(5)));
    QCOMPARE(Form4->Sliders[0]->value(), 77);
    QCOMPARE(rt::Form4.Params[5][0], 77);

    // Cancelling either dialog does nothing.
    MenuItem("Saveparameters1")->trigger();
    MenuItem("Loadparameters1")->trigger();
    QVERIFY(s.dialogs.messages.isEmpty());
  }

  // An effect that runs out of memory shows the message and leaves the
  // status line naming the drawing's effect before it, not the one that did
  // not run: pencil sketch 1's turn by 30 degrees needs a larger picture than
  // the budget allows, the copies of the source do not.
  void effectOutOfMemoryIsNotNamed() {
    Started s;
    OpenPicture(test::MakeTestPicture(60, 40, 1));
    ChooseRow(RowOfEffect(19));
    Draw();
    const QString sepia = Form1->Label4->text();
    QVERIFY(!sepia.trimmed().isEmpty());
    const std::string name = Form1->Model.DrawingEffectName;
    ChooseRow(RowOfEffect(0));
    QVERIFY(Form4->Params.Edit1 != name);
    const int64_t budget = PixelBudget();
    SetPixelBudget(3000);
    Draw();
    SetPixelBudget(budget);
    QCOMPARE(s.dialogs.messages, QStringList({kNotEnoughMemoryMsg}));
    QCOMPARE(Form1->Label4->text(), sepia);
    QCOMPARE(Form1->Model.DrawingEffectName, name);
  }

  // A parameter file names the file the last save wrote: with the extension
  // the save added, and unchanged by a cancelled dialog or a declined
  // overwrite; the next save dialog opens in that file's folder.
  void parameterFileNamesTheFileTheLastSaveWrote() {
    Started s;
    OpenPicture(test::MakeTestPicture(60, 40, 1));
    QTemporaryDir saves, elsewhere;
    const QString old = elsewhere.filePath("old.jpg");
    {
      QFile f(old);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("old bytes");
    }
    s.dialogs.file_answers.push_back(saves.filePath("drawing"));  // saved as drawing.jpg
    Form1->Savedrawing1->trigger();
    s.dialogs.file_answers.push_back(QString());  // the dialog cancelled
    Form1->Savedrawing1->trigger();
    s.dialogs.file_answers.push_back(old);
    s.dialogs.confirm_answers.push_back(false);  // keep the old file
    Form1->Savedrawing1->trigger();
    QCOMPARE(s.dialogs.questions.size(), 1);
    QVERIFY(QFileInfo(saves.filePath("drawing.jpg")).size() > 0);
    QCOMPARE(QFileInfo(old).size(), 9);
    s.dialogs.file_answers.push_back(QString());
    Form1->Savedrawing1->trigger();
    QVERIFY2(s.dialogs.save_suggestions.last().startsWith(saves.path() + "/"),
             qPrintable(s.dialogs.save_suggestions.last()));

    s.dialogs.file_answers.push_back(dir_.filePath("after.qlp"));
    MenuItem("Saveparameters1")->trigger();
    QVERIFY2(s.dialogs.messages.isEmpty(), qPrintable(s.dialogs.messages.join("; ")));
    const ParameterFileReading r = ReadParameterText(ReadText(dir_.filePath("after.qlp")));
    QCOMPARE(QString::fromStdString(r.Result), saves.filePath("drawing.jpg"));
  }

  // Files that are not as the program writes them, loaded from the menu.
  void malformedFilesThroughTheMenu() {
    Started s;
    OpenPicture(test::MakeTestPicture(60, 40, 1));
    ChooseRow(RowOfEffect(3));
    const std::vector<std::string> good = CurrentLines();
    const rt::EffectParams before = rt::Form4.Params;
    struct Case {
      const char* name;
      std::vector<std::string> lines;  // empty: the file is not written
      QString message;                 // "" when none
      int effect;                      // the effect selected afterwards
      std::function<void()> check;
    };
    std::vector<std::string> abc = good;
    abc[6 * 4 + 2] = "abc";  // effect 4, slot 1
    abc[186] = std::to_string(RowOfEffect(4));
    std::vector<std::string> row99 = good;
    row99[186] = "99";
    row99[6 * 3 + 1] = "12";
    std::vector<std::string> missingBrush = good;
    missingBrush.insert(missingBrush.begin() + 188, dir_.filePath("no-such-brush.png").toStdString());
    const std::vector<std::string> truncated(good.begin(), good.begin() + 10);
    const int line10 = std::stoi(good[9]);
    const int truncatedEffect = line10 >= 0 && line10 < kListRowCount ? EffectOfRow(line10) : 3;
    const Case cases[] = {
        {"abc.qlp", abc, "", 4, [] { QCOMPARE(rt::Form4.Params[4][1], 0); }},
        {"truncated.qlp", truncated, "", truncatedEffect,
         [&] { QCOMPARE(rt::Form4.Params[1][3], line10); QCOMPARE(rt::Form4.Params[30][4], line10); }},
        {"missing.qlp", {}, "File not found", 3, [&] { QVERIFY(rt::Form4.Params == before); }},
        {"row99.qlp", row99, "", 3,
         [] {
           QCOMPARE(rt::Form4.Params[3][0], 12);
           const rt::TrackBar& bar = rt::Form4.TrackBar1;
           QCOMPARE(bar.Position(), std::clamp(12, bar.Min(), bar.Max()));
         }},
        {"brush.qlp", missingBrush, "no-such-brush.png", 3,
         [] { QVERIFY(rt::CustBrushForm.CustomBrushes.empty()); QVERIFY(!rt::Form4.UseCustomBrushes); }},
    };
    for (const Case& c : cases) {
      rt::Form4.Params = before;
      ChooseRow(RowOfEffect(3));
      const QString path = dir_.filePath(c.name);
      if (!c.lines.empty()) WriteLines(path, c.lines);
      s.dialogs.messages.clear();
      s.dialogs.file_answers.push_back(path);
      MenuItem("Loadparameters1")->trigger();
      if (c.message.isEmpty()) {
        QVERIFY2(s.dialogs.messages.isEmpty(), c.name);
      } else {
        QCOMPARE(s.dialogs.messages.size(), 1);
        QVERIFY2(s.dialogs.messages[0].contains(c.message), qPrintable(s.dialogs.messages[0]));
      }
      QVERIFY2(rt::Form4.EffectIndex == c.effect, c.name);
      c.check();
    }
    // A file far too large is refused by name; nothing changes.
    const QString huge = dir_.filePath("huge.qlp");
    {
      QFile f(huge);
      QVERIFY(f.open(QIODevice::WriteOnly));
      QVERIFY(f.resize(static_cast<qint64>(kMaxParameterFileBytes) + 1));
    }
    rt::Form4.Params = before;
    s.dialogs.messages.clear();
    s.dialogs.file_answers.push_back(huge);
    MenuItem("Loadparameters1")->trigger();
    QCOMPARE(s.dialogs.messages.size(), 1);
    QVERIFY2(s.dialogs.messages[0].contains("\"" + huge + "\""), qPrintable(s.dialogs.messages[0]));
    QVERIFY(rt::Form4.Params == before);
  }

  // The brush section: one brush replaces the list and asks nothing;
  // three ask the optimise question (No: the window closes, Yes: they are
  // optimised); a file without the section keeps the brushes but not
  // their use. A save then writes the three names (194 lines).
  void brushesOfAParameterFile() {
    Started s;
    OpenPicture(test::MakeTestPicture(60, 40, 1));
    ChooseRow(RowOfEffect(7));
    const std::vector<std::string> good = CurrentLines();
    const QString b1 = WriteBrush(dir_, "b1.png", 20), b2 = WriteBrush(dir_, "b2.png", 40),
                  b3 = WriteBrush(dir_, "b3.png", 60);
    const auto withBrushes = [&](const char* name, QStringList brushes) {
      std::vector<std::string> l = good;
      for (int i = 0; i < brushes.size(); ++i) l.insert(l.begin() + 188 + i, brushes[i].toStdString());
      WriteLines(dir_.filePath(name), l);
      return dir_.filePath(name);
    };

    s.dialogs.file_answers.push_back(withBrushes("one.qlp", {b1}));
    MenuItem("Loadparameters1")->trigger();
    QCOMPARE(rt::CustBrushForm.CustomBrushes.size(), size_t{1});
    QCOMPARE(rt::CustBrushForm.Memo1, std::vector<std::string>{b1.toStdString()});
    QVERIFY(rt::Form4.UseCustomBrushes);
    QVERIFY(s.dialogs.questions.isEmpty());
    QCOMPARE(rt::CustBrushForm.CustomBrushes[0].Width(), 512);

    s.dialogs.confirm_answers.push_back(false);
    s.dialogs.file_answers.push_back(withBrushes("three.qlp", {b1, b2, b3}));
    MenuItem("Loadparameters1")->trigger();
    QCOMPARE(s.dialogs.questions, QStringList{"                Optimize brushes?"});
    QCOMPARE(rt::CustBrushForm.CustomBrushes.size(), size_t{3});
    const Bitmap unturned = rt::CustBrushForm.CustomBrushes[1];
    QVERIFY(CustBrushForm->Timer1.Interval() == kCustomBrushCloseMs);
    QVERIFY(RunMainLoopUntil([] { return CustBrushForm->Timer1.Interval() == 0; }, 5000));

    s.dialogs.confirm_answers.push_back(true);
    s.dialogs.file_answers.push_back(dir_.filePath("three.qlp"));
    MenuItem("Loadparameters1")->trigger();
    QCOMPARE(s.dialogs.questions.size(), 2);
    QVERIFY(CustBrushForm->isVisible());
    QCOMPARE(CustBrushForm->Label1->text(), QString("3/3"));
    Shot(CustBrushForm, "custom_brush_window.png");
    QVERIFY(!BitmapsEqual(rt::CustBrushForm.CustomBrushes[1], unturned));
    QVERIFY(CountCoveredPixels(rt::CustBrushForm.CustomBrushes[1]) > 3 * CountCoveredPixels(unturned));
    QVERIFY(RunMainLoopUntil([] { return !CustBrushForm->isVisible(); }, 5000));

    s.dialogs.file_answers.push_back(dir_.filePath("saved.qlp"));
    MenuItem("Saveparameters1")->trigger();
    QCOMPARE(LineCount(ReadText(dir_.filePath("saved.qlp"))), 194);

    std::vector<std::string> none = good;
    none.erase(none.begin() + 187);
    WriteLines(dir_.filePath("none.qlp"), none);
    s.dialogs.file_answers.push_back(dir_.filePath("none.qlp"));
    MenuItem("Loadparameters1")->trigger();
    QCOMPARE(rt::CustBrushForm.CustomBrushes.size(), size_t{3});
    QVERIFY(!rt::Form4.UseCustomBrushes);
    QVERIFY2(s.dialogs.messages.isEmpty(), qPrintable(s.dialogs.messages.join("; ")));
  }

  // Ctrl held: the stored source and result come back, the source pane
  // showing the source and the drawing pane the result. Without Ctrl, or
  // with an empty source line, both pictures stay.
  void ctrlRestoresThePictures() {
    Started s;
    OpenPicture(test::MakeTestPicture(50, 30, 1));
    const Bitmap srcPicture = test::MakeTestPicture(40, 30, 7);
    Bitmap resPicture(40, 30);
    resPicture.Fill(static_cast<TColor>(0x2050C0));
    const QString src = WritePicture(dir_, "src.png", srcPicture);
    const QString res = WritePicture(dir_, "res.png", resPicture);
    std::vector<std::string> lines = CurrentLines();
    lines[189] = src.toStdString();
    lines[190] = res.toStdString();
    WriteLines(dir_.filePath("pictures.qlp"), lines);
    lines[189] = "";
    WriteLines(dir_.filePath("nosource.qlp"), lines);

    const Bitmap shown = rt::Form1.Image1;
    Form4->CtrlHeld = [] { return false; };
    s.dialogs.file_answers.push_back(dir_.filePath("pictures.qlp"));
    MenuItem("Loadparameters1")->trigger();
    QVERIFY(BitmapsEqual(rt::Form1.Image1, shown));
    Form4->CtrlHeld = [] { return true; };
    s.dialogs.file_answers.push_back(dir_.filePath("nosource.qlp"));
    MenuItem("Loadparameters1")->trigger();
    QVERIFY(BitmapsEqual(rt::Form1.Image1, shown));

    s.dialogs.file_answers.push_back(dir_.filePath("pictures.qlp"));
    MenuItem("Loadparameters1")->trigger();
    QVERIFY2(s.dialogs.messages.isEmpty(), qPrintable(s.dialogs.messages.join("; ")));
    QVERIFY(BitmapsEqual(rt::Form1.Image1, srcPicture));
    // The status line names the source now shown, with its size.
    QCOMPARE(Form1->Label1->text(), TForm1::StatusText("src.png", 40, 30, rt::Form1.ImageDPI));
    // The drawing comes back from the history, which may keep it as JPEG.
    QVERIFY2(MeanDifference(rt::Form1.Image2, resPicture) < 3, qPrintable(QString::number(MeanDifference(rt::Form1.Image2, resPicture))));
    Form4->CtrlHeld = nullptr;
  }

  // A parameter file as the first argument sets the values at start-up.
  void parameterFileOnTheCommandLine() {
    rt::ResetRuntimeState();
    std::vector<std::string> lines;
    {
      ParameterFileContent c;
      for (auto& e : c.Params) e = {1, 2, 3, 4, 5};
      c.Params[9] = {99, 98, 97, 96, 95};
      c.Row = 2;
      lines = ParameterFileLines(c);
    }
    WriteLines(dir_.filePath("start.qlp"), lines);
    {
      Started s({dir_.filePath("start.qlp")});
      QVERIFY(RunMainLoopUntil([] { return rt::Form4.Params[9][0] == 99; }, 5000));
      QCOMPARE(rt::Form4.Params[9][4], 95);
      QCOMPARE(rt::Form4.Params[0][2], 3);
      QVERIFY2(s.dialogs.messages.isEmpty(), qPrintable(s.dialogs.messages.join("; ")));
    }
    {
      Started s({dir_.filePath("absent.qlp")});
      QVERIFY(RunMainLoopUntil([&] { return !s.dialogs.messages.isEmpty(); }, 5000));
      QCOMPARE(s.dialogs.messages[0], QString("File not found"));
    }
  }

  // SVG: the first line for a 1200 x 800 source, the memo unchanged by an
  // export or a cancel, two exports alike, the save folder as start.
  void svgDocument() {
    Started s;
    OpenPicture(test::MakeTestPicture(40, 30, 1));
    rt::Form1.Image1 = Bitmap(1200, 800);
    rt::Form1.SVGMemo = {"<polygon points=\"1,2,3,4,5,6,7,8\" style=\"fill:rgb(1,2,3)\" fill-opacity=\"0.5\" />",
                         "<polygon points=\"9,9,9,9,9,9,9,9\" style=\"fill:rgb(4,5,6)\" fill-opacity=\"0.25\" />"};
    const std::vector<std::string> memo = rt::Form1.SVGMemo;
    rt::Form4.Image13.Visible = true;
    Form4->SyncFromState();
    QVERIFY(Form4->Image13->isVisible());
    Form1->Model.SaveFolder = dir_.path().toStdString();
    Form1->Model.SourceName = "photo.png";  // as the open dialog names it
    s.dialogs.file_answers = {dir_.filePath("a.svg"), dir_.filePath("b.svg")};
    QTest::mouseClick(Form4->Image13, Qt::LeftButton);
    QTest::mouseClick(Form4->Image13, Qt::LeftButton);
    QTest::mouseClick(Form4->Image13, Qt::LeftButton);  // cancelled
    const QString suggested = dir_.filePath("photo.svg");
    QCOMPARE(s.dialogs.save_suggestions, QStringList({suggested, suggested, suggested}));
    QCOMPARE(rt::Form1.SVGMemo, memo);
    const std::string a = ReadText(dir_.filePath("a.svg"));
    QCOMPARE(a, ReadText(dir_.filePath("b.svg")));
    QCOMPARE(a.substr(0, a.find("\r\n")),
             std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" height=\"800\" width=\"1200\">"));
    QCOMPARE(a, SvgDocumentText(memo, 1200, 800));
    QCOMPARE(LineCount(a), 4);
    QVERIFY(a.size() > 8 && a.compare(a.size() - 8, 8, "</svg>\r\n") == 0);
    QVERIFY(s.dialogs.messages.isEmpty());
    // A folder in the way: a message naming the file, the memo as it was.
    QVERIFY(QDir(dir_.path()).mkdir("taken.svg"));
    s.dialogs.file_answers = {dir_.filePath("taken.svg")};
    QTest::mouseClick(Form4->Image13, Qt::LeftButton);
    QCOMPARE(s.dialogs.messages.size(), 1);
    QVERIFY(s.dialogs.messages[0].contains(dir_.filePath("taken.svg")));
    QCOMPARE(rt::Form1.SVGMemo, memo);
  }

  // The real save dialog of the SVG button: it opens in the last save
  // folder offering the picture's name with ".svg", and a name typed
  // without the extension gets it, in that folder. Given the folder as the
  // file's name, it opened in the folder's parent offering the folder.
  void svgSaveDialogAsTheUserMeetsIt() {
    Started s;
    OpenPicture(test::MakeTestPicture(40, 30, 1), "garden.jpeg");
    Form1->Model.SourceName = "garden.jpeg";  // as the open dialog names it
    rt::Form1.SVGMemo = {"<polygon points=\"1,2,3,4,5,6,7,8\" style=\"fill:rgb(1,2,3)\" fill-opacity=\"0.5\" />"};
    rt::Form4.Image13.Visible = true;
    Form4->SyncFromState();
    QTemporaryDir top;
    const QString saves = top.filePath("saves");
    QVERIFY(QDir().mkdir(saves));
    Form1->Model.SaveFolder = saves.toStdString();
    SetDialogService(nullptr);
    const struct {
      const char* typed;  // "" accepts the offered name
      const char* written;
    } cases[] = {
        {"", "garden.svg"},
        {"sketch", "sketch.svg"},
        {"final.svg", "final.svg"},
    };
    for (const auto& c : cases) {
      FileDialogSeen seen;
      AnswerNextFileDialog(QString::fromLatin1(c.typed), &seen);
      QTest::mouseClick(Form4->Image13, Qt::LeftButton);
      QVERIFY2(seen.shown && seen.saving, c.written);
      QCOMPARE(seen.folder, QDir(saves).absolutePath());
      QCOMPARE(seen.typed, QString("garden.svg"));
      QVERIFY2(QFileInfo(QDir(saves).filePath(c.written)).isFile(), c.written);
    }
    QCOMPARE(QDir(saves).entryList(QDir::Files | QDir::NoDotAndDotDot),
             QStringList({"final.svg", "garden.svg", "sketch.svg"}));
    QCOMPARE(QDir(top.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"saves"}));
    QCOMPARE(Form1->Model.SaveFolder, saves.toStdString());
  }

  // A real painting-4 drawing exported: one polygon per recorded stroke, and
  // the SVG drawn back to pixels has the painting's layout.
  void svgOfAPainting() {
    Started s;
    Bitmap photo = test::MakeTestPicture(160, 120, 5);
    OpenPicture(photo);
    ChooseRow(RowOfEffect(7));
    Draw();
    QVERIFY(!rt::RecordedStrokes.empty());
    QVERIFY(rt::Form4.Image13.Visible && rt::Form4.Image12.Visible);
    rt::host().ShowParametersWindow();
    Form4->SyncFromState();
    QVERIFY(Form4->Image13->isVisible());
    QVERIFY(Form4->Image12->isVisible());
    Shot(Form4, "parameters_painting4.png");
    s.dialogs.file_answers = {dir_.filePath("painting.svg")};
    QTest::mouseClick(Form4->Image13, Qt::LeftButton);
    const std::string svg = ReadText(dir_.filePath("painting.svg"));
    int polygons = 0;
    for (size_t i = svg.find("<polygon"); i != std::string::npos; i = svg.find("<polygon", i + 1)) ++polygons;
    QCOMPARE(polygons, static_cast<int>(rt::RecordedStrokes.size()));

    QSvgRenderer renderer(QByteArray::fromStdString(svg));
    QVERIFY(renderer.isValid());
    QCOMPARE(renderer.defaultSize(), QSize(160, 120));
    QImage drawn(160, 120, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    {
      QPainter p(&drawn);
      renderer.render(&p);
    }
    if (!qEnvironmentVariableIsEmpty("QUILL_SVG_PNG")) {
      drawn.save(qEnvironmentVariable("QUILL_SVG_PNG"));
      ImageFromBitmap(rt::Form1.Image2).save(qEnvironmentVariable("QUILL_SVG_PNG") + ".painting.png");
    }
    // Compared with the painting: much closer than the painting is to its
    // own mirror image, channel by channel.
    const Bitmap& painting = rt::Form1.Image2;
    double same = 0, mirrored = 0;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x) {
        const QRgb c = drawn.pixel(x, y);
        const TColor p = painting.Pixel(x, y), m = painting.Pixel(159 - x, 119 - y);
        same += std::abs(qRed(c) - GetRValue(p)) + std::abs(qGreen(c) - GetGValue(p)) + std::abs(qBlue(c) - GetBValue(p));
        mirrored += std::abs(GetRValue(m) - GetRValue(p)) + std::abs(GetGValue(m) - GetGValue(p)) +
                    std::abs(GetBValue(m) - GetBValue(p));
      }
    QVERIFY2(same * 3 < mirrored, qPrintable(QString("%1 against %2").arg(same).arg(mirrored)));
  }

  // The HD dialog's slider and labels: the 20000-pixel cap.
  void hdCap_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("moveTo");
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::newRow("capped by the width") << 3000 << 2000 << 700 << "666%" << "19980" << "13320";
    QTest::newRow("the start value") << 1500 << 1000 << 200 << "200%" << "3000" << "2000";
    QTest::newRow("capped by the height") << 1000 << 4000 << 900 << "500%" << "5000" << "20000";
    QTest::newRow("wider than the cap") << 25000 << 10 << 300 << "100%" << "25000" << "10";
  }
  void hdCap() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, moveTo);
    QFETCH(QString, scale);
    QFETCH(QString, width);
    QFETCH(QString, height);
    rt::ResetRuntimeState();
    rt::Form1.Image1 = Bitmap(w, h);
    TForm17 d;
    d.show();
    d.TrackBar1->setValue(moveTo);
    QCOMPARE(d.Label1->text(), scale);
    QCOMPARE(d.Label2->text(), width);
    QCOMPARE(d.Label3->text(), height);
    QCOMPARE(d.TrackBar1->value(), scale.chopped(1).toInt());
    // The arrows move it by one, within the cap.
    QTest::keyClick(&d, Qt::Key_Left);
    QCOMPARE(d.TrackBar1->value(), std::max(100, scale.chopped(1).toInt() - 1));
    QTest::keyClick(d.Button1, Qt::Key_Right);
    QCOMPARE(d.TrackBar1->value(), scale.chopped(1).toInt() == 100 && w > 20000 ? 100 : scale.chopped(1).toInt());
    d.hide();
    rt::ResetRuntimeState();
  }

  // HD through its button: Esc while waiting leaves the drawing; OK at
  // 300 % renders, names the HD drawing and pushes it; a cancel during the
  // rendering keeps what was drawn and still pushes it.
  void hdThroughTheButton() {
    Started s;
    OpenPicture(test::MakeTestPicture(100, 80, 4), "garden.png");
    Form1->Model.SourceName = "garden.png";
    ChooseRow(RowOfEffect(7));
    Draw();
    rt::host().ShowParametersWindow();
    Form4->SyncFromState();
    QVERIFY(Form4->Image12->isVisible());
    const Bitmap painting = rt::Form1.Image2;
    int pos = Form1->History.HistoryPos;

    WhenShown(Form17, [] { QTest::keyClick(Form17, Qt::Key_Escape); });
    QTest::mouseClick(Form4->Image12, Qt::LeftButton);
    QVERIFY(!Form17->isVisible());
    QVERIFY(BitmapsEqual(rt::Form1.Image2, painting));
    QCOMPARE(Form1->History.HistoryPos, pos);
    RunMainLoopFor(20);  // the idle clears the stop request

    WhenShown(Form17, [] {
      QVERIFY(Form4->windowOpacity() < 0.05);  // almost transparent meanwhile
      Form17->TrackBar1->setValue(300);
      Shot(Form17, "hd_dialog.png");
      QTest::mouseClick(Form17->Button1, Qt::LeftButton);
    });
    QTest::mouseClick(Form4->Image12, Qt::LeftButton);
    QCOMPARE(rt::Form1.Image2.Width(), 300);
    QCOMPARE(rt::Form1.Image2.Height(), 240);
    QCOMPARE(Form1->Label1->text(), QString("garden.png_HD - 300x240"));
    QCOMPARE(Form1->History.HistoryPos, pos + 1);
    QVERIFY(Form4->windowOpacity() > 0.99);
    Bitmap full = rt::Form1.Image2;

    RunMainLoopFor(20);
    pos = Form1->History.HistoryPos;
    WhenShown(Form17, [] {
      QTimer::singleShot(0, [] { QTest::mouseClick(Form17->Button2, Qt::LeftButton); });
      QTest::mouseClick(Form17->Button1, Qt::LeftButton);
    });
    QTest::mouseClick(Form4->Image12, Qt::LeftButton);
    QVERIFY(!BitmapsEqual(rt::Form1.Image2, full));  // cut short
    QCOMPARE(Form1->History.HistoryPos, pos + 1);
    QVERIFY(!rt::Form1.Busy);
    QCOMPARE(Form1->Label1->text(), QString("garden.png_HD - %1x%2").arg(rt::Form1.DrawingWidth).arg(rt::Form1.DrawingHeight));
  }

  // A quarter turn from the Edit menu, either way and on any shape: the
  // strokes recorded on the unturned source are forgotten and the HD and
  // SVG buttons go (they replayed the unturned strokes across the turned
  // picture, the square one too); the live preview starts again around the
  // middle of the turned source and is drawn anew.
  void aQuarterTurnForgetsTheStrokes_data() {
    QTest::addColumn<bool>("right");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("corner");  // the preview's corner after the turn
    QTest::newRow("right, landscape") << true << QSize(260, 120) << QPoint(0, 30);
    QTest::newRow("left, landscape") << false << QSize(260, 120) << QPoint(0, 30);
    QTest::newRow("right, square") << true << QSize(120, 120) << QPoint(0, 0);
    QTest::newRow("left, portrait") << false << QSize(110, 240) << QPoint(20, 0);
  }
  void aQuarterTurnForgetsTheStrokes() {
    QFETCH(bool, right);
    QFETCH(QSize, size);
    QFETCH(QPoint, corner);
    Started s;
    OpenPicture(test::MakeTestPicture(size.width(), size.height(), 6));
    ChooseRow(RowOfEffect(7));
    Draw();
    rt::host().ShowParametersWindow();
    Form4->SyncFromState();
    QVERIFY(!rt::RecordedStrokes.empty() && !rt::Form1.SVGMemo.empty());
    QVERIFY(Form4->Image12->isVisible() && Form4->Image13->isVisible());
    RunMainLoopFor(600);  // the preview the drawing set off
    const int runs = Form4->Preview.RunCount;
    (right ? Form1->RotRight1 : Form1->RotLeft1)->trigger();
    QCOMPARE(QSize(rt::Form1.Image1.Width(), rt::Form1.Image1.Height()), size.transposed());
    QVERIFY(rt::RecordedStrokes.empty());
    QVERIFY(rt::Form1.SVGMemo.empty());
    QVERIFY(!Form4->Image12->isVisible());
    QVERIFY(!Form4->Image13->isVisible());
    QCOMPARE(QPoint(rt::Form4.PreviewLeft, rt::Form4.PreviewTop), corner);
    QVERIFY(RunMainLoopUntil([&] { return Form4->Preview.RunCount > runs; }, 5000));
    // HD with nothing recorded changes nothing.
    const Bitmap turned = rt::Form1.Image2;
    rt::Form4.Image12.Visible = true;
    Form4->SyncFromState();
    WhenShown(Form17, [] { QTest::mouseClick(Form17->Button1, Qt::LeftButton); });
    QTest::mouseClick(Form4->Image12, Qt::LeftButton);
    QVERIFY(BitmapsEqual(rt::Form1.Image2, turned));
  }

  // The user-brush buttons: shown for their effects; painting 4's load
  // through the custom-brush window, painting 11's atlas, painting 10's
  // stamp and the single brush of paintings 7 and 8, each with its reset.
  void userBrushButtons() {
    Started s;
    OpenPicture(test::MakeTestPicture(60, 40, 1));
    struct Shown {
      int effect;
      bool brushes, single;
    };
    for (const Shown& c : {Shown{7, true, false}, Shown{15, false, true}, Shown{20, false, true},
                           Shown{28, true, false}, Shown{30, true, false}, Shown{3, false, false}}) {
      ChooseRow(RowOfEffect(c.effect));
      QCOMPARE(Form4->Button6->isVisible(), c.brushes);
      QCOMPARE(Form4->Button7->isVisible(), c.brushes);
      QCOMPARE(Form4->spSkinButton1->isVisible(), c.single);
      QCOMPARE(Form4->spSkinButton2->isVisible(), c.single);
    }

    // Painting 4: one brush, the singular question, No; the window closes.
    ChooseRow(RowOfEffect(7));
    const QString b1 = WriteBrush(dir_, "p4.png", 30);
    s.dialogs.file_answers.push_back(b1);
    s.dialogs.confirm_answers.push_back(false);
    QTest::mouseClick(Form4->Button6, Qt::LeftButton);
    QCOMPARE(s.dialogs.questions, QStringList{"                  Optimize brush?"});
    QVERIFY(!CustBrushForm->isVisible());
    QVERIFY(rt::Form4.UseCustomBrushes);
    QCOMPARE(rt::CustBrushForm.Memo1, std::vector<std::string>{b1.toStdString()});
    QCOMPARE(Form1->Model.CustomBrushFolder, dir_.path().toStdString());
    // Cancelling the file dialog closes the window and asks nothing.
    QTest::mouseClick(Form4->Button6, Qt::LeftButton);
    QCOMPARE(s.dialogs.questions.size(), 1);
    QVERIFY(!rt::Form4.UseCustomBrushes);
    QVERIFY(!CustBrushForm->isVisible());
    QTest::mouseClick(Form4->Button7, Qt::LeftButton);

    // Painting 11: eight files, the atlas two rows high; reset.
    ChooseRow(RowOfEffect(30));
    QStringList eight;
    for (int i = 0; i < 8; ++i) eight << b1;
    s.dialogs.file_answers.push_back(eight.join('\n'));
    QTest::mouseClick(Form4->Button6, Qt::LeftButton);
    QVERIFY(rt::Form4.UseCustomBrushAtlas);
    QCOMPARE(rt::Form4.CustomBrushAtlasCount, 8);
    QCOMPARE(rt::Repository.Painting11Custom_brushes.Height(), 512);
    QTest::mouseClick(Form4->Button7, Qt::LeftButton);
    QVERIFY(!rt::Form4.UseCustomBrushAtlas);
    QCOMPARE(rt::Form4.CustomBrushAtlasCount, 8);  // kept, not used

    // Painting 10 through the Enter key: the stamp replaced; reset.
    ChooseRow(RowOfEffect(28));
    s.dialogs.file_answers.push_back(b1);
    QTest::keyClick(Form4, Qt::Key_Return);
    QCOMPARE(rt::Repository.PaintBrush3D.Width(), 200);
    QTest::mouseClick(Form4->Button7, Qt::LeftButton);
    QVERIFY(BitmapsEqual(rt::Repository.PaintBrush3D, rt::Repository.StandardPaintBrush3D));

    // Painting 7: a 100 x 50 picture gives the 142 x 142 brush; reset.
    ChooseRow(RowOfEffect(15));
    Bitmap small(100, 50);
    small.Fill(static_cast<TColor>(0x336699));
    s.dialogs.file_answers.push_back(WritePicture(dir_, "single.bmp", small));
    QTest::mouseClick(Form4->spSkinButton1, Qt::LeftButton);
    QVERIFY(Form4->isVisible());
    QVERIFY(rt::Form4.CheckBox5.Checked);
    QCOMPARE(rt::Repository.CustomBrush.Width(), 142);
    QCOMPARE(rt::Repository.CustomBrush.Pixel(21, 46), static_cast<TColor>(0x336699));
    QCOMPARE(rt::Repository.CustomBrush.Pixel(20, 46), clWhite);
    QTest::mouseClick(Form4->spSkinButton2, Qt::LeftButton);
    QVERIFY(!rt::Form4.CheckBox5.Checked);
    // A brush over the pixel budget (the picture fits, its square does
    // not): the out-of-memory message, nothing changed.
    const Bitmap brush = rt::Repository.CustomBrush;
    const int64_t budget = PixelBudget();
    s.dialogs.file_answers.push_back(WritePicture(dir_, "large.bmp", Bitmap(300, 300)));
    SetPixelBudget(100000);
    QTest::mouseClick(Form4->spSkinButton1, Qt::LeftButton);
    SetPixelBudget(budget);
    QCOMPARE(s.dialogs.messages.size(), 1);
    QVERIFY2(s.dialogs.messages[0].contains(kNotEnoughMemoryMsg), qPrintable(s.dialogs.messages[0]));
    QVERIFY(BitmapsEqual(rt::Repository.CustomBrush, brush));
    QVERIFY(!rt::Form4.CheckBox5.Checked);
  }
};

QTEST_MAIN(ParameterCommandsTest)
#include "parameter_commands_test.moc"
