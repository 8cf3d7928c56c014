// The information windows: the about window's cylinder (its table, its
// frames on a banner whose columns say where they came from, the banner
// itself) and its close rule, the notice window, the donation and credits
// windows by language and their links, and the splash window's shadow
// question; and the about window reached through the Help menu.
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/eventloop/dialogs.h"
#include "app/localisation/about_window.h"
#include "app/localisation/credits_window.h"
#include "app/localisation/cylinder.h"
#include "app/localisation/donation_window.h"
#include "app/localisation/interface_texts.h"
#include "app/localisation/languages.h"
#include "app/localisation/notice_window.h"
#include "app/localisation/splash_window.h"
#include "app/localisation/text_table.h"
#include "app/main/main_window.h"
#include "app/main/qt_bitmap.h"
#include "app/main/web_site.h"
#include "app/program_main.h"
#include "app/windows.h"
#include "imaging/resample.h"
#include "imaging/runtime.h"

using namespace quill;
using namespace quill::app;

namespace {

// A banner whose every column tells where it came from: blue and green
// carry the column number, red is full; all three lose the same shade.
constexpr int kCodeBase = 60, kCodeSpan = 190;
Bitmap CodedBanner() {
  Bitmap b(kBannerWidth, kBannerHeight);
  for (int y = 0; y < kBannerHeight; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < kBannerWidth; ++x) {
      row[3 * x + 0] = static_cast<uint8_t>(kCodeBase + x % kCodeSpan);
      row[3 * x + 1] = static_cast<uint8_t>(kCodeBase + x / kCodeSpan);
      row[3 * x + 2] = 255;
    }
  }
  return b;
}

struct Decoded {
  int column;
  int shade;
};
Decoded Decode(const Bitmap& view, int x, int y) {
  const uint8_t* p = view.ScanLine(y) + 3 * x;
  const int shade = 255 - p[2];
  return {(p[0] + shade - kCodeBase) + kCodeSpan * (p[1] + shade - kCodeBase), shade};
}

Bitmap BlackView() {
  Bitmap v(kCylinderViewWidth, kCylinderViewHeight);
  for (int y = 0; y < v.Height(); ++y) std::memset(v.ScanLine(y), 0, static_cast<size_t>(v.Width()) * 3);
  return v;
}

// The close box: a close request from the window system.
void CloseBox(QWidget* w) {
  QCloseEvent e;
  QSpontaneKeyEvent::setSpontaneous(&e);
  QApplication::sendEvent(w->windowHandle(), &e);
}

bool HasColourNear(const QImage& img, const QRect& area, QRgb colour, int tolerance) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb p = img.pixel(x, y);
      if (std::abs(qRed(p) - qRed(colour)) + std::abs(qGreen(p) - qGreen(colour)) +
              std::abs(qBlue(p) - qBlue(colour)) <=
          tolerance)
        return true;
    }
  return false;
}

bool AllBlack(const QImage& img, const QRect& area) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) != 0) return false;
  return true;
}

// Runs Check on the next modal window the code under test opens.
void OnNextModal(std::function<void(QWidget*)> check) {
  QTimer::singleShot(0, [check] {
    QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
    check(QApplication::activeModalWidget());
  });
}

struct Browser {
  Browser() { SetBrowserOpener([this](const QUrl& u) { opened << u.toString(); }); }
  ~Browser() { SetBrowserOpener(nullptr); }
  QStringList opened;
};

}  // namespace

class InfoWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { SetLanguageEnglish(); }

  void theCylinderTable() {
    const auto& t = CylinderTable();
    // floor(cos(k pi / 360) * 114): a few angles, the middle's two zeros
    // and the edges' doubled columns.
    const QList<QPair<int, int>> rows{{0, 114}, {1, 113}, {90, 80}, {178, 1}, {179, 0},
                                      {180, 0}, {181, -1}, {270, -81}, {359, -114}, {360, -114}};
    for (const auto& [k, value] : rows) QVERIFY2(t[static_cast<size_t>(k)] == value, qPrintable(QString::number(k)));
    // Falling by at most one column per step: no view column is skipped.
    for (int k = 1; k <= kCylinderSteps; ++k) {
      const int step = t[static_cast<size_t>(k - 1)] - t[static_cast<size_t>(k)];
      QVERIFY(step == 0 || step == 1);
    }
  }

  // Which banner column each view column shows, and how dark.
  void cylinderFrames_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("shade");
    // The edges: k = 360 down to 345 all land on 5, the last drawn wins;
    // only k = 0 reaches 233. Only k = 90 lands on 199.
    QTest::newRow("left edge") << 0 << 5 << 15 << 57;
    QTest::newRow("middle") << 0 << 119 << 181 << 0;
    QTest::newRow("right edge") << 0 << 233 << 360 << 57;
    QTest::newRow("between") << 0 << 199 << 270 << 40;
    QTest::newRow("turned by one") << 1 << 119 << 182 << 0;
    // Inside a frame the banner column wraps from 1139 to 0.
    QTest::newRow("wraps in the frame") << 1000 << 233 << 220 << 57;
    QTest::newRow("wraps in the middle") << 1000 << 119 << 41 << 0;
    QTest::newRow("last start column") << 1139 << 5 << 14 << 57;
  }
  void cylinderFrames() {
    QFETCH(int, start);
    QFETCH(int, x);
    QFETCH(int, column);
    QFETCH(int, shade);
    const Bitmap banner = CodedBanner();
    Bitmap view = BlackView();
    QCOMPARE(DrawCylinderFrame(banner, start, view), (start + 361) % kBannerWidth);
    for (int y : {0, 57, kBannerHeight - 1}) {
      const Decoded d = Decode(view, x, y);
      QCOMPARE(d.column, column);
      QCOMPARE(d.shade, shade);
    }
    // Outside the cylinder the view stays black; inside nothing does.
    for (int col = 0; col < kCylinderViewWidth; ++col) {
      const uint8_t* p = view.ScanLine(30) + 3 * col;
      const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
      QVERIFY2(black == (col < 5 || col > 233), qPrintable(QString::number(col)));
    }
  }

  void theBanner() {
    const QImage emblem = PaintNamedEmblem();
    const QImage banner = PaintBanner(emblem, TSplashForm::kVersionText);
    QCOMPARE(banner.size(), QSize(kBannerWidth, kBannerHeight));
    // The named emblem at (250, 5), where no text covers it.
    QCOMPARE(banner.copy(250, 5, 280, 75), emblem.copy(0, 0, 280, 75).convertToFormat(banner.format()));
    // The version in red below the name, the author line in grey beside it.
    QVERIFY(HasColourNear(banner, QRect(535, 82, 120, 20), qRgb(255, 0, 0), 60));
    QVERIFY(HasColourNear(banner, QRect(640, 40, 400, 26), qRgb(0x80, 0x80, 0x80), 20));
    // Black elsewhere, so the ends meet when the banner wraps.
    QVERIFY(AllBlack(banner, QRect(0, 0, 250, kBannerHeight)));
    QVERIFY(AllBlack(banner, QRect(1120, 0, 20, kBannerHeight)));
    // The about window turns this banner.
    TForm3 about;
    QCOMPARE(ImageFromBitmap(about.Banner), banner.convertToFormat(QImage::Format_RGB888).convertToFormat(
                                                ImageFromBitmap(about.Banner).format()));
  }

  // The close box while the cylinder turns stops it; the window goes
  // 300 ms later, or at once on a second request.
  void theAboutCloseRule_data() {
    QTest::addColumn<bool>("secondRequest");
    QTest::newRow("one request") << false;
    QTest::newRow("two requests") << true;
  }
  void theAboutCloseRule() {
    QFETCH(bool, secondRequest);
    FakeTimerClock clock;
    TForm3 about(nullptr, &clock);
    about.show();
    about.FormActivate();
    QVERIFY(about.Rotating());
    QCOMPARE(about.StartColumn(), 1);
    clock.Advance(50);  // five more frames
    QCOMPARE(about.StartColumn(), 6);
    const Bitmap shown = about.Image2->Picture;
    Bitmap expected = BlackView();
    DrawCylinderFrame(about.Banner, 5, expected);
    QVERIFY(BitmapsEqual(shown, expected));

    CloseBox(&about);
    QVERIFY(about.isVisible());
    QVERIFY(about.StopRotation && !about.Rotating());
    QCOMPARE(about.Timer1.Interval(), 300);
    if (secondRequest) {
      CloseBox(&about);
      QVERIFY(!about.isVisible());
      QVERIFY(!about.Timer1.Armed());
      return;
    }
    clock.Advance(299);
    QVERIFY(about.isVisible());
    QCOMPARE(about.StartColumn(), 6);  // the cylinder stood still
    clock.Advance(1);
    QVERIFY(!about.isVisible());
    QCOMPARE(about.result(), int(QDialog::Accepted));
    // Shown again, it turns afresh from the first column.
    about.show();
    about.FormActivate();
    QVERIFY(about.Rotating() && !about.StopRotation);
    QCOMPARE(about.StartColumn(), 1);
    // Esc is a close request like the close box.
    QTest::keyClick(&about, Qt::Key_Escape);
    QVERIFY(about.isVisible() && about.StopRotation);
    QTest::keyClick(&about, Qt::Key_Escape);
    QVERIFY(!about.isVisible());
    // The program's own close (the main window's end) needs no second ask.
    about.show();
    about.FormActivate();
    about.close();
    QVERIFY(!about.isVisible() && !about.Rotating());
  }

  void theAboutLinks() {
    Browser browser;
    FakeTimerClock clock;
    TForm3 about(nullptr, &clock);
    about.show();
    about.FormActivate();
    QCOMPARE(about.Label1->text(), QString("quillography.example"));
    QCOMPARE(about.Label1->toolTip(), QString("Go to Quillography homepage"));
    QTest::mouseClick(about.Label1, Qt::LeftButton);
    QCOMPARE(browser.opened, QStringList{"https://quillography.example/"});
    QVERIFY(about.StopRotation && !about.Rotating());
    clock.Advance(300);
    QVERIFY(!about.isVisible());
  }

  // The notice link: the about window is invisible while the notice is
  // open and closes 300 ms after it; the notice's language follows the
  // interface's.
  void theNotice_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("french");
    QTest::newRow("English") << "English" << false;
    QTest::newRow("German") << "German" << false;
    QTest::newRow("French") << "French" << true;
  }
  void theNotice() {
    QFETCH(QString, language);
    QFETCH(bool, french);
    if (language == "French") SetLanguageFrench();
    if (language == "German") SetLanguageGerman();
    FakeTimerClock clock;
    TForm3 about(nullptr, &clock);
    about.show();
    about.FormActivate();
    QCOMPARE(about.Label2->isVisibleTo(&about), !french);
    QCOMPARE(about.Label3->isVisibleTo(&about), french);
    const TextTable english = TextTable::FromResource(":/notice/English.txt");
    const TextTable frenchNotice = TextTable::FromResource(":/notice/French.txt");
    QCOMPARE(english.Count(), 13);
    QCOMPARE(frenchNotice.Count(), 10);
    bool checked = false;
    OnNextModal([&](QWidget* w) {
      auto* notice = qobject_cast<TCopyright*>(w);
      QVERIFY(notice);
      QCOMPARE(about.windowOpacity(), 0.0);
      QVERIFY(!about.Rotating());
      QCOMPARE(notice->Memo1->isVisible(), french);
      QCOMPARE(notice->Memo2->isVisible(), !french);
      QPlainTextEdit* shown = french ? notice->Memo1 : notice->Memo2;
      QCOMPARE(shown->toPlainText(), (french ? frenchNotice : english).Lines().join('\n').replace(QChar(0xA0), ' '));
      QVERIFY(shown->isReadOnly());
      checked = true;
      notice->close();
    });
    QTest::mouseClick(french ? about.Label3 : about.Label2, Qt::LeftButton);
    QVERIFY(checked);
    QCOMPARE(about.windowOpacity(), 1.0);
    QVERIFY(about.isVisible());
    // The window system gives the about window back its activation once
    // the notice has gone; the window still closes.
    about.FormActivate();
    QVERIFY(!about.Rotating());
    clock.Advance(300);
    QVERIFY(!about.isVisible());
  }

  // The donation text and button by language, as the window is shown.
  void theDonationWindow_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<bool>("frenchButton");
    QTest::newRow("English") << "English" << "English" << false;
    QTest::newRow("German has none of its own") << "German" << "English" << false;
    QTest::newRow("French") << "French" << "French" << true;
    QTest::newRow("Polish") << "Polish" << "Polish" << false;
    QTest::newRow("Japanese") << "Japanese" << "Japanese" << false;
    QTest::newRow("Hangul") << "Hangul" << "Hangul" << false;
  }
  void theDonationWindow() {
    QFETCH(QString, language);
    QFETCH(QString, memo);
    QFETCH(bool, frenchButton);
    for (const LanguageRow& row : LanguageTable())
      if (language == QLatin1String(row.name)) row.routine();
    TForm8 donation;
    donation.show();
    // (The text box hands no-break spaces back as plain ones.)
    const QString text =
        TextTable::FromResource(":/donation/" + memo + ".txt").Lines().join('\n').replace(QChar(0xA0), ' ');
    QVERIFY(!text.isEmpty());
    QCOMPARE(donation.Memo2->toPlainText(), text);
    QVERIFY(donation.Memo2->isReadOnly() && donation.Memo2->focusPolicy() == Qt::NoFocus);
    QCOMPARE(donation.Image2->isVisible(), frenchButton);
    QCOMPARE(donation.Image1->isVisible(), !frenchButton);
    // Shown again after a switch to English: the English text.
    donation.hide();
    SetLanguageEnglish();
    donation.show();
    QCOMPARE(donation.Memo2->toPlainText(), TextTable::FromResource(":/donation/English.txt").Lines().join('\n'));
    QVERIFY(donation.Image1->isVisible());
  }

  void theDonationButtons() {
    Browser browser;
    TForm8 donation;
    QCOMPARE(donation.Button1->text(), QString("Cancel"));
    QCOMPARE(donation.ListBox2->count(), 7);
    QCOMPARE(donation.ListBox2->currentRow(), 1);
    QCOMPARE(donation.ListBox2->item(6)->text(), QString("$15 - caffeine overload!"));
    QVERIFY(donation.Label1->isHidden() && donation.ListBox2->isHidden());
    // The two pictures differ in their lettering only.
    const QImage en = PaintDonateButton(false), fr = PaintDonateButton(true);
    QCOMPARE(en.size(), QSize(136, 60));
    QVERIFY(en != fr);
    QCOMPARE(en.copy(0, 0, 40, 60), fr.copy(0, 0, 40, 60));
    QCOMPARE(qAlpha(en.pixel(0, 59)), 0);
    QCOMPARE(donation.Image1->toolTip(), QString("Thank you!"));
    QCOMPARE(donation.Image2->toolTip(), QString("Merci !"));
    donation.show();
    QTest::mouseClick(donation.Image1, Qt::LeftButton);
    QCOMPARE(browser.opened, QStringList{"https://quillography.example/donate/"});
    QVERIFY(!donation.isVisible());
    donation.show();
    QTest::mouseClick(donation.Button1, Qt::LeftButton);
    QVERIFY(!donation.isVisible());
    QCOMPARE(browser.opened.size(), 1);
  }

  void theCreditsWindow() {
    Browser browser;
    TForm12 credits;
    credits.show();
    const TextTable english = TextTable::Embedded("English");
    for (int i = 1; i <= kCreditLabels; ++i)
      QCOMPARE(credits.Labels[static_cast<size_t>(i - 1)]->text(), CreditLabelText(english, i));
    QVERIFY(credits.Labels[4]->text().startsWith("Italian translation: "));
    // Five open their translation's page; Spanish shows no hand for it.
    const QList<QPair<int, QString>> links{{5, "it"}, {6, "pl"}, {8, "ro"}, {9, "es"}, {15, "hu"}};
    for (const auto& [label, code] : links) {
      QLabel* l = credits.Labels[static_cast<size_t>(label - 1)];
      QCOMPARE(l->cursor().shape(), label == 9 ? Qt::ArrowCursor : Qt::PointingHandCursor);
      browser.opened.clear();
      QTest::mouseClick(l, Qt::LeftButton);
      QCOMPARE(browser.opened, QStringList{"https://quillography.example/translations/" + code + "/"});
    }
    browser.opened.clear();
    QTest::mouseClick(credits.Labels[0], Qt::LeftButton);
    QVERIFY(browser.opened.isEmpty());
    QTest::mouseClick(credits.Label25, Qt::LeftButton);
    QCOMPARE(browser.opened, QStringList{"mailto:security@quillography.example"});
    QCOMPARE(credits.Label25->text(), QString("security@quillography.example"));
    // Another language rewrites the lines, the names stay.
    SetLanguageGerman();
    QCOMPARE(credits.Labels[0]->text(), CreditLabelText(TextTable::Embedded("German"), 1));
    QVERIFY(credits.Labels[0]->text().endsWith(CreditNameOfLabel(1)));
    QTest::mouseClick(credits.Button1, Qt::LeftButton);
    QVERIFY(!credits.isVisible());
  }

  void theSplashShadow_data() {
    QTest::addColumn<int>("platform");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<QString>("servicePack");
    QTest::addColumn<int>("code");
    QTest::newRow("9x 4.0") << 1 << 4 << 0 << "" << 1;
    QTest::newRow("9x 4.10") << 1 << 4 << 10 << " B" << 2;
    QTest::newRow("9x 4.10 A") << 1 << 4 << 10 << " A" << 3;
    QTest::newRow("9x 4.90") << 1 << 4 << 90 << "" << 5;
    QTest::newRow("NT 4") << 2 << 4 << 0 << "" << 4;
    QTest::newRow("NT 5.0") << 2 << 5 << 0 << "" << 6;
    QTest::newRow("NT 5.1") << 2 << 5 << 1 << "" << 7;
    QTest::newRow("NT 5.2") << 2 << 5 << 2 << "" << 0;
    QTest::newRow("NT 6.1") << 2 << 6 << 1 << "" << 8;
    QTest::newRow("NT 10.0") << 2 << 10 << 0 << "" << 8;
    QTest::newRow("other platform") << 3 << 10 << 0 << "" << 0;
  }
  void theSplashShadow() {
    QFETCH(int, platform);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(QString, servicePack);
    QFETCH(int, code);
    QCOMPARE(WindowsVersionCode({platform, major, minor, servicePack.toStdString()}), code);
    QCOMPARE(SplashDropShadow(code), code == 7 || code == 8);
    // Here there is no such report: no shadow asked for.
    QCOMPARE(GetWindowsVersion(), 0);
    QVERIFY(!SplashDropShadow(GetWindowsVersion()));
  }

  // Help > About in the running program: the cylinder turns, the close
  // box stops it and the window goes shortly after.
  void aboutThroughTheHelpMenu() {
    rt::ResetRuntimeState();
    ScriptedDialogs dialogs;
    auto program = std::make_unique<Program>(ProgramOptions{false});
    program->Start({});
    QTest::qWait(50);
    Form1->Apropos1->trigger();
    QTRY_VERIFY(Form3->isVisible());
    QTRY_VERIFY(Form3->Rotating());
    const int first = Form3->StartColumn();
    QTRY_VERIFY(Form3->StartColumn() > first + 3);
    QCOMPARE(Form3->Label1->text(), QString("quillography.example"));
    CloseBox(Form3);
    QVERIFY(Form3->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!Form3->isVisible(), 2000);
    // The donation and credits windows from their entries.
    Form1->Coffee1->trigger();
    QTRY_VERIFY(Form8->isVisible());
    QVERIFY(!Form8->Memo2->toPlainText().isEmpty());
    Form1->Thx1->trigger();
    QTRY_VERIFY(Form12->isVisible());
    program.reset();
    rt::ResetRuntimeState();
  }
};

QTEST_MAIN(InfoWindowsTest)
#include "info_windows_test.moc"
