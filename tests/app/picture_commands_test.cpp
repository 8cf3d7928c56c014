// Pictures in and out: Open with its density, refused files that change
// nothing, the http download against a local server, and saves that fail
// without leaving a file behind.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QSlider>
#include <QFile>
#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>

#include "app/eventloop/dialogs.h"
#include "app/eventloop/pump.h"
#include "app/localisation/interface_texts.h"
#include "app/main/download.h"
#include "app/main/main_window.h"
#include "app/main/picture_commands.h"
#include "app/main/picture_io.h"
#include "app/main/picture_pane.h"
#include "imaging/codecs.h"
#include "imaging/jpeg_density.h"
#include "imaging/resample.h"
#include "imaging/runtime.h"
#include "tests/support/picture_bytes.h"

using namespace quill;
using namespace quill::app;

namespace {

Bitmap Ramp(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Unsigned, so the high bits of large pictures wrap instead of overflowing.
      const uint32_t ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
      b.SetPixel(x, y, static_cast<TColor>((ux * 7) | ((uy * 11) << 8) | (((ux + uy) * 3) << 16)));
    }
  return b;
}

QByteArray Bytes(const std::vector<uint8_t>& v) {
  return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

QByteArray Jpeg(const Bitmap& b, int dpi) {
  std::vector<uint8_t> out;
  EncodeJpeg(b, 95, out, nullptr);
  WriteJpegDensityBytes(out, dpi);
  return Bytes(out);
}

// A PNG signature and header chunk claiming 100000 x 100000 pixels.
QByteArray HugePngHeader() {
  QByteArray chunk("IHDR");
  const auto be32 = [&](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) chunk.append(static_cast<char>((v >> s) & 0xFF));
  };
  be32(100000);
  be32(100000);
  chunk.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.constData()), static_cast<uInt>(chunk.size()));
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  png.append(QByteArray("\x00\x00\x00\x0d", 4)).append(chunk);
  for (int s = 24; s >= 0; s -= 8) png.append(static_cast<char>((crc >> s) & 0xFF));
  return png;
}

// One answer per connection, chosen by the request's path.
class LocalServer : public QTcpServer {
 public:
  LocalServer() {
    connect(this, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, s, [this, s] {
          request_ += s->readAll();
          if (!request_.contains("\r\n\r\n")) return;
          const QByteArray path = request_.split(' ').value(1);
          request_.clear();
          Answer(s, path);
        });
      }
    });
    listen(QHostAddress::LocalHost);
  }
  QString Url(const QString& path) const { return QString("http://127.0.0.1:%1%2").arg(serverPort()).arg(path); }
  QByteArray picture;

 private:
  void Answer(QTcpSocket* s, const QByteArray& path) {
    if (path == "/stall") return;  // never answers
    QByteArray status = "200 OK", body;
    if (path == "/picture") body = picture;
    if (path == "/missing") status = "404 Not Found", body = "<html>not here</html>";
    if (path == "/page") body = "<html><body>hello</body></html>";
    if (path == "/huge") body = picture + QByteArray(100000, 'x');
    s->write("HTTP/1.1 " + status + "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
             QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    s->disconnectFromHost();
  }
  QByteArray request_;
};

// Url dragged onto the source pane and dropped, as from a file manager.
void DropOnSourcePane(TForm1& form, const QUrl& url) {
  form.ScrollBox1->setAcceptDrops(true);  // as the first idle makes it
  QMimeData mime;
  mime.setUrls({url});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.ScrollBox1->viewport(), &enter);
  QVERIFY(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.ScrollBox1->viewport(), &drop);
}

}  // namespace

class PictureCommandsTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QList<int> waits_;  // every wait returns at once and is recorded here
  QString Path(const QString& name) { return dir_.filePath(name); }
  // Picture as the PNG caf\xe9.png in the test's folder (é as the one byte
  // E9, not valid UTF-8); returns the name's bytes.
  std::string WriteNotUtf8Png(const Bitmap& picture) {
    std::vector<uint8_t> png;
    std::string error;
    const std::string name = QFile::encodeName(dir_.path()).toStdString() + "/caf\xe9.png";
    if (!EncodePng(picture, png, &error) || !WriteFileAtomically(name, png, &error)) qFatal("%s", error.c_str());
    return name;
  }

 private slots:
  void initTestCase() {
    TForm1::SplashAnimationEnabled = false;
    DefaultDownloadLimits() = DownloadLimits{400, 20000};
  }
  void init() {
    rt::ResetRuntimeState();
    waits_.clear();
    SetDelayRoutine([this](int ms) { waits_ << ms; });
  }
  void cleanup() {
    SetDelayRoutine({});
    rt::ResetRuntimeState();
  }

  // A JPEG at 150 dpi opens with 150 in the status label, and saving it
  // writes 150 back; the history took both pictures.
  void openShowsDensityAndSaveWritesItBack() {
    ScriptedDialogs dialogs;
    TForm1 form({});
    WriteFile(Path("photo.jpg"), Jpeg(Ramp(40, 30), 150));
    dialogs.file_answers.push_back(Path("photo.jpg"));
    Openpicture1Click(form);
    QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.messages.join("; ")));
    QCOMPARE(rt::Form1.ImageDPI, 150);
    QCOMPARE(form.Label1->text(), QString("photo.jpg - 40x30 - 150 dpi"));
    QCOMPARE(form.History.HistoryPos, 4);
    QVERIFY(form.Cancel1->isEnabled());
    QVERIFY(form.Model.DrawingUnprocessed);

    dialogs.file_answers.push_back(Path("saved"));  // ".jpg" is added
    Savepicture1Click(form);
    QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.messages.join("; ")));
    std::vector<uint8_t> saved;
    QVERIFY(ReadWholeFile(Path("saved.jpg").toStdString(), saved, nullptr));
    QCOMPARE(ReadJpegDensityBytes(saved.data(), saved.size()), 150);
    QCOMPARE(QString::fromStdString(form.Model.LastSavedFile), Path("saved.jpg"));

    // Undo walks back to the start pictures.
    Annuler1Click(form);
    Annuler1Click(form);
    QCOMPARE(form.History.HistoryPos, 2);
    QVERIFY(!form.Cancel1->isEnabled());
    QVERIFY(form.Retablir1->isEnabled());
  }

  // Broken pictures give a message and change nothing: pictures, density,
  // name, history.
  void refusedPicturesChangeNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray jpeg = Jpeg(Ramp(64, 64), 150);
    QTest::newRow("truncated JPEG") << "cut.jpg" << jpeg.left(jpeg.size() / 2);
    QTest::newRow("text named .png") << "text.png" << QByteArray("just some words\n");
    QTest::newRow("100000 x 100000 PNG header") << "huge.png" << HugePngHeader();
    const std::vector<uint8_t> screen = test::LyingScreenGif(20000, 20000);
    QTest::newRow("35-byte GIF named .jpg, its screen 20000 x 20000") << "screen.jpg" << Bytes(screen);
    QTest::newRow("FIFO named .jpg") << "pipe.jpg" << QByteArray("FIFO");
    QTest::newRow("folder named .bmp") << "folder.bmp" << QByteArray("FOLDER");
  }
  void refusedPicturesChangeNothing() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QByteArray path = QFile::encodeName(Path(name));
    if (bytes == "FIFO") {
      QCOMPARE(mkfifo(path.constData(), 0600), 0);
    } else if (bytes == "FOLDER") {
      QVERIFY(QDir().mkpath(Path(name)));
    } else {
      WriteFile(Path(name), bytes);
    }
    ScriptedDialogs dialogs;
    TForm1 form({});
    rt::Form1.ImageDPI = 600;
    const Bitmap source = rt::Form1.Image1, drawing = rt::Form1.Image2;
    const std::string label = rt::Form1.Label1.Caption;
    const int pos = form.History.HistoryPos;

    dialogs.file_answers.push_back(Path(name));
    Openpicture1Click(form);
    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY(!LoadImageFile(form, Path(name)));
    QCOMPARE(dialogs.messages.size(), 2);
    DropOnSourcePane(form, QUrl::fromLocalFile(Path(name)));
    QCOMPARE(dialogs.messages.size(), 3);
    // Each message is a sentence that names the file.
    for (const QString& m : dialogs.messages) {
      QVERIFY2(m.startsWith("The picture \"" + Path(name) + "\" cannot be opened"), qPrintable(m));
      QVERIFY2(m.endsWith('.'), qPrintable(m));
    }

    QVERIFY(BitmapsEqual(rt::Form1.Image1, source));
    QVERIFY(BitmapsEqual(rt::Form1.Image2, drawing));
    QCOMPARE(rt::Form1.ImageDPI, 600);
    QCOMPARE(rt::Form1.Label1.Caption, label);
    QCOMPARE(form.History.HistoryPos, pos);  // no road adds an undo step
  }

  // A JPEG with damaged entropy data opens, and the status bar says the
  // file is damaged; a whole one opens without the note.
  void damagedJpegOpensWithANote() {
    std::vector<uint8_t> jpeg;
    QVERIFY(EncodeJpeg(Ramp(64, 48), 95, jpeg, nullptr));
    const std::vector<uint8_t> whole = jpeg;
    jpeg[jpeg.size() / 2] = 0xFF;
    jpeg[jpeg.size() / 2 + 1] = 0xD3;  // a restart marker where none belongs
    WriteFile(Path("damaged.jpg"), Bytes(jpeg));
    WriteFile(Path("whole.jpg"), Bytes(whole));
    ScriptedDialogs dialogs;
    TForm1 form({});
    dialogs.file_answers.push_back(Path("damaged.jpg"));
    Openpicture1Click(form);
    QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.messages.join("; ")));
    QCOMPARE(rt::Form1.Image1.Width(), 64);
    QCOMPARE(form.Label1->text(),
             QString("damaged.jpg - 64x48 - 300 dpi - the file is damaged: parts of the picture may be grey"));
    // Dropped, it keeps the note under the name a drop gives.
    HandleDropFiles(form, QStringList{Path("damaged.jpg")});
    QVERIFY2(form.Label1->text().endsWith("- the file is damaged: parts of the picture may be grey"),
             qPrintable(form.Label1->text()));
    dialogs.file_answers.push_back(Path("whole.jpg"));
    Openpicture1Click(form);
    QCOMPARE(form.Label1->text(), QString("whole.jpg - 64x48 - 300 dpi"));
  }

  // A file whose name is not valid UTF-8 opens when dropped: its bytes come
  // from the dropped address, not from a string that would replace them.
  void droppedFileWithANameThatIsNotUtf8Opens() {
    const std::string name = WriteNotUtf8Png(Ramp(21, 13));
    ScriptedDialogs dialogs;
    TForm1 form({});
    // The address spells é as %E9, the byte of the file's name.
    DropOnSourcePane(form, QUrl::fromEncoded(QByteArray("file://") + QByteArray(name.c_str()).toPercentEncoding("/")));
    QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.messages.join("; ")));
    QCOMPARE(rt::Form1.Image1.Width(), 21);
    QCOMPARE(rt::Form1.Image2.Height(), 13);
    std::remove(name.c_str());  // a name the temporary folder's own clean-up cannot spell
  }

  // The download road against a server in this process.
  void download_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    QTest::newRow("picture") << "/picture" << true << "";
    QTest::newRow("404") << "/missing" << false << "404";
    QTest::newRow("stalled server") << "/stall" << false << "timed out";
    QTest::newRow("oversized body") << "/huge" << false << "larger than";
    QTest::newRow("not a picture") << "/page" << false << "Unrecognized file format!";
  }
  void download() {
    QFETCH(QString, path);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    LocalServer server;
    QVERIFY(server.isListening());
    std::vector<uint8_t> png;
    QVERIFY(EncodePng(Ramp(30, 20), png, nullptr));
    server.picture = Bytes(png);

    ScriptedDialogs dialogs;
    TForm1 form({});
    const Bitmap source = rt::Form1.Image1;
    const int pos = form.History.HistoryPos;
    LoadImageatStartup(form, server.Url(path));
    if (ok) {
      QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.messages.join("; ")));
      QCOMPARE(rt::Form1.Image1.Width(), 30);
      QCOMPARE(rt::Form1.Image2.Height(), 20);
      QCOMPARE(form.Label1->text(), QString("Quillography image - 30x20 - 300 dpi"));
      QCOMPARE(form.History.HistoryPos, pos + 2);
    } else {
      QCOMPARE(dialogs.messages.size(), 1);
      QVERIFY2(dialogs.messages[0].contains(message), qPrintable(dialogs.messages[0]));
      QVERIFY(BitmapsEqual(rt::Form1.Image1, source));
      QCOMPARE(form.History.HistoryPos, pos);
    }
  }

  // The address prefix ignores case; a secure address ending in .jpg is a
  // file name.
  void startupArgumentRoads() {
    LocalServer server;
    std::vector<uint8_t> png;
    QVERIFY(EncodePng(Ramp(12, 9), png, nullptr));
    server.picture = Bytes(png);
    ScriptedDialogs dialogs;
    TForm1 form({});
    LoadImageatStartup(form, server.Url("/picture").replace("http://", "HTTP://"));
    QCOMPARE(rt::Form1.Image1.Width(), 12);
    LoadImageatStartup(form, "https://example.invalid/a.jpg");
    QCOMPARE(dialogs.messages.size(), 1);  // read as a (missing) file
    LoadImageatStartup(form, Path("missing.qlp"));
    QCOMPARE(dialogs.messages.last(), QString("File not found"));
    // A picture the Open command refuses by its name is refused here with
    // the same message; an option loads nothing and says nothing.
    WriteFile(Path("moving.gif"), Bytes(test::LyingScreenGif(1, 1)));
    const int pos = form.History.HistoryPos;
    LoadImageatStartup(form, Path("moving.gif"));
    QCOMPARE(dialogs.messages.size(), 3);
    QCOMPARE(dialogs.messages.last(), QString("The picture \"" + Path("moving.gif") +
                                              "\" cannot be opened: its name does not end in .jpg, .jpeg, .png or .bmp."));
    dialogs.file_answers.push_back(Path("moving.gif"));
    Openpicture1Click(form);
    QCOMPARE(dialogs.messages.last(), dialogs.messages[2]);
    LoadImageatStartup(form, "-silent");
    QCOMPARE(dialogs.messages.size(), 4);
    QCOMPARE(form.History.HistoryPos, pos);
  }

  // A name on the command line that is not valid UTF-8 opens: its bytes are
  // taken from the command line, not from the string that replaced them.
  void commandLineNameThatIsNotUtf8Opens() {
    const std::string name = WriteNotUtf8Png(Ramp(17, 11));
    std::string program = "quillography", argument = name;
    char* argv[] = {program.data(), argument.data()};
    RememberCommandLineBytes(2, argv);
    ScriptedDialogs dialogs;
    TForm1 form({});
    LoadImageatStartup(form, QFile::decodeName(QByteArray::fromStdString(name)));
    RememberCommandLineBytes(0, nullptr);
    std::remove(name.c_str());
    QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.messages.join("; ")));
    QCOMPARE(rt::Form1.Image1.Width(), 17);
    QCOMPARE(rt::Form1.Image2.Height(), 11);
  }

  // Suggested names and the names written.
  void saveNames() {
    const std::array<int, 5> v{128, 50, 30, 0, 255};
    QCOMPARE(SuggestedSaveName("holiday.jpg", false, "", v), std::string("holiday_Quillography.jpg"));
    QCOMPARE(SuggestedSaveName("holiday.jpg", true, "Pencil sketch 1", v),
             std::string("Quillography_holiday_Pencil sketch 1_128_50_30_0_255.jpg"));
    QCOMPARE(SuggestedSaveName("Quillography image", false, "", v), std::string("Quillography image.jpg"));
    QCOMPARE(SuggestedSaveName("photo.jpeg", false, "", v), std::string("photo._Quillography.jpg"));
    QCOMPARE(SuggestedProgressSaveName("photo.jpg", 45), std::string("Quillography 45 photo.jpg"));
    QCOMPARE(SuggestedProgressSaveName("photo.png", 45), std::string("Quillography 45 photo.jpg"));
    QCOMPARE(SaveFileName("result.JPG", SaveFormat::Jpeg), std::string("result.JPG"));
    QCOMPARE(SaveFileName("x.jpeg", SaveFormat::Jpeg), std::string("x.jpeg.jpg"));
    QCOMPARE(SaveFileName("result", SaveFormat::Png), std::string("result.png"));
    QVERIFY(SaveFormatOfFilterIndex(1) == SaveFormat::Jpeg && SaveFormatOfFilterIndex(2) == SaveFormat::Png);
    QVERIFY(SaveFormatOfFilterIndex(3) == SaveFormat::Bmp && SaveFormatOfFilterIndex(0) == SaveFormat::Bmp);
  }

  // A save that cannot be written reports it and leaves no file, whole or
  // partial, in the folder.
  void failedSaveLeavesNoFile_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("folder does not exist") << "nowhere/out.png";
    QTest::newRow("file where a folder should be") << "blocker/out.jpg";
  }
  void failedSaveLeavesNoFile() {
    QFETCH(QString, target);
    WriteFile(Path("blocker"), "x");
    ScriptedDialogs dialogs;
    TForm1 form({});
    const QStringList before = QDir(dir_.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    dialogs.file_answers.push_back(Path(target));
    Savepicture1Click(form);
    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY(!QFileInfo::exists(Path(target)));
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), before);
    QVERIFY(form.Model.LastSavedFile.empty());
  }

  // The format follows the dialog's filter, whatever the typed name says;
  // the name gets that format's extension rule. Each save offers the JPEG
  // filter first again, even after another filter was chosen.
  void saveFormatFollowsFilter_data() {
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("signature");
    const QByteArray png("\x89PNG", 4), bmp("BM"), jpeg("\xFF\xD8", 2);
    QTest::newRow("PNG, no extension") << 2 << "result" << "result.png" << png;
    QTest::newRow("PNG typed as .jpg") << 2 << "result.jpg" << "result.jpg.png" << png;
    QTest::newRow("PNG, .PNG kept") << 2 << "result.PNG" << "result.PNG" << png;
    QTest::newRow("BMP typed as .png: no extension check") << 3 << "result.png" << "result.png" << bmp;
    QTest::newRow("BMP, no extension") << 3 << "result" << "result" << bmp;
    QTest::newRow("JPEG, .JPG kept") << 1 << "result.JPG" << "result.JPG" << jpeg;
    QTest::newRow("JPEG typed as .jpeg") << 1 << "x.jpeg" << "x.jpeg.jpg" << jpeg;
    QTest::newRow("JPEG typed as .bmp") << 1 << "x.bmp" << "x.bmp.jpg" << jpeg;
  }
  void saveFormatFollowsFilter() {
    QFETCH(int, filter);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QByteArray, signature);
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    TForm1 form({});
    rt::Form1.Image2 = Ramp(24, 16);
    rt::Form1.ImageDPI = 600;
    dialogs.file_answers.push_back(dir.filePath("first"));
    dialogs.filter_answers.push_back(3);
    Savepicture1Click(form);
    dialogs.file_answers.push_back(dir.filePath(typed));
    dialogs.filter_answers.push_back(filter);
    Savepicture1Click(form);
    QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.messages.join("; ")));
    QCOMPARE(dialogs.filters_offered, QList<int>({1, 1}));

    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    QCOMPARE(files, QStringList({"first", written}));
    std::vector<uint8_t> bytes;
    QVERIFY(ReadWholeFile(dir.filePath(written).toStdString(), bytes, nullptr));
    QVERIFY(Bytes(bytes).startsWith(signature));
    Bitmap back;
    QVERIFY(DecodePicture(bytes.data(), bytes.size(), back, nullptr));
    QCOMPARE(back.Width(), 24);
    if (filter == 1) QCOMPARE(ReadJpegDensityBytes(bytes.data(), bytes.size()), 600);
    if (filter == 2) QCOMPARE(int(bytes[25]), 6);  // colour type RGB with alpha
    if (filter != 1) QVERIFY(BitmapsEqual(back, rt::Form1.Image2));
    QCOMPARE(QString::fromStdString(form.Model.LastSavedFile), dir.filePath(written));
  }

  // A folder of the chosen name is refused with a message naming it, before
  // any overwrite question; nothing is written.
  void saveOntoAFolderRefusedBeforeTheQuestion() {
    QTemporaryDir dir;
    const QString target = dir.filePath("taken.bmp");
    QVERIFY(QDir().mkpath(target));
    ScriptedDialogs dialogs;
    TForm1 form({});
    dialogs.file_answers.push_back(target);
    dialogs.filter_answers.push_back(3);
    Savepicture1Click(form);
    QVERIFY(dialogs.questions.isEmpty());
    QCOMPARE(dialogs.messages,
             QStringList({"The picture cannot be saved as \"" + target + "\": a folder of that name is in the way."}));
    QVERIFY(QFileInfo(target).isDir());
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({"taken.bmp"}));
  }

  // A picture taller than JPEG can hold opens without a message and can be
  // undone: its history snapshots are lossless.
  void pictureTallerThanJpegOpensAndUndoes() {
    const Bitmap tall = Ramp(1, 70000);
    std::vector<uint8_t> bmp;
    QVERIFY(EncodeBmp(tall, bmp, nullptr));
    WriteFile(Path("tall.bmp"), Bytes(bmp));
    WriteFile(Path("small.bmp"), [] {
      std::vector<uint8_t> v;
      EncodeBmp(Ramp(8, 6), v, nullptr);
      return Bytes(v);
    }());
    ScriptedDialogs dialogs;
    TForm1 form({});
    QVERIFY(LoadImageFile(form, Path("tall.bmp")));
    QVERIFY(LoadImageFile(form, Path("small.bmp")));
    QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.messages.join("; ")));
    Annuler1Click(form);  // the drawing
    Annuler1Click(form);  // the source
    QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.messages.join("; ")));
    QVERIFY(BitmapsEqual(rt::Form1.Image1, tall));
    QCOMPARE(form.Label1->text(), QString("Quillography image - 1x70000 - 300 dpi"));  // the name the file road keeps
  }

  // An existing file is replaced only on OK; either answer ends the
  // command normally, and only the file written is recorded.
  void overwriteQuestion_data() {
    QTest::addColumn<bool>("answer");
    QTest::newRow("OK replaces") << true;
    QTest::newRow("Cancel keeps the old file") << false;
  }
  void overwriteQuestion() {
    QFETCH(bool, answer);
    QTemporaryDir dir;
    const QString target = dir.filePath("old.bmp");
    WriteFile(target, "old bytes");
    ScriptedDialogs dialogs;
    TForm1 form({});
    dialogs.file_answers.push_back(target);
    dialogs.filter_answers.push_back(3);
    dialogs.confirm_answers.push_back(answer);
    Savepicture1Click(form);
    QCOMPARE(dialogs.questions, QStringList({Messages().OverwriteFileMsg}));
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll().startsWith("BM"), answer);
    QCOMPARE(QString::fromStdString(form.Model.LastSavedFile), answer ? target : QString());
    QCOMPARE(QString::fromStdString(form.Model.SaveFolder), answer ? dir.path() : QString());
  }

  // The waits of each command, in order: the preview's end before opening,
  // the cover, the clipboard's hand-over.
  void waits_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("parametersShown");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("open, parameters window shown") << "open" << true << QList<int>{1001, 850};
    QTest::newRow("open, parameters window hidden") << "open" << false << QList<int>{850};
    QTest::newRow("open cancelled, parameters window shown") << "cancel" << true << QList<int>{1001};
    QTest::newRow("paste") << "paste" << false << QList<int>{300, 200};
    QTest::newRow("copy") << "copy" << false << QList<int>{200, 500};
  }
  void waits() {
    QFETCH(QString, command);
    QFETCH(bool, parametersShown);
    QFETCH(QList<int>, expected);
    ScriptedDialogs dialogs;
    TForm1 form({});
    WriteFile(Path("w.png"), [] {
      std::vector<uint8_t> png;
      EncodePng(Ramp(8, 6), png, nullptr);
      return Bytes(png);
    }());
    rt::Form4.Visible = parametersShown;
    if (command == "open") dialogs.file_answers.push_back(Path("w.png"));
    if (command == "open" || command == "cancel") Openpicture1Click(form);
    if (command == "paste") Colleruneimagedepuislepressepapier1Click(form);
    if (command == "copy") Copierledessindanslepressepapier1Click(form);
    QCOMPARE(waits_, expected);
    if (parametersShown) QVERIFY(rt::Form2.StopRequested);
  }

  // A right click on the source offers Open and Paste, on the drawing Save
  // and Copy; each item runs its command.
  void panePopupMenus() {
    ScriptedDialogs dialogs;
    TForm1 form({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    rt::Form1.Image1 = Ramp(40, 30);
    rt::Form1.Image2 = Bitmap(50, 36);
    rt::Form1.Image2.Fill(0x123456);
    form.RefreshDrawing();
    // The pop-up's item texts once a right click on the pane has opened it.
    const auto popUp = [](PicturePane* pane, QMenu* menu) {
      QTest::mousePress(pane, Qt::RightButton, {}, QPoint(3, 3));
      QTest::mouseRelease(pane, Qt::RightButton, {}, QPoint(3, 3));
      QStringList texts;
      if (!QTest::qWaitFor([menu] { return menu->isVisible(); })) return texts;
      for (QAction* a : menu->actions()) texts << a->text();
      return texts;
    };
    // Clicks the item; true once the menu has closed.
    const auto choose = [](QMenu* menu, const char* item) {
      QAction* a = menu->findChild<QAction*>(item);
      if (!a) return false;
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
      return QTest::qWaitFor([menu] { return !menu->isVisible(); });
    };

    QCOMPARE(popUp(form.Image1, form.PopupActionBar1),
             (QStringList{"Open a picture", "Paste image from clipboard"}));
    WriteFile(Path("popup.jpg"), Jpeg(Ramp(24, 18), 300));
    dialogs.file_answers.push_back(Path("popup.jpg"));
    QVERIFY(choose(form.PopupActionBar1, "Ouvriruneimage"));
    QCOMPARE(form.Label1->text(), QString("popup.jpg - 24x18 - 300 dpi"));

    QImage shot(33, 22, QImage::Format_RGB32);
    shot.fill(QColor(200, 10, 10));
    QApplication::clipboard()->setImage(shot);
    if (!QApplication::clipboard()->image().isNull()) {
      QCOMPARE(popUp(form.Image1, form.PopupActionBar1).size(), 2);
      QVERIFY(choose(form.PopupActionBar1, "Colleruneimage"));
      QCOMPARE(rt::Form1.Image1.Width(), 33);
    }

    QCOMPARE(popUp(form.Image2, form.PopupActionBar2),
             (QStringList{QString::fromUtf8("Save the drawing as\u2026"), "Copy drawing to clipboard",
                          "Swap left and right images"}));
    QVERIFY(choose(form.PopupActionBar2, "Sauvegarderdessin"));  // the dialog is cancelled
    QCOMPARE(dialogs.save_suggestions.size(), 1);
    rt::Form1.Image2.Fill(0x00FF00);
    QCOMPARE(popUp(form.Image2, form.PopupActionBar2).size(), 3);
    QVERIFY(choose(form.PopupActionBar2, "Copierdanspp"));
    if (!QApplication::clipboard()->image().isNull())
      QCOMPARE(QApplication::clipboard()->image().pixelColor(0, 0), QColor(0, 255, 0));
    // The third item swaps the pictures.
    const Bitmap drawing = rt::Form1.Image2;
    QCOMPARE(popUp(form.Image2, form.PopupActionBar2).size(), 3);
    QVERIFY(choose(form.PopupActionBar2, "SwapImages"));
    QVERIFY(BitmapsEqual(rt::Form1.Image1, drawing));
  }

  // A bitmap on the clipboard becomes the source; the drawing follows only
  // when the sizes differ.
  void pasteReplacesDrawingOnlyWhenSizesDiffer_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("drawingReplaced");
    QTest::newRow("same size as the drawing") << 40 << false;
    QTest::newRow("other size") << 41 << true;
  }
  void pasteReplacesDrawingOnlyWhenSizesDiffer() {
    QFETCH(int, width);
    QFETCH(bool, drawingReplaced);
    ScriptedDialogs dialogs;
    TForm1 form({});
    rt::Form1.Image1 = Ramp(40, 30);
    rt::Form1.Image2 = Bitmap(40, 30);
    rt::Form1.Image2.Fill(0x123456);
    form.Model.DrawingUnprocessed = false;
    QImage shot(width, 30, QImage::Format_RGB32);
    shot.fill(QColor(200, 10, 10));
    QApplication::clipboard()->setImage(shot);
    if (QApplication::clipboard()->image().isNull()) QSKIP("no clipboard on this platform");
    const int pos = form.History.HistoryPos;
    Colleruneimagedepuislepressepapier1Click(form);
    QCOMPARE(rt::Form1.Image1.Width(), width);
    QCOMPARE(rt::Form1.Image1.Pixel(0, 0), TColor(0x0A0AC8));
    QCOMPARE(rt::Form1.Image2.Pixel(0, 0) != TColor(0x123456), drawingReplaced);
    QCOMPARE(form.Model.DrawingUnprocessed, drawingReplaced);
    QCOMPARE(form.Model.SourceName, std::string("Quillography image"));
    QCOMPARE(form.History.HistoryPos, pos + 2);
  }

  // Opening never enlarges: a small picture stays at 100 %; a large one
  // gets the largest zoom at which it fits the wider pane. Cancelling the
  // dialog refits the zoom to the pictures already there.
  void openingFitsTheZoom_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("150 x 100 stays at 100 %") << 150 << 100 << false;
    QTest::newRow("4000 x 3000 fits") << 4000 << 3000 << false;
    QTest::newRow("cancelled over a 4000 x 3000 picture") << 4000 << 3000 << true;
  }
  void openingFitsTheZoom() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, cancelled);
    std::vector<uint8_t> bmp;
    QVERIFY(EncodeBmp(Ramp(width, height), bmp, nullptr));
    WriteFile(Path("fit.bmp"), Bytes(bmp));
    ScriptedDialogs dialogs;
    TForm1 form({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    if (cancelled) {
      QVERIFY(LoadImageFile(form, Path("fit.bmp")));
      form.TrackBar3->setValue(300);
    } else {
      dialogs.file_answers.push_back(Path("fit.bmp"));
    }
    Openpicture1Click(form);
    QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.messages.join("; ")));
    QCOMPARE(rt::Form1.Image1.Width(), width);
    // The wider pane; the drawing's when both are as wide.
    const bool source = form.ScrollBox1->width() > form.ScrollBox2->width();
    const QWidget* pane = source ? static_cast<QWidget*>(form.PaintBox1) : form.PaintBox2;
    const int fit = std::min({pane->width() * 100 / width, pane->height() * 100 / height, 100});
    QVERIFY(fit < 100 || width == 150);
    QCOMPARE(form.TrackBar3->value(), fit);
    // Shown at that zoom, centred in its pane.
    QCOMPARE(form.Image2->width(), width * fit / 100);
    QCOMPARE(form.Image2->x(), (form.ScrollBox2->width() - form.Image2->width()) / 2);
  }
};

QTEST_MAIN(PictureCommandsTest)
#include "picture_commands_test.moc"
