// Batch processing: the naming and saving rules on their own, then runs
// through the whole program's windows as the user makes them: the batch
// window opened from its menu command, files added through the dialog or
// dropped, the effect chosen in the parameters window shown modally, the
// main window's dispatcher drawing each file.
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "app/localisation/languages.h"
#include "app/main/main_window.h"
#include "app/main/picture_io.h"
#include "app/parameters/parameters_window.h"
#include "app/tools/batch_model.h"
#include "app/tools/batch_window.h"
#include "effects/drawing/vintage.h"
#include "imaging/finishing.h"
#include "imaging/codecs.h"
#include "imaging/progress.h"
#include "imaging/resample.h"
#include "imaging/runtime.h"
#include "started_program.h"
#include "support/recording_host.h"

using namespace quill;
using namespace quill::app;

namespace {

// Runs a callback at every pump, which is where a user's click reaches a
// running effect.
class PumpHookHost : public ForwardingHost {
 public:
  std::function<void()> onPump;
  void ProcessMessages() override {
    if (onPump) onPump();
    inner_.ProcessMessages();
  }
};

std::vector<uint8_t> Encoded(const Bitmap& b, SaveFormat format) {
  std::vector<uint8_t> bytes;
  EncodeSavedPicture(b, format, 300, bytes, nullptr);
  return bytes;
}

void WriteBytes(const QString& path, const std::vector<uint8_t>& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every entry of a folder, hidden ones (a save's temporary) included.
QStringList Entries(const QString& folder) {
  QStringList e = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  e.sort();
  return e;
}

SaveFormat FormatOfExtension(const QString& name) {
  const QString e = name.section('.', -1).toLower();
  return e == "jpg" || e == "jpeg" ? SaveFormat::Jpeg : e == "png" ? SaveFormat::Png : SaveFormat::Bmp;
}

PictureFormat PictureFormatOf(SaveFormat f) {
  return f == SaveFormat::Jpeg ? PictureFormat::Jpeg : f == SaveFormat::Png ? PictureFormat::Png : PictureFormat::Bmp;
}

}  // namespace

class BatchWindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<Started> started_;
  std::unique_ptr<QTemporaryDir> dir_;
  int modal_shows_ = 0;

  QString In(const QString& name) const { return dir_->filePath("in/" + name); }
  QString Out() const { return dir_->filePath("out"); }

  // Pictures of our generator under these names, each in the format of its
  // extension.
  void MakeInputs(const QStringList& names, int w = 64, int h = 48) {
    uint32_t seed = 1;
    for (const QString& n : names) WriteBytes(In(n), Encoded(test::MakeTestPicture(w, h, seed++), FormatOfExtension(n)));
  }

  // The batch window opened from its menu command, the files added through
  // the open dialog and the output folder through the folder dialog.
  void OpenBatchWithFiles(const QStringList& files) {
    Form1->findChild<QAction*>("Batch1")->trigger();
    QVERIFY(Form2->isVisible());
    started_->dialogs.file_answers.push_back(files.join('\n'));
    QTest::mouseClick(Form2->Button1, Qt::LeftButton);
    QCOMPARE(Form2->Files(), files);
    started_->dialogs.file_answers.push_back(Out());
    QTest::mouseClick(Form2->Button2, Qt::LeftButton);
    QCOMPARE(Form2->Edit1->text(), Out() + "/");
  }

  // Start pressed; the parameters window, shown modally, gets the effect's
  // row clicked and then Draw!. Returns once the run has ended.
  void Process(int effect) {
    QTimer answer;
    answer.setInterval(5);
    connect(&answer, &QTimer::timeout, this, [&] {
      if (!Form4->isVisible() || !Form2->ChoosingEffect()) return;
      answer.stop();
      ++modal_shows_;
      // Only the parameters window answers meanwhile: a click on the main
      // window's zoom text does not open its zoom field.
      QTest::mouseClick(Form1->Label2, Qt::LeftButton);
      const bool mainWindowWaited = Form1->SkinEdit1->isHidden();
      if (!Form4->ListOpen()) QTest::mouseClick(Form4->Edit1, Qt::LeftButton);
      QListWidgetItem* item = Form4->ListBox1->item(RowOfEffect(effect));
      Form4->ListBox1->scrollToItem(item);
      QTest::mouseClick(Form4->ListBox1->viewport(), Qt::LeftButton, {},
                        Form4->ListBox1->visualItemRect(item).center());
      QTest::mouseClick(Form4->SpeedButton1, Qt::LeftButton);
      QVERIFY(mainWindowWaited);
    });
    answer.start();
    QTest::mouseClick(Form2->Button5, Qt::LeftButton);
    QVERIFY(!Form2->Running());
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(QDir(dir_->path()).mkpath("in"));
    QVERIFY(QDir(dir_->path()).mkpath("out"));
    started_ = std::make_unique<Started>();
    RunMainLoopFor(50);
    modal_shows_ = 0;
  }
  void cleanup() {
    started_.reset();
    dir_.reset();
  }

  // ---- The rules, without the window ----

  void namingTable_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("format");
    const int jpeg = int(SaveFormat::Jpeg), png = int(SaveFormat::Png), bmp = int(SaveFormat::Bmp);
    QTest::newRow("folder with its separator") << "/out/" << "/in/photo.jpg" << "/out/photo_Quillography.jpg" << jpeg;
    QTest::newRow("folder without: joined, not run together")
        << "/out" << "/in/photo.jpg" << "/out/photo_Quillography.jpg" << jpeg;
    QTest::newRow("the root folder") << "/" << "/in/photo.jpg" << "/photo_Quillography.jpg" << jpeg;
    QTest::newRow("no folder: the bare name") << "" << "/in/p.jpg" << "p_Quillography.jpg" << jpeg;
    QTest::newRow(".jpeg kept") << "/out/" << "/in/x.jpeg" << "/out/x_Quillography.jpeg" << jpeg;
    QTest::newRow("extension case kept, format by any case")
        << "/out/" << "/in/Shot.PNG" << "/out/Shot_Quillography.PNG" << png;
    QTest::newRow("several dots: the last one starts the extension")
        << "/out/" << "/in/a.b.c.png" << "/out/a.b.c_Quillography.png" << png;
    QTest::newRow("spaces") << "/my out/" << "/my in/holiday photo 1.bmp"
                            << "/my out/holiday photo 1_Quillography.bmp" << bmp;
    QTest::newRow("non-ASCII") << "/sortie été/" << "/entrée/café déjà ✓.jpg"
                               << "/sortie été/café déjà ✓_Quillography.jpg" << jpeg;
    QTest::newRow("a dot in a folder is no extension")
        << "/out.v2" << "/in.d/photo.bmp" << "/out.v2/photo_Quillography.bmp" << bmp;
    QTest::newRow("hidden file") << "/out/" << "/in/.draft.jpg" << "/out/.draft_Quillography.jpg" << jpeg;
    QTest::newRow("no extension: BMP written, so .bmp said")
        << "/out/" << "/in.d/photo" << "/out/photo_Quillography.bmp" << bmp;
    QTest::newRow("other extension: BMP written, so .bmp said")
        << "/out/" << "/in/anim.gif" << "/out/anim_Quillography.gif.bmp" << bmp;
  }
  void namingTable() {
    QFETCH(QString, folder);
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(int, format);
    const std::string name = BatchOutputName(folder.toStdString(), input.toStdString());
    QCOMPARE(QString::fromStdString(name), output);
    QCOMPARE(int(BatchFormatOfName(name)), format);
  }

