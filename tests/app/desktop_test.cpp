// The program as a desktop user meets it: the dialogs open above the tool
// windows with the keyboard, the two roads into a picture leave the same
// pictures and history, and the wallpaper finds a folder to go to.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/eventloop/dialogs.h"
#include "app/eventloop/guard.h"
#include "app/main/main_window.h"
#include "app/main/picture_commands.h"
#include "app/parameters/effect_table.h"
#include "app/parameters/parameters_window.h"
#include "app/windows.h"
#include "effects/painting/painting4.h"
#include "imaging/codecs.h"
#include "imaging/resample.h"
#include "imaging/runtime.h"
#include "started_program.h"

using namespace quill;
using namespace quill::app;

namespace {

Bitmap Ramp(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
      b.SetPixel(x, y, static_cast<TColor>((ux * 5) | ((uy * 3) << 8) | (((ux ^ uy) * 7) << 16)));
    }
  return b;
}

QString WritePng(const QTemporaryDir& dir, const QString& name, const Bitmap& b) {
  std::vector<uint8_t> bytes;
  EncodePng(b, bytes, nullptr);
  const QString path = dir.filePath(name);
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
  return path;
}

// What a dialog found when it came up: whether it was the active window,
// whether it stays on top and the window it belongs to. The watcher answers
// the dialog (Cancel) once it has looked, or after two seconds.
struct DialogSeen {
  bool seen = false;
  bool active = false;
  bool onTop = false;
  QPointer<QWidget> owner;
  QString kind;
};

void WatchNextDialog(DialogSeen& out) {
  auto* timer = new QTimer;
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, tries, &out] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      if (++*tries > 400) timer->deleteLater();
      return;
    }
    out.seen = true;
    out.active = QApplication::activeWindow() == dialog;
    if (!out.active && ++*tries < 200) return;  // activation arrives through the event queue
    out.onTop = dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    out.owner = dialog->parentWidget();
    out.kind = qobject_cast<QFileDialog*>(dialog) ? "file" : qobject_cast<QMessageBox*>(dialog) ? "message" : "other";
    dialog->reject();
    timer->deleteLater();
  });
  timer->start(10);
}

// What both roads into a picture leave behind.
struct OpenedState {
  Bitmap source, drawing;
  int sourceWidth = 0, sourceHeight = 0, drawingWidth = 0, drawingHeight = 0;
  bool unprocessed = false, undoEnabled = false;
  std::string effectName, effectLabel;
  int historyPos = 0, sourceTop = 0, drawingTop = 0;
  size_t strokes = 0, svgLines = 0;
  QString status;
  int zoom = 0;
  bool parametersShown = false;
  std::string sourceName;

  static OpenedState Now() {
    OpenedState o;
    o.source = rt::Form1.Image1;
    o.drawing = rt::Form1.Image2;
    o.sourceWidth = Form1->Model.SourceWidth;
    o.sourceHeight = Form1->Model.SourceHeight;
    o.drawingWidth = rt::Form1.DrawingWidth;
    o.drawingHeight = rt::Form1.DrawingHeight;
    o.unprocessed = Form1->Model.DrawingUnprocessed;
    o.undoEnabled = Form1->Cancel1->isEnabled();
    o.effectName = Form1->Model.DrawingEffectName;
    o.effectLabel = rt::Form1.Label4.Caption;
    o.historyPos = Form1->History.HistoryPos;
    o.sourceTop = Form1->History.SourceHistoryTop;
    o.drawingTop = Form1->History.DrawingHistoryTop;
    o.strokes = rt::RecordedStrokes.size();
    o.svgLines = rt::Form1.SVGMemo.size();
    o.status = QString::fromStdString(rt::Form1.Label1.Caption);
    o.zoom = Form1->Zoom();
    o.parametersShown = Form4->isVisible();
    o.sourceName = Form1->Model.SourceName;
    return o;
  }
};

// The Qt dialogs in place of the test's script while it lives.
struct RealDialogs {
  explicit RealDialogs(ScriptedDialogs& script) : script_(script) { SetDialogService(nullptr); }
  ~RealDialogs() { SetDialogService(&script_); }
  ScriptedDialogs& script_;
};

}  // namespace

class DesktopTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { TForm1::SplashAnimationEnabled = false; }

  // The parameters window stays on top of the main window; a message box,
  // the overwrite question and the save dialog opened from the main window
  // still come up in front of it, with the keyboard, and the parameters
  // window is still there, on top, when they close.
  void dialogsComeAboveTheParametersWindow() {
    Started s;
    RunFirstIdle();
    Form1->activateWindow();
    rt::host().ShowParametersWindow();
    RunMainLoopFor(50);
    QVERIFY(Form4->isVisible());
    QVERIFY(Form4->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    RealDialogs real(s.dialogs);

    const struct {
      const char* name;
      const char* kind;
      std::function<void()> open;
    } cases[] = {
        {"message", "message", [] { Dialogs().ShowMessage("A message for the user."); }},
        {"question", "message", [] { Dialogs().Confirm("Overwrite?", "?", MessageIcon::Warning); }},
        {"save dialog", "file", [] { Savepicture1Click(*Form1); }},
        {"open dialog", "file", [] { Dialogs().GetOpenFileName("Open", QDir::tempPath(), "Images|*.png"); }},
    };
    for (const auto& c : cases) {
      DialogSeen seen;
      WatchNextDialog(seen);
      c.open();
      QVERIFY2(seen.seen, c.name);
      QCOMPARE(seen.kind, QString(c.kind));
      QVERIFY2(seen.active, c.name);
      QVERIFY2(seen.onTop, c.name);
      QVERIFY2(seen.owner == Form4, c.name);
      RunMainLoopFor(30);
      QVERIFY2(Form4->isVisible(), c.name);
      QVERIFY2(Form4->windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.name);
      QCOMPARE(Form4->windowOpacity(), 1.0);
    }
  }

  // The windows carry the emblem, in the sizes a window manager asks for.
  void windowsCarryTheEmblem() {
    Started s;
    RunFirstIdle();
    for (QWidget* w : {static_cast<QWidget*>(Form1), static_cast<QWidget*>(Form4)}) {
      const QIcon icon = w->windowIcon();
      QVERIFY(!icon.isNull());
      for (const int side : {16, 32, 48, 256}) QCOMPARE(icon.pixmap(side, side).width(), side);
    }
    QCOMPARE(QGuiApplication::desktopFileName(), QString("example.quillography.Quillography"));
  }

  // The parameters window as each effect lays it out: the slots an effect
  // does not use show neither slider nor value, the sliders keep one length
  // whatever the captions, the name box shows the effect's name from its
  // start, and Draw! answers Ctrl+Enter (Enter alone stays the custom brush).
  void parametersWindowKeepsItsLayout() {
    Started s;
    RunFirstIdle();
    Form1->Dessin1->trigger();
    QVERIFY(RunMainLoopUntil([] { return Form4->isVisible(); }, 2000));
    int length = -1;
    for (int effect = 0; effect < rt::kEffectCount; ++effect) {
      ListBox1Click(Form4->Params, RowOfEffect(effect));
      RunMainLoopFor(5);
      for (int slot = 0; slot < rt::kSlotCount; ++slot) {
        const bool used = Form4->Params.SlotVisible[static_cast<size_t>(slot)];
        QCOMPARE(Form4->Values[slot]->isVisible(), used);
        QCOMPARE(Form4->Sliders[slot]->isVisible(), used);
        if (!used) continue;
        if (length < 0) length = Form4->Sliders[slot]->width();
        QCOMPARE(Form4->Sliders[slot]->width(), length);
      }
      QCOMPARE(Form4->Edit1->cursorPosition(), 0);
    }
    ListBox1Click(Form4->Params, RowOfEffect(14));  // frame, texture and text only
    RunMainLoopFor(5);
    QVERIFY(!Form4->Values[0]->isVisible());

    Form4->activateWindow();
    rt::Form2.StopRequested = false;
    QTest::keyClick(Form4->TrackBar6, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(!Form4->isVisible());
    QVERIFY(rt::Form2.StopRequested);  // the preview stops, the rendering is armed
    QVERIFY(RunMainLoopUntil([] { return Form4->isVisible(); }, 10000));  // back after the rendering
  }

  // The wallpaper goes to the documents folder, made when the user has
  // none yet; the message names where the picture went.
  void wallpaperMakesItsFolder() {
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_CURRENT_DESKTOP");
    {
      Started s;
      RunFirstIdle();
      const QString expected = home.path() + "/Documents/Quillography.bmp";
      QVERIFY(!QFileInfo::exists(home.path() + "/Documents"));
      Form1->papierpeint1->trigger();
      QVERIFY(QFileInfo(expected).isFile());
      QCOMPARE(QFileInfo(expected).size(), qint64(54 + rt::Form1.Image2.Height() * ((rt::Form1.Image2.Width() * 3 + 3) / 4 * 4)));
      // No desktop here takes it: the user is told where the file is.
      QCOMPARE(s.dialogs.messages.size(), 1);
      QVERIFY2(s.dialogs.messages[0].contains(expected), qPrintable(s.dialogs.messages[0]));
    }
    qputenv("HOME", oldHome);
  }

  // Without a tool window up, a dialog belongs to the active window and
  // gives it the keyboard back when it closes.
  void dialogsGiveTheKeyboardBack() {
    Started s;
    RunFirstIdle();
    Form4->hide();
    Form1->activateWindow();
    QVERIFY(RunMainLoopUntil([] { return QApplication::activeWindow() == Form1; }, 2000));
    RealDialogs real(s.dialogs);
    DialogSeen seen;
    WatchNextDialog(seen);
    Dialogs().ShowMessage("Nothing on top.");
    QVERIFY(seen.active);
    QVERIFY(seen.owner == Form1);
    QVERIFY(RunMainLoopUntil([] { return QApplication::activeWindow() == Form1; }, 2000));
  }

  // A picture named on the command line and the same picture chosen in the
  // Open dialog: the same source and drawing, sizes, history, an unprocessed
  // drawing without effect name and no strokes of an earlier picture. The
  // roads differ where they are meant to: Open names the source by its file
  // name, fits the zoom to the pane and shows the parameters window; the
  // command line shows the full path at 100 %, and the parameters window
  // waits for its command (F10), which brings it back every time.
  void bothRoadsIntoAPictureAgree() {
    QTemporaryDir dir;
    const Bitmap picture = Ramp(1800, 1200);
    const QString path = WritePng(dir, "photo.png", picture);

    OpenedState byArgument, byDialog;
    {
      Started s({path});
      RunFirstIdle();
      byArgument = OpenedState::Now();
      QVERIFY(s.dialogs.messages.isEmpty());
      // The parameters window comes with its command, also after a close.
      for (int round = 0; round < 2; ++round) {
        Form1->activateWindow();
        QTest::keyClick(Form1, Qt::Key_F10);
        QVERIFY(RunMainLoopUntil([] { return Form4->isVisible(); }, 2000));
        Form4->close();
        RunMainLoopFor(20);
        QVERIFY(!Form4->isVisible());
      }
      Form1->Dessin1->trigger();
      QVERIFY(RunMainLoopUntil([] { return Form4->isVisible(); }, 2000));
    }
    {
      Started s;
      RunFirstIdle();
      s.dialogs.file_answers.push_back(path);
      Openpicture1Click(*Form1);
      RunMainLoopFor(30);
      byDialog = OpenedState::Now();
      QVERIFY(s.dialogs.messages.isEmpty());
    }
    QVERIFY(BitmapsEqual(byArgument.source, picture));
    QVERIFY(BitmapsEqual(byDialog.source, picture));
    QVERIFY(BitmapsEqual(byArgument.drawing, byDialog.drawing));
    QVERIFY(BitmapsEqual(byDialog.drawing, picture));
    QCOMPARE(byArgument.sourceWidth, 1800);
    QCOMPARE(byDialog.sourceWidth, 1800);
    QCOMPARE(byArgument.sourceHeight, byDialog.sourceHeight);
    QCOMPARE(byArgument.drawingWidth, byDialog.drawingWidth);
    QCOMPARE(byArgument.drawingHeight, byDialog.drawingHeight);
    QVERIFY(byArgument.unprocessed && byDialog.unprocessed);
    QVERIFY(byArgument.undoEnabled && byDialog.undoEnabled);
    QCOMPARE(byArgument.effectName, std::string());
    QCOMPARE(byDialog.effectName, std::string());
    QCOMPARE(byArgument.effectLabel, byDialog.effectLabel);
    QCOMPARE(byArgument.historyPos, byDialog.historyPos);
    QCOMPARE(byArgument.sourceTop, byDialog.sourceTop);
    QCOMPARE(byArgument.drawingTop, byDialog.drawingTop);
    QCOMPARE(byArgument.strokes, size_t(0));
    QCOMPARE(byDialog.strokes, size_t(0));
    QCOMPARE(byArgument.svgLines, byDialog.svgLines);
    // Where the roads differ.
    QCOMPARE(byArgument.status, path + " - 1800x1200 - 300 dpi");
    QCOMPARE(byDialog.status, QString("photo.png - 1800x1200 - 300 dpi"));
    QCOMPARE(byDialog.sourceName, std::string("photo.png"));
    QCOMPARE(byArgument.zoom, 100);
    QVERIFY(byDialog.zoom < 100);
    QVERIFY(!byArgument.parametersShown);
    QVERIFY(byDialog.parametersShown);
  }
};

int main(int argc, char** argv) {
  QuillApplication app(argc, argv);
  DesktopTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "desktop_test.moc"
