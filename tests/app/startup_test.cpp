// Start-up: the windows in their order under their names, the three
// messages of a window that fails to create, the main window's start
// values, the first idle and every idle, the status bar's two faces.
#include <QAction>
#include <QApplication>
#include <QStyle>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QTimer>
#include <QtTest>
#include <stdexcept>

#include "app/eventloop/dialogs.h"
#include "app/eventloop/guard.h"
#include "app/eventloop/idle_hook.h"
#include "app/localisation/repository.h"
#include "app/main/main_window.h"
#include "app/main/picture_pane.h"
#include "app/main/startup_services.h"
#include "app/main/styles.h"
#include "app/parameters/parameters_window.h"
#include "app/program_main.h"
#include "app/tools/batch_window.h"
#include "imaging/builtin_pictures.h"
#include "started_program.h"
#include "imaging/codecs.h"
#include "imaging/progress.h"
#include "imaging/colour.h"
#include "imaging/runtime.h"

using namespace quill;
using namespace quill::app;

namespace {

// The registry must report exactly these names in exactly this order, so a window added to the
// program needs its entry here at the place where it is created. Each name occurs once, which lets
// the failing-window test take one out with removeOne. The splash window is not listed, since it
// is gone when start-up ends.
const QStringList kCreationOrder{"Form1",  "Form12", "Form13", "Form10", "Form11",        "Form9",  "Form8",
                                 "Form2",  "Form3",  "Form4",  "Form5",  "Form6",         "Form7",  "Form17",
                                 "CustBrushForm", "Form14", "Form15", "Form16", "LoaderForm", "Repository"};

// Works only from the adjust callback of Started, which runs after both lists are filled and
// before Start uses them. A name that matches no maker changes nothing and gives no error.
void ReplaceFactory(Program& p, const QString& name, std::function<QWidget*()> create) {
  // Walks pointers to the two lists so that the program's own makers are changed; a list of the
  // vectors themselves would hold copies.
  for (auto* list : {&p.firstWindows, &p.lastWindows})
    for (WindowMaker& s : *list)
      if (s.name == name) s.create = create;
}

}  // namespace