  // Each format as its extension says, JPEG without a density; an existing
  // file replaced only with overwrite; a folder of the name, or a folder
  // that cannot be written, reported with the file's name and nothing left.
  void saveRules() {
    const Bitmap drawing = test::MakeTestPicture(40, 30, 5);
    for (const char* name : {"a.jpg", "b.JPEG", "c.png", "d.bmp"}) {
      const QString path = Out() + "/" + name;
      std::string error;
      QCOMPARE(SaveBatchResult(drawing, path.toStdString(), false, &error), BatchSave::Written);
      const QByteArray bytes = ReadBytes(path);
      const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
      QCOMPARE(SniffPictureFormat(data, size_t(bytes.size())), PictureFormatOf(FormatOfExtension(name)));
      Bitmap back;
      QVERIFY(DecodePicture(data, size_t(bytes.size()), back, nullptr));
      QCOMPARE(back.Width(), 40);
      if (FormatOfExtension(name) == SaveFormat::Jpeg) {
        // The JFIF header keeps the codec's aspect-only density (units 0).
        QCOMPARE(bytes.mid(6, 5), QByteArray("JFIF\0", 5));
        QCOMPARE(int(bytes[13]), 0);
      } else {
        QVERIFY(test::SamePixels(back, drawing));
      }
    }

    const QString kept = Out() + "/kept.png";
    WriteBytes(kept, {1, 2, 3});
    QCOMPARE(SaveBatchResult(drawing, kept.toStdString(), false, nullptr), BatchSave::Skipped);
    QCOMPARE(ReadBytes(kept), QByteArray("\1\2\3"));
    QCOMPARE(SaveBatchResult(drawing, kept.toStdString(), true, nullptr), BatchSave::Written);
    Bitmap back;
    QVERIFY(ReadPictureFile(kept.toStdString(), back, nullptr));

    QVERIFY(QDir(Out()).mkdir("folder.png"));
    std::string error;
    QCOMPARE(SaveBatchResult(drawing, (Out() + "/folder.png").toStdString(), true, &error), BatchSave::Failed);
    QVERIFY2(QString::fromStdString(error).contains("folder.png"), error.c_str());

    if (::geteuid() != 0) {
      const QString locked = dir_->filePath("locked");
      QVERIFY(QDir().mkpath(locked));
      QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0500) == 0);
      error.clear();
      QCOMPARE(SaveBatchResult(drawing, (locked + "/x.jpg").toStdString(), true, &error), BatchSave::Failed);
      QVERIFY2(QString::fromStdString(error).contains("x.jpg"), error.c_str());
      QVERIFY(Entries(locked).isEmpty());
      ::chmod(QFile::encodeName(locked).constData(), 0700);
    }
  }

  // ---- Runs through the windows ----

  // Twenty generated pictures, two of them broken: the parameters window
  // comes once, eighteen results decode in the format their extension
  // says, the two broken files are named in one message, nothing else is
  // written; the list is emptied and the window closed.
  void twentyFilesWithTwoBroken() {
    QStringList names;
    for (int i = 0; i < 18; ++i) names << QString("pic %1.%2").arg(i).arg(i % 3 == 0 ? "jpg" : i % 3 == 1 ? "png" : "bmp");
    MakeInputs(names);
    std::vector<uint8_t> jpeg = Encoded(test::MakeTestPicture(64, 48, 99), SaveFormat::Jpeg);
    jpeg.resize(jpeg.size() / 3);
    WriteBytes(In("cut short.jpg"), jpeg);
    WriteBytes(In("not a picture.png"), {'h', 'e', 'l', 'l', 'o'});
    names.insert(4, "cut short.jpg");
    names.insert(13, "not a picture.png");
    QStringList files;
    for (const QString& n : names) files << In(n);
    OpenBatchWithFiles(files);

    const int historyBefore = Form1->History.HistoryPos;
    Process(19);
    QCOMPARE(modal_shows_, 1);
    QCOMPARE(rt::Form4.EffectIndex, 19);

    QStringList expected;
    for (const QString& n : names)
      if (!n.startsWith("cut") && !n.startsWith("not"))
        expected << QString::fromStdString(BatchOutputName("", n.toStdString()));
    expected.sort();
    QCOMPARE(Entries(Out()), expected);
    // The last file's result is the drawing the dispatcher left (a BMP: the
    // same bytes), and it is not the picture that went in.
    Bitmap last;
    QVERIFY(ReadPictureFile((Out() + "/pic 17_Quillography.bmp").toStdString(), last, nullptr));
    QVERIFY(test::SamePixels(last, rt::Form1.Image2));
    QVERIFY(!test::SamePixels(last, rt::Form1.Image1));
    // Every result is the drawing of its own input: the file read as the
    // batch reads it, drawn by the effect's routine with the parameters
    // window hidden as during the run, written in the output's format. A
    // result of the wrong file, or a source saved undrawn, differs.
    QTemporaryDir expectedDir;
    for (const QString& n : names) {
      if (n.startsWith("cut") || n.startsWith("not")) continue;
      const QString e = QString::fromStdString(BatchOutputName("", n.toStdString()));
      const QByteArray bytes = ReadBytes(Out() + "/" + e);
      const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
      QCOMPARE(SniffPictureFormat(data, size_t(bytes.size())), PictureFormatOf(FormatOfExtension(e)));
      Bitmap written;
      QVERIFY2(DecodePicture(data, size_t(bytes.size()), written, nullptr), qPrintable(e));
      Bitmap source;
      QVERIFY(ReadSourcePicture(In(n).toStdString(), source, nullptr, nullptr));
      Bitmap copy = source, page(source.Width(), source.Height()), drawing;
      ApplySepia(copy, page);
      ApplyFinishing(page, drawing);
      const std::string expectedPath = expectedDir.filePath(e).toStdString();
      QCOMPARE(SaveBatchResult(drawing, expectedPath, false, nullptr), BatchSave::Written);
      Bitmap want;
      QVERIFY(ReadPictureFile(expectedPath, want, nullptr));
      QVERIFY2(test::SamePixels(written, want), qPrintable(e));
    }
    QCOMPARE(Form1->History.HistoryPos, historyBefore + 18);

    QCOMPARE(started_->dialogs.messages.size(), 1);
    const QString message = started_->dialogs.messages.front();
    QVERIFY2(message.startsWith(kBatchFailuresMsg), qPrintable(message));
    QVERIFY2(message.contains(In("cut short.jpg")) && message.contains(In("not a picture.png")), qPrintable(message));
    QCOMPARE(message.count('\n'), 2);
    QCOMPARE(Form2->ListBox1->count(), 0);
    QVERIFY(!Form2->isVisible());
    QVERIFY(Form2->ListBox1->isEnabled());
    QVERIFY(!rt::Form1.Busy);
  }

  // An output already there: left as it was with overwrite off (the other
  // file still written), replaced by a drawing with it on.
  void overwriteOffAndOn() {
    MakeInputs({"one.png", "two.jpg"});
    const QString existing = Out() + "/one_Quillography.png";
    WriteBytes(existing, {'o', 'l', 'd'});
    OpenBatchWithFiles({In("one.png"), In("two.jpg")});
    QVERIFY(!Form2->CheckBox1->isChecked());
    Process(1);
    QCOMPARE(ReadBytes(existing), QByteArray("old"));
    QVERIFY(QFileInfo::exists(Out() + "/two_Quillography.jpg"));
    QVERIFY(started_->dialogs.messages.isEmpty());

    OpenBatchWithFiles({In("one.png"), In("two.jpg")});
    QTest::mouseClick(Form2->CheckBox1, Qt::LeftButton, {}, QPoint(8, Form2->CheckBox1->height() / 2));
    QVERIFY(Form2->CheckBox1->isChecked());
    Process(1);
    Bitmap back;
    QVERIFY(ReadPictureFile(existing.toStdString(), back, nullptr));
    QCOMPARE(back.Width(), 64);
    QCOMPARE(Entries(Out()), QStringList({"one_Quillography.png", "two_Quillography.jpg"}));

    // A result that cannot be written (a folder has its name) is named in
    // the message; the files after it are still written.
    MakeInputs({"three.bmp"});
    QVERIFY(QFile::remove(existing));
    QVERIFY(QDir(Out()).mkdir("one_Quillography.png"));
    OpenBatchWithFiles({In("one.png"), In("three.bmp")});
    Process(1);
    QCOMPARE(started_->dialogs.messages.size(), 1);
    QVERIFY2(started_->dialogs.messages.front().contains(existing), qPrintable(started_->dialogs.messages.front()));
    QVERIFY(QFileInfo(existing).isDir());
    QVERIFY(QFileInfo::exists(Out() + "/three_Quillography.bmp"));
  }

  // Cancel while the second of five files is being drawn: the effect
  // stops, only the first result is there (no half file, no temporary),
  // the list is emptied and the window closes a second later.
  void cancelWhileDrawing() {
    MakeInputs({"1.png", "2.png", "3.png", "4.png", "5.png"}, 160, 120);
    OpenBatchWithFiles({In("1.png"), In("2.png"), In("3.png"), In("4.png"), In("5.png")});
    PumpHookHost host;
    bool pressed = false, locked = false;
    host.onPump = [&] {
      // The dispatcher has disarmed its timer: the effect is running.
      if (!pressed && rt::Form1.Busy && Form1->Timer1.Interval() == 0 && Form2->ListBox1->currentRow() == 1) {
        pressed = true;
        // The list is fixed while the run goes: its controls are locked and
        // a drop changes nothing.
        Form2->FilesDrop({In("6.png")});
        locked = Form2->Files().size() == 5 && !Form2->ListBox1->isEnabled() && !Form2->Button1->isEnabled() &&
                 !Form2->Button2->isEnabled() && !Form2->Edit1->isEnabled() && !Form2->CheckBox1->isEnabled() &&
                 !Form2->Button5->isEnabled() && Form2->Button4->isEnabled();
        QTest::mouseClick(Form2->Button4, Qt::LeftButton);
      }
    };
    Process(0);
    QVERIFY(pressed);
    QVERIFY(locked);
    QCOMPARE(Entries(Out()), QStringList({"1_Quillography.png"}));
    QCOMPARE(Form2->ListBox1->count(), 0);
    QVERIFY(Form2->isVisible());
    QVERIFY(RunMainLoopUntil([] { return !Form2->isVisible(); }, 5000));
    QVERIFY(!rt::Form2.BatchCancelled);
    QVERIFY(started_->dialogs.messages.isEmpty());
  }

  // Cancel in the moment between a file's opening and its drawing: the run
  // ends, and the rendering it had asked for is called off, so nothing
  // draws the file after the run.
  void cancelBeforeTheDrawingStarts() {
    MakeInputs({"1.png", "2.png", "3.png"});
    OpenBatchWithFiles({In("1.png"), In("2.png"), In("3.png")});
    QTimer press;
    press.setInterval(1);
    bool pressed = false;
    connect(&press, &QTimer::timeout, this, [&] {
      if (!pressed && rt::Form1.Busy && Form1->Timer1.Interval() > 0 && Form2->ListBox1->currentRow() == 1) {
        pressed = true;
        QTest::mouseClick(Form2->Button4, Qt::LeftButton);
      }
    });
    press.start();
    Process(1);
    QVERIFY(pressed);
    QCOMPARE(Form1->Timer1.Interval(), 0);
    QVERIFY(!rt::Form1.Busy);
    const int history = Form1->History.HistoryPos;
    RunMainLoopFor(400);
    QCOMPARE(Form1->History.HistoryPos, history);
    QCOMPARE(Entries(Out()), QStringList({"1_Quillography.png"}));
  }

  // Esc or the close box while a file is drawn is the Cancel button: the
  // window stays in sight until the run has ended, the effect under it
  // stops (Busy stays set until the dispatcher is done with it), nothing
  // after the first file is written, and the window closes a second later.
  void closingDuringTheRunCancelsIt_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("close box") << false;
    QTest::newRow("Esc") << true;
  }
  void closingDuringTheRunCancelsIt() {
    QFETCH(bool, escape);
    MakeInputs({"1.png", "2.png", "3.png"}, 160, 120);
    OpenBatchWithFiles({In("1.png"), In("2.png"), In("3.png")});
    PumpHookHost host;
    bool closed = false, busyAfterClose = false, shownAfterClose = false;
    host.onPump = [&] {
      if (!closed && rt::Form1.Busy && Form1->Timer1.Interval() == 0 && Form2->ListBox1->currentRow() == 1) {
        closed = true;
        if (escape)
          QTest::keyClick(Form2->Button4, Qt::Key_Escape);
        else
          Form2->close();
        busyAfterClose = rt::Form1.Busy;
        shownAfterClose = Form2->isVisible() && rt::Form2.Visible;
      }
    };
    Process(0);
    QVERIFY(closed);
    QVERIFY(busyAfterClose);
    QVERIFY(shownAfterClose);
    QCOMPARE(Entries(Out()), QStringList({"1_Quillography.png"}));
    QCOMPARE(Form2->ListBox1->count(), 0);
    QVERIFY(Form2->isVisible());
    QVERIFY(RunMainLoopUntil([] { return !Form2->isVisible(); }, 5000));
    QVERIFY(!rt::Form1.Busy);
    QVERIFY(started_->dialogs.messages.isEmpty());
    // Once the run is over the close box closes at once.
    OpenBatchWithFiles({In("3.png")});
    Form2->close();
    QVERIFY(!Form2->isVisible());
    QCOMPARE(Form2->Files(), QStringList({In("3.png")}));
  }

  // A drawing stopped from outside the batch window (the main window's
  // cancel command, which a visible batch window answers without asking)
  // is not a result: that file is not written and the message names it,
  // while the files before and after it are drawn and written. The status
  // line names the file being drawn, and the last one after the run.
  void fileStoppedFromTheMainWindow() {
    MakeInputs({"1.png", "2.png", "3.png"}, 160, 120);
    OpenBatchWithFiles({In("1.png"), In("2.png"), In("3.png")});
    PumpHookHost host;
    bool stopped = false;
    QString statusWhileDrawing;
    host.onPump = [&] {
      if (!stopped && rt::Form1.Busy && Form1->Timer1.Interval() == 0 && Form2->ListBox1->currentRow() == 1) {
        stopped = true;
        statusWhileDrawing = Form1->Label1->text();
        Form1->findChild<QAction*>("CancelProcess1")->trigger();
      }
    };
    Process(0);
    QVERIFY(stopped);
    QCOMPARE(statusWhileDrawing, TForm1::StatusText(In("2.png").toStdString(), 160, 120, 300));
    QCOMPARE(Form1->Label1->text(), TForm1::StatusText(In("3.png").toStdString(), 160, 120, 300));
    QCOMPARE(Entries(Out()), QStringList({"1_Quillography.png", "3_Quillography.png"}));
    QCOMPARE(started_->dialogs.messages.size(), 1);
    const QString message = started_->dialogs.messages.front();
    QVERIFY2(message.startsWith(kBatchFailuresMsg), qPrintable(message));
    QVERIFY2(message.contains(In("2.png")) && !message.contains(In("1.png")) && !message.contains(In("3.png")),
             qPrintable(message));
    QVERIFY(!Form2->isVisible());
  }

  // The stop-percentage marker is the user's own choice of where every
  // drawing ends, not a cancel: each file stops there without a question,
  // and the drawing as far as it got is written. An effect that puts its
  // drawing in place only when it ends (pencil sketch 1) has none at the
  // stop, and its page still shows the source: that file is not written
  // but named, as a cancelled one is.
  void stopPercentage_data() {
    QTest::addColumn<int>("effect");
    QTest::addColumn<bool>("written");
    QTest::newRow("a painting, laid stroke by stroke") << 5 << true;
    QTest::newRow("pencil sketch 1, put in place at its end") << 0 << false;
  }
  void stopPercentage() {
    QFETCH(int, effect);
    QFETCH(bool, written);
    MakeInputs({"1.png", "2.png", "3.png"}, 160, 120);
    OpenBatchWithFiles({In("1.png"), In("2.png"), In("3.png")});
    Form1->StopCursorMouseDown();
    Form1->StopCursorMouseMove(Form1->Panel2->width() / 2 - 5);
    Form1->StopCursorMouseUp();
    const int percent = rt::CaptionNumber(rt::Form1.StopPercentEdit.Caption);
    QVERIFY2(percent >= 40 && percent <= 60, qPrintable(QString::number(percent)));
    Process(effect);
    rt::Form1.StopPercentEdit.Caption = "100";
    QVERIFY2(started_->dialogs.questions.empty(), qPrintable(started_->dialogs.questions.join('\n')));
    if (!written) {
      QCOMPARE(Entries(Out()), QStringList());
      QCOMPARE(started_->dialogs.messages.size(), 1);
      const QString message = started_->dialogs.messages.front();
      QVERIFY2(message.contains(In("1.png")) && message.contains(In("2.png")) && message.contains(In("3.png")),
               qPrintable(message));
      return;
    }
    QCOMPARE(Entries(Out()), QStringList({"1_Quillography.png", "2_Quillography.png", "3_Quillography.png"}));
    QVERIFY2(started_->dialogs.messages.empty(), qPrintable(started_->dialogs.messages.join('\n')));
    // A drawing that stopped half way, neither the source under the
    // result's name nor the whole drawing.
    Bitmap source, drawn;
    std::string error;
    QVERIFY(ReadPictureFile(In("2.png").toStdString(), source, &error));
    QVERIFY(ReadPictureFile(QDir(Out()).filePath("2_Quillography.png").toStdString(), drawn, &error));
    source.SetPixelFormat(PixelFormat::pf24bit);
    drawn.SetPixelFormat(PixelFormat::pf24bit);
    QVERIFY(!BitmapsEqual(source, drawn));
  }

  // A language switch writes the window's texts from its table.
  void textsFollowTheLanguage() {
    SetLanguageGerman();
    const TextTable german = TextTable::Embedded("German");
    QCOMPARE(Form2->windowTitle(), german.Line(36));
    QCOMPARE(Form2->Label1->text(), german.Line(33));
    QCOMPARE(Form2->Label2->text(), german.Line(34));
    QCOMPARE(Form2->CheckBox1->text(), german.Line(35));
    QCOMPARE(Form2->Button1->text(), german.Line(37));
    QCOMPARE(Form2->Button4->text(), german.Line(38));
    QCOMPARE(Form2->Button5->text(), german.Line(39));
    QVERIFY(Form2->Button5->text() != TextTable::Embedded("English").Line(39));
    SetLanguageEnglish();
    QCOMPARE(Form2->Button5->text(), "Process");
  }

  // Dropped files are listed whole and in order, the empty output folder
  // becomes the first one's; Delete removes the selected ones; Start
  // without an output folder (empty, or typed and not there) is refused
  // with a message and writes nothing.
  void dropRemoveAndFolderRequired() {
    Form1->findChild<QAction*>("Batch1")->trigger();
    const QString deep = dir_->filePath("in/" + QString(200, 'd') + "/dossier été");
    QVERIFY(QDir().mkpath(deep));
    const QStringList files = {deep + "/premier été.png", In("b.png"), In("c.png"), In("d.png")};
    QVERIFY(files[0].size() > 254);
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& f : files) urls << QUrl::fromLocalFile(f);
    urls << QUrl("https://example.invalid/e.png");
    mime.setUrls(urls);
    const QPoint at = Form2->ListBox1->geometry().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(Form2, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(Form2, &drop);
    QCOMPARE(Form2->Files(), files);
    QCOMPARE(Form2->Edit1->text(), deep + "/");

    Form2->ListBox1->item(1)->setSelected(true);
    Form2->ListBox1->item(3)->setSelected(true);
    QTest::keyClick(Form2->ListBox1, Qt::Key_Delete);
    QCOMPARE(Form2->Files(), QStringList({files[0], files[2]}));

    Form2->Edit1->clear();
    QTest::mouseClick(Form2->Button5, Qt::LeftButton);
    QCOMPARE(started_->dialogs.messages, QStringList({kNoOutputFolderMsg}));
    QTest::keyClicks(Form2->Edit1, dir_->filePath("nowhere"));
    QTest::mouseClick(Form2->Button5, Qt::LeftButton);
    QCOMPARE(started_->dialogs.messages.size(), 2);
    QVERIFY(Form2->Edit1->text().isEmpty());
    QCOMPARE(Form2->Files().size(), 2);
    QVERIFY(Form2->isVisible());
    QVERIFY(Entries(Out()).isEmpty());
    QCOMPARE(modal_shows_, 0);
  }
};

QTEST_MAIN(BatchWindowTest)
#include "batch_window_test.moc"