// Slots that need the whole program build their own Started, so windows and runtime state begin
// afresh in each. Until a slot runs the main loop, the program stays as Start left it, with
// StartupPending set and the main window hidden. Slots that touch the runtime state without a
// Started reset it themselves.
class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  void windowsAreCreatedInOrderUnderTheirNames() {
    Started s;
    QCOMPARE(s.program->Registry().Names(), kCreationOrder);
    // The comparison above leaves the slot when a name is missing, so each Find here has a window
    // to return.
    for (const QString& name : kCreationOrder) QCOMPARE(s.program->Registry().Find(name)->objectName(), name);
    QVERIFY(Form1 && Form4 && Form2 && Form7 && Form14 && Repository && LoaderForm && CustBrushForm);
    QVERIFY(s.dialogs.messages.isEmpty());
    QVERIFY(!SplashForm);  // freed when start-up ends
    // The style of start-up itself; the first idle replaces it with the stored one or that of a
    // first start.
    QCOMPARE(ActiveStyleName(), QString("Charcoal Dark Slate"));
    QVERIFY(!Form1->isVisible());  // shown by the first idle
  }

  // "thrown" picks the exception the replaced factory raises, and "messages" is the complete
  // sequence of boxes expected, not a part of it. The rows fail the first window, one in the
  // middle and the last two.
  void failingWindowIsReportedAndStartupGoesOn_data() {
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QString>("thrown");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("drawing parameters, std error")
        << "Form4" << "runtime"
        << QStringList{"Error creating Form4", "Exception class name = std::runtime_error",
                       "Exception message = no room for the effect list"};
    QTest::newRow("the main window itself, out of memory")
        << "Form1" << "memory"
        << QStringList{"Error creating Form1", "Exception class name = quill::OutOfMemoryError",
                       QString("Exception message = ") + kNotEnoughMemoryMsg};
    QTest::newRow("repository, last of all")
        << "Repository" << "runtime"
        << QStringList{"Error creating Repository", "Exception class name = std::runtime_error",
                       "Exception message = no room for the effect list"};
    // An int has neither a type name nor a text the handler could read, so the class line has
    // fixed words and the message line ends after "= ", with its blank.
    QTest::newRow("busy indicator, not a standard exception")
        << "LoaderForm" << "other"
        << QStringList{"Error creating LoaderForm", "Exception class name = unknown exception",
                       "Exception message = "};
  }

  // Replaces one factory by one that throws, then checks that exactly three messages came, that
  // the name is absent from the registry and that all other windows were still created in their
  // order.
  void failingWindowIsReportedAndStartupGoesOn() {
    QFETCH(QString, failing);
    QFETCH(QString, thrown);
    QFETCH(QStringList, messages);
    Started s({}, [&](Program& p) {
      // The return type is spelled out because the body only throws: deduced, it would be void,
      // which does not fit a maker that returns a QWidget*.
      ReplaceFactory(p, failing, [thrown]() -> QWidget* {
        if (thrown == "runtime") throw std::runtime_error("no room for the effect list");
        if (thrown == "memory") throw OutOfMemoryError();
        throw 42;
      });
    });
    QCOMPARE(s.dialogs.messages, messages);
    QStringList expected = kCreationOrder;
    expected.removeOne(failing);
    QCOMPARE(s.program->Registry().Names(), expected);
    QVERIFY(!s.program->Registry().Find(failing));
    if (failing == "Form1") QCOMPARE(s.program->Run(), 1);  // nothing could close the loop
  }

  // Reads the state just after Start, with no main loop run, so values the first idle changes are
  // still the early ones: the language is "void" and the title has no "64bit - " in front.
  void formCreateStartValues() {
    Started s;
    const MainWindowModel& m = Form1->Model;
    const rt::TForm1State& f = rt::Form1;
    QVERIFY(m.StartupPending);
    QVERIFY(!m.ManualBrushStrokeActive && !f.ManualBrushMode);
    QVERIFY(!f.SuppressProgress && !m.StopCursorDragging);
    QCOMPARE(QString::fromStdString(m.LanguageName), QString("void"));
    QCOMPARE(f.ImageDPI, 300);
    QVERIFY(m.DrawingUnprocessed && f.EraseBackground);
    QVERIFY(!f.TaskbarProgressAvailable);
    // The start values 116, 149, 69 are replaced by the start picture's
    // mean colour when the history takes the first source.
    const int64_t r = f.AverageRed, g = f.AverageGreen, b = f.AverageBlue;
    // This overwrites the averages in the runtime state that f refers to, so r, g and b had to be
    // copied first. Otherwise each value would be compared with itself.
    ComputeAverageColour(f.Image1);
    QCOMPARE(r, f.AverageRed);
    QCOMPARE(g, f.AverageGreen);
    QCOMPARE(b, f.AverageBlue);
    // FormCreate pushes the source and then the drawing, and the position after both is 2. These
    // two snapshots are the starting point and not a user's step, so Undo must still be disabled
    // further down.
    QCOMPARE(Form1->History.HistoryPos, 2);
    QVERIFY(!m.ShowParamsOnNextIdle);
    QVERIFY(m.ImageFolder.empty() && m.CustomBrushFolder.empty() && m.SaveFolder.empty());
    QCOMPARE(QString::fromStdString(m.SourceName), QString("Quillography image"));
    QVERIFY(m.SourcePath.empty() && m.LastSavedFile.empty() && m.DrawingEffectName.empty());
    // The rotations keep no shortcut: a plain letter would turn the pictures.
    QVERIFY(Form1->RotLeft1->shortcut().isEmpty() && Form1->RotRight1->shortcut().isEmpty());
    QVERIFY(!m.ZoomKeyHeld && !m.CropMode && !m.CropSelecting);
    QCOMPARE(Form1->PaintBox1Pen.style(), Qt::DotLine);
    QCOMPARE(Form1->PaintBox2Pen.color(), QColor(Qt::black));
    QCOMPARE(m.SplitOffset, 0);
    QCOMPARE(m.SavedZoom, 100);
    QVERIFY(m.ShowDrawingHint);
    QCOMPARE(m.ZoomDirection, -1);
    QCOMPARE(m.ZoomStep, 1);
    QCOMPARE(Form1->Image1->cursor().shape(), Qt::OpenHandCursor);
    // The panes hold the start picture; the sizes follow it.
    QVERIFY(!f.Image1.Empty() && !f.Image2.Empty());
    QCOMPARE(m.SourceWidth, f.Image1.Width());
    QCOMPARE(m.SourceHeight, f.Image1.Height());
    QCOMPARE(f.DrawingWidth, f.Image2.Width());
    QCOMPARE(f.DrawingHeight, f.Image2.Height());
    QVERIFY(!f.Busy && !m.FullScreenShown && !m.ParamsInFileName);
    // The stroke-direction table is filled.
    QCOMPARE(rt::SobelAngle(0, 17), 3.14159);
    // The entry must equal the cut-off constant: half pi in full, 1.570796, is about 6 parts in
    // 100000 larger, more than QCOMPARE lets pass for floating-point values.
    QCOMPARE(rt::SobelAngle(-4, 0), 1.5707);
    QCOMPARE(m.SourceHistoryTop, -1);
    QCOMPARE(m.DrawingHistoryTop, -1);
    QVERIFY(std::all_of(m.HistoryKinds.begin(), m.HistoryKinds.end(), [](int k) { return k == 0; }));
    QVERIFY(!Form1->Cancel1->isEnabled() && !Form1->Retablir1->isEnabled());
    // The cancel bar is hidden, the normal one shown.
    QVERIFY(!f.ActionMainMenuBar2.Visible && Form1->ActionMainMenuBar2->isHidden());
    QVERIFY(!Form1->ActionMainMenuBar1->isHidden());
    QCOMPARE(Form1->windowTitle(), QString("Quillography 2.40 - beta 1.2"));
  }

  // The checks for empty pictures have to come before the calls of Builtin, because those calls
  // deliver the same pictures painted.
  void builtinPicturesArePaintedOnFirstNeed() {
    Started s;
    // Creating the windows paints none of the main window's pictures ...
    QVERIFY(rt::Form1.Image3.Empty() && rt::Form1.Image4.Empty() && rt::Form1.PencilImage.Empty());
    // ... and each comes when first needed, in the format FormCreate would
    // give it. The repository's pictures keep their own sizes (the vintage
    // photo reads the old paper's size from the picture).
    const Bitmap& paper = Builtin(rt::Repository.Image1);
    QCOMPARE(QSize(paper.Width(), paper.Height()), QSize(1452, 1032));
    const Bitmap& ink = Builtin(rt::Repository.Form1ImageList1);
    QCOMPARE(QSize(ink.Width(), ink.Height()), QSize(300, 600));
    QCOMPARE(Builtin(rt::Repository.Default_Brushes).Width(), 2048);
    const Bitmap& tile = Builtin(rt::Form1.Image4);
    QCOMPARE(tile.Format(), PixelFormat::pf24bit);
    QCOMPARE(QSize(tile.Width(), tile.Height()), QSize(256, 256));
    QCOMPARE(Builtin(rt::Form1.Image3).Format(), PixelFormat::pf24bit);
    QCOMPARE(Builtin(rt::Form1.PencilImage).Format(), PixelFormat::pf24bit);
  }

  void pictureOnTheCommandLine() {
    Started s;
    const QString dir = QDir::tempPath() + "/quill_startup_test";
    // mkpath also succeeds when the folder exists, and both files are written anew, so remains of
    // an earlier run do no harm.
    QDir().mkpath(dir);
    // A picture file opens as source and drawing.
    const QString good = dir + "/small.bmp";
    // Width and height differ, so a picture with its sides swapped would not pass the checks
    // below.
    Bitmap bmp(40, 30);
    bmp.Fill(clRed);
    std::string error;
    QVERIFY(WritePictureFile(good.toStdString(), bmp, &error));
    QVERIFY(OpenPictureFile(*Form1, good));
    QCOMPARE(rt::Form1.Image1.Width(), 40);
    QCOMPARE(rt::Form1.Image2.Height(), 30);
    QCOMPARE(Form1->Label1->text(), QFileInfo(good).absoluteFilePath() + " - 40x30 - 300 dpi");
    // A text file named .png gives a message and changes nothing.
    const QString bad = dir + "/not_a_picture.png";
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("this is not a picture");
    f.close();
    QVERIFY(!OpenPictureFile(*Form1, bad));
    // Counts the messages of both openings: the one is for the text file, so the valid picture
    // must have raised none.
    QCOMPARE(s.dialogs.messages.size(), 1);
    QCOMPARE(rt::Form1.Image1.Width(), 40);
    QCOMPARE(Form1->Label1->text(), QFileInfo(good).absoluteFilePath() + " - 40x30 - 300 dpi");
    QDir(dir).removeRecursively();
  }

  void historyGetsSourceThenDrawing() {
    QList<int> kinds;
    rt::ResetRuntimeState();
    ScriptedDialogs dialogs;
    // The history push is the history commands' to fill: here it records.
    TForm1 form({});
    QVERIFY(form.Model.StartupPending);
    // Has to be set before FormCreate, which makes the pushes. Kind 1 stands for the source and
    // kind 2 for the drawing, and the order of the list is the order of the calls.
    form.SaveToHistory = [&](int k) { kinds << k; };
    form.FormCreate();
    QCOMPARE(kinds, (QList<int>{1, 2}));
    rt::ResetRuntimeState();
  }

  void firstIdleFinishesStartup() {
    Started s;
    rt::host();  // the Qt host is installed
    // The hook appends instead of assigning, so the "English!" expected below proves three things
    // at once: the name had already changed from "void", the hook ran, and it ran only once.
    Form1->Services.ApplyStoredLanguage = [](TForm1& f) { f.Model.LanguageName += "!"; };
    RunMainLoopFor(50);
    QVERIFY(!Form1->Model.StartupPending);
    QCOMPARE(Form1->windowTitle(), QString("64bit - Quillography 2.40 - beta 1.2"));
    QVERIFY(Form1->isVisible());
    QCOMPARE(Form1->windowOpacity(), 1.0);
    QCOMPARE(ActiveStyleName(), QString("Obsidian"));  // the style of a first start
    QCOMPARE(QString::fromStdString(Form1->Model.LanguageName), QString("English!"));
    QVERIFY(Form1->acceptDrops());
    RunMainLoopFor(30);  // later idles do not add the prefix again
    QCOMPARE(Form1->windowTitle(), QString("64bit - Quillography 2.40 - beta 1.2"));
  }

  // The replaced loader hands its rectangle back through the reference parameters. 900 x 640 lies
  // above the minimum of 770 x 110 that a normal start imposes, so the size must arrive unchanged.
  void firstIdleUsesTheSettingsRectangle() {
    Started s;
    Form1->Services.LoadIniFile = [](TForm1&, int& l, int& t, int& w, int& h) {
      l = 40, t = 30, w = 900, h = 640;
    };
    RunMainLoopFor(50);
    QCOMPARE(Form1->size(), QSize(900, 640));
  }

  void storedWidthMinusOneMaximisesLater() {
    Started s;
    // Only the width carries the request to maximise; the other three values stay as they were
    // passed in.
    Form1->Services.LoadIniFile = [](TForm1&, int&, int&, int& w, int&) { w = -1; };
    // QFAIL returns from this lambda only. The slot runs on, but the test is recorded as failed.
    Form1->Services.LoadImageatStartup = [](TForm1&, const QString&) { QFAIL("no argument was given"); };
    // Looked at just after the first idle, however slow the machine: not
    // shown before the 350 ms timer.
    RunMainLoopUntil([] { return !Form1->Model.StartupPending; }, 3000);
    if (!Form1->MaxForm1Timer.Enabled()) QVERIFY(Form1->isVisible());  // the timer has fired already
    else QVERIFY(!Form1->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(Form1->isVisible(), 3000);
    QVERIFY(!Form1->MaxForm1Timer.Enabled());
    QVERIFY(Form1->windowState() & Qt::WindowMaximized);
  }

  // The loader can still be replaced after Start because the argument is merely kept there and
  // handed over in the first idle. No picture.png needs to exist.
  void firstArgumentGoesToTheStartupLoader() {
    Started s({"picture.png"});
    QString seen;
    Form1->Services.LoadImageatStartup = [&](TForm1&, const QString& a) { seen = a; };
    RunMainLoopFor(50);
    QCOMPARE(seen, QString("picture.png"));
  }

  void silentStart() {
    Started s({"-silent"});
    // Known from the first argument alone, before any idle; the idle then acts on it by minimising
    // the window.
    QVERIFY(IsSilentStart(Form1->Model));
    RunMainLoopFor(50);
    QVERIFY(Form1->windowState() & Qt::WindowMinimized);
    QVERIFY(Form1->minimumWidth() < 770);  // no minimum size imposed
    // From here Form1 is the window of this second program, although the first one lives until the
    // slot ends.
    Started normal;
    RunMainLoopFor(50);
    QCOMPARE(Form1->minimumSize(), QSize(770, 110));
    // Only the exact argument counts.
    QVERIFY(!IsSilentStart(MainWindowModel{}));
    // A model without an argument is not silent, and the comparison is case-sensitive, so
    // "-Silent" does not count.
    MainWindowModel m;
    m.FirstArgument = "-Silent";
    QVERIFY(!IsSilentStart(m));
  }

  // Idle events belong to the main loop's level, not to processEvents called within a handler. An
  // operation that pumps messages must therefore keep its flags until it returns to the loop, and
  // the next idle then clears them.
  void everyIdleEndsTheOperationFlags() {
    Started s;
    RunMainLoopFor(30);
    bool stillBusyWhilePumping = false;
    QEventLoop loop;
    // The flags are set inside a handler, as a running operation would have them. Set before the
    // loop, they could be cleared by an idle before the pumping was tried.
    QTimer::singleShot(0, &loop, [&] {
      rt::Form1.Busy = true;
      rt::Form1.SuppressProgress = true;
      rt::Form2.StopRequested = true;
      rt::Form4.PreviewBusyEffect = 12;
      for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
      stillBusyWhilePumping = rt::Form1.Busy && rt::Form2.StopRequested && rt::Form4.PreviewBusyEffect == 12;
    });
    QTimer::singleShot(60, &loop, &QEventLoop::quit);
    loop.exec();
    QVERIFY(stillBusyWhilePumping);
    QVERIFY(!rt::Form1.Busy);
    QVERIFY(!rt::Form1.SuppressProgress);
    QVERIFY(!rt::Form2.StopRequested);
    QCOMPARE(rt::Form4.PreviewBusyEffect, 0);
  }

  // The first four columns are the situation, the last three the result. Clearing the flags
  // depends on visibility alone. The parameters window needs all four: main window visible and in
  // front, no batch window, a request pending. A request that could not be met stays pending, as
  // in the second to fourth rows.
  void idleHousekeepingTable_data() {
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("inFront");
    QTest::addColumn<bool>("batchShown");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<bool>("flagsCleared");
    QTest::addColumn<bool>("paramsShown");
    QTest::addColumn<bool>("pendingAfter");
    QTest::newRow("finished rendering, main window in front") << true << true << false << true << true << true << false;
    QTest::newRow("another program in front keeps the request") << true << false << false << true << true << false << true;
    QTest::newRow("never while the batch window shows") << true << true << true << true << true << false << true;
    QTest::newRow("hidden main window does nothing") << false << true << false << true << false << false << true;
    QTest::newRow("no request, nothing shown") << true << true << false << false << true << false << false;
  }

  void idleHousekeepingTable() {
    QFETCH(bool, visible);
    QFETCH(bool, inFront);
    QFETCH(bool, batchShown);
    QFETCH(bool, pending);
    QFETCH(bool, flagsCleared);
    QFETCH(bool, paramsShown);
    QFETCH(bool, pendingAfter);
    rt::ResetRuntimeState();
    rt::Form1.Busy = true;
    rt::Form2.StopRequested = true;
    MainWindowModel m;
    m.ShowParamsOnNextIdle = pending;
    bool shown = false, released = false;
    // The three questions come first, then the two actions: showing the parameters window and
    // releasing the mask. They only record that they were called, so no window is needed.
    IdleSurroundings s{[&] { return visible; }, [&] { return inFront; }, [&] { return batchShown; },
                       [&] { shown = true; }, [&] { released = true; }};
    IdleHousekeeping(m, s);
    QCOMPARE(!rt::Form1.Busy && !rt::Form2.StopRequested, flagsCleared);
    // Manual brush mode is off after the reset, so the release goes together with the clearing of
    // the flags.
    QCOMPARE(released, flagsCleared);
    QCOMPARE(shown, paramsShown);
    QCOMPARE(m.ShowParamsOnNextIdle, pendingAfter);
    // The retouch brush keeps its mask.
    rt::Form1.ManualBrushMode = true;
    // The first pass has set this in the rows with a visible window; without clearing it the
    // second pass could not be judged.
    released = false;
    IdleHousekeeping(m, s);
    QCOMPARE(released, false);
    rt::ResetRuntimeState();
  }

  // The window takes 95 percent of the screen in whole numbers and is centred: 1920 * 95 / 100 =
  // 1824, and 960 - 912 = 48 for the left edge.
  void defaultRectangleAndMenuFont() {
    const WindowRect r = DefaultWindowRect(1920, 1080);
    QCOMPARE(r.width, 1824);
    QCOMPARE(r.height, 1026);
    QCOMPARE(r.left, 48);
    QCOMPARE(r.top, 27);
    const WindowRect odd = DefaultWindowRect(1366, 769);
    QCOMPARE(odd.width, 1297);   // 1366 * 95 div 100
    // The halves are cut separately: 1366 / 2 = 683 and 1297 / 2 = 648, which gives 35. Halving
    // the difference of 69 instead would give 34.
    QCOMPARE(odd.left, 683 - 648);
    QCOMPARE(MenuFontPoints(96), 10);
    QCOMPARE(MenuFontPoints(120), 9);
    QCOMPARE(MenuFontPoints(144), 7);
    // The size does not simply fall as the argument grows: 72 gives 7 just as 144 does, with the
    // largest value tested, 10, at 96.
    QCOMPARE(MenuFontPoints(72), 7);
  }

  void statusBarShowsBothProgressFaces() {
    Started s;
    RunMainLoopFor(30);
    TForm1& w = *Form1;
    // From here to the end the slot does not return to the main loop, so no idle clears Busy
    // between the calls.
    rt::Form1.Busy = true;
    ShowProgress(0, 100, 1, 1);
    QVERIFY(!w.ProgressBar1->isHidden());
    QVERIFY(w.Label1->isHidden() && w.Label4->isHidden() && w.StopCursor->isHidden());
    QVERIFY(!w.Label3->isHidden());
    QVERIFY(w.ActionMainMenuBar1->isHidden() && !w.ActionMainMenuBar2->isHidden());
    // Half of the first of two passes: 50 of 100 is 0.5 of a pass, and 0.5 / 2 gives 25 percent.
    ShowProgress(50, 100, 1, 2);
    QCOMPARE(w.ProgressBar1->value(), 25);
    QCOMPARE(w.Label3->text(), QString("25%"));
    // The end of the last pass switches back to the normal face; the half pass before it left the
    // progress face on.
    ShowProgress(100, 100, 1, 1);
    QVERIFY(w.ProgressBar1->isHidden() && w.Label3->isHidden());
    QVERIFY(!w.Label1->isHidden() && !w.Label4->isHidden());
    QVERIFY(!w.ActionMainMenuBar1->isHidden() && w.ActionMainMenuBar2->isHidden());
    QCOMPARE(w.Label1->text(), QString("Quillography image - 900x600 - 300 dpi"));
    rt::Form1.Busy = false;
  }

  // Each flag is read straight after show or hide with no loop run in between, so it has to follow
  // within the call itself.
  void windowVisibilityIsRunTimeState() {
    Started s;
    QVERIFY(!rt::Form4.Visible && !rt::Form2.Visible);
    rt::host().ShowParametersWindow();
    QVERIFY(Form4->isVisible() && rt::Form4.Visible);
    Form4->hide();
    QVERIFY(!rt::Form4.Visible);
    Form2->show();
    QVERIFY(rt::Form2.Visible);
    Form2->hide();
    QVERIFY(!rt::Form2.Visible);
  }

  void idleDoesNotSpinWithTheWindowsUp() {
    Started s;
    RunMainLoopFor(50);  // first idle: the window shows
    // Counting starts after the first idle so that the work of start-up is left out.
    const int before = IdleHook::Instance().RunCount();
    RunMainLoopFor(300);
    const int runs = IdleHook::Instance().RunCount() - before;
    // 60 runs in 300 ms is one every 5 ms, room for ordinary events but far below what an idle
    // that keeps waking itself would reach.
    QVERIFY2(runs < 60, qPrintable(QString::number(runs)));
  }

  void collapsedParametersWindowDocksToTheMainWindow() {
    Started s;
    RunMainLoopFor(50);
    Form4->show();
    Form4->Image7Click();  // the collapse: 80 x 80 thumbnail
    Form1->move(120, 90);
    // Polled, because the parameters window may follow only once events are handled. The offset
    // counts from the main window's frame, title bar included.
    QTRY_COMPARE_WITH_TIMEOUT(Form4->pos(), Form1->frameGeometry().topLeft() + QPoint(11, 112), 2000);
    // Not collapsed: it stays where it is.
    Form4->PanelCollapsed = false;
    const QPoint kept = Form4->pos();
    Form1->move(200, 150);
    // Nothing is expected to change, so there is no condition to poll for; the wait gives a wrong
    // docking time to happen.
    QTest::qWait(30);
    QCOMPARE(Form4->pos(), kept);
  }

  // The parameters window reaches the program's main window through its
  // seam: Draw! arms the rendering, Space centres the split, Insert's style
  // reaches the settings' style number; the seam goes with the window.
  void parametersWindowReachesTheMainWindow() {
    {
      // The inner block ends the program before the last check, which needs the window already
      // destroyed.
      Started s;
      RunMainLoopFor(50);
      QCOMPARE(TForm4::MainWindow, static_cast<ParametersMainWindow*>(Form1));
      Form4->show();
      Form4->SpeedButton1Click();
      QCOMPARE(Form1->Timer1.Interval(), 400);
      // Disarms the timer that Draw! has just set to 400 ms, so that no rendering starts during
      // the remaining checks.
      Form1->Timer1.SetInterval(0);
      Form1->Model.SplitOffset = 120;
      Form4->show();
      QVERIFY(Form4->FormKeyDown(Qt::Key_Space));
      QCOMPARE(Form1->Model.SplitOffset, 0);
      const QMap<QString, int> skinOfStyle{{kStyleCharcoal, 1}, {kStyleEmerald, 2}, {kStyleObsidian, 3}};
      const int before = Form1->Model.SkinNumber;
      QVERIFY(Form4->FormKeyDown(Qt::Key_Insert));
      QVERIFY(Form1->Model.SkinNumber != before);
      // Insert may move to any of the three styles, so the expected number is looked up from the
      // style now active. A style outside the table would give 0, which none of them has.
      QCOMPARE(Form1->Model.SkinNumber, skinOfStyle.value(ActiveStyleName()));
    }
    QCOMPARE(TForm4::MainWindow, nullptr);
  }

  void unknownStyleKeepsTheLook() {
    Started s;
    QVERIFY(!SetApplicationStyle("Aqua Graphite"));
    QCOMPARE(s.dialogs.messages, QStringList{"Style 'Aqua Graphite' not found"});
    QCOMPARE(ActiveStyleName(), QString("Charcoal Dark Slate"));
    // Asks the application's style object itself, so the check does not rest on the recorded name
    // alone.
    QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 500);
  }

  void smallHandlers() {
    Started s;
    TForm1& w = *Form1;
    // The full-screen cool-down.
    w.Model.FullScreenShown = w.Model.Panning = w.Model.DraggingText = true;
    // Interval 0 means off. The handler is called directly instead of waiting 300 ms, and it must
    // switch its own timer off.
    w.Timer2.SetInterval(300);
    w.Timer2Timer();
    QCOMPARE(w.Timer2.Interval(), 0);
    QVERIFY(!w.Model.FullScreenShown && !w.Model.Panning && !w.Model.DraggingText);
    // The panes' pop-up closes at once while an operation runs.
    w.PopupActionBar1->addAction("Open a picture");
    rt::Form1.Busy = true;
    w.PopupActionBar1->popup(QPoint(20, 20));
    QTRY_VERIFY_WITH_TIMEOUT(!w.PopupActionBar1->isVisible(), 2000);
    rt::Form1.Busy = false;
    // The same call with Busy off is the counter-check: the pop-up has to stay, so the closing
    // above came from the running operation.
    w.PopupActionBar1->popup(QPoint(20, 20));
    QTest::qWait(30);
    QVERIFY(w.PopupActionBar1->isVisible());
    w.PopupActionBar1->close();
    // Quit closes the main window and stops whatever runs.
    RunMainLoopFor(30);
    // The main loop ran just before because the window appears only with the first idle; without
    // it the check for a hidden window would hold even if Quit did nothing.
    w.Quit1Click();
    QVERIFY(!w.isVisible());
    // Read before the main loop runs again, since the next idle would clear the request.
    QVERIFY(rt::Form2.StopRequested);
  }
};

// The application object must exist before the first window is built, and it outlives the test
// object because it is declared first.
int main(int argc, char** argv) {
  QuillApplication app(argc, argv);
  StartupTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "startup_test.moc"
