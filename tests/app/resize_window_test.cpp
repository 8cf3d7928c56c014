// Resizing the source: the lenient integer conversion, the ratio arithmetic
// of the pixel and percent edits and their bars, and the window on the
// running program, typed into through its edits: OK through the button and
// through Enter, the live preview restarted, the status label, the two
// history entries, the desktop size, a size under 2, and the logo and the
// caption while the window is closed.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QtTest>

#include "app/main/main_window.h"
#include "app/parameters/hd_window.h"
#include "app/parameters/parameters_window.h"
#include "app/tools/modify_source_window.h"
#include "app/tools/number_text.h"
#include "app/tools/resize_model.h"
#include "app/tools/resize_window.h"
#include "app/tools/text_window.h"
#include "app/windows.h"
#include "imaging/resample.h"
#include "imaging/runtime.h"
#include "tests/app/source_tools_fixture.h"

using namespace quill;
using namespace quill::app;

namespace {

// The fields of a model on a source of w x h, just activated.
ResizeModel Activated(int w, int h) {
  ResizeModel m;
  m.SetCurrentSize(w, h);
  m.Activate();
  return m;
}

using Window = StartedWindows;

// Opens the window with Ctrl+R's command.
TForm10& OpenWindow() {
  Form1->ResizeSource1->trigger();
  TForm10& f = *Form10;
  if (!f.isVisible()) qFatal("the resize window did not open");
  return f;
}

// Replaces an edit's text the way the user does: selects it all and types
// over it (each key's release rewrites the fields as it goes).
void Type(QLineEdit* e, const QString& text) {
  e->setFocus();
  e->selectAll();
  QTest::keyClicks(e, text);
}

QStringList EditTexts(const TForm10& f) {
  return {f.Edit1->text(), f.Edit2->text(), f.Edit3->text(), f.Edit4->text()};
}

}  // namespace

class ResizeWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { TForm1::SplashAnimationEnabled = false; }

  // Digits with an optional sign give their value; anything else, the
  // empty text too, the fallback.
  void lenientInteger_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("digits") << "375" << 375;
    QTest::newRow("negative offset") << "-20" << -20;
    QTest::newRow("plus sign") << "+7" << 7;
    QTest::newRow("empty") << "" << 100;
    QTest::newRow("sign alone") << "-" << 100;
    QTest::newRow("letters") << "abc" << 100;
    QTest::newRow("digits and letters") << "12a" << 100;
    QTest::newRow("blank inside") << "1 2" << 100;
    QTest::newRow("too long") << "99999999999" << 2147483647;
    QTest::newRow("too long below") << "-99999999999" << -2147483647 - 1;
  }
  void lenientInteger() {
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(IntegerOr(text.toStdString(), 100), expected);
  }

  // The edits and the ratio, on the Part's cases: the text typed into one
  // field and what the four fields and the bars show after it.
  void ratioTable_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("field");  // 1..4: Edit1 .. Edit4
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("keepRatio");
    QTest::addColumn<QStringList>("shown");  // Edit1 .. Edit4
    QTest::addColumn<int>("bar1");
    QTest::addColumn<int>("bar2");
    QTest::newRow("width 500 of 1000 x 750") << 1000 << 750 << 1 << "500" << true
                                             << QStringList{"500", "375", "50", "50"} << 500 << 375;
    QTest::newRow("height 333: (333000 div 750) x 1000 div 1000")
        << 1000 << 750 << 2 << "333" << true << QStringList{"444", "333", "44", "44"} << 444 << 333;
    QTest::newRow("width 4000 held at 3 x") << 1000 << 750 << 1 << "4000" << true
                                            << QStringList{"3000", "2250", "300", "300"} << 3000 << 2250;
    QTest::newRow("percent 350 held at 300") << 1000 << 750 << 3 << "350" << true
                                             << QStringList{"3000", "2250", "300", "300"} << 3000 << 2250;
    QTest::newRow("height percent 40") << 1000 << 750 << 4 << "40" << true
                                       << QStringList{"400", "300", "40", "40"} << 400 << 300;
    QTest::newRow("ratio free: the height stays") << 1000 << 750 << 1 << "500" << false
                                                  << QStringList{"500", "750", "50", "100"} << 500 << 750;
    QTest::newRow("letters: that side back to the current size")
        << 1000 << 750 << 1 << "12x" << true << QStringList{"1000", "750", "100", "100"} << 1000 << 750;
    QTest::newRow("letters in a percent") << 1000 << 750 << 4 << "ab" << true
                                          << QStringList{"1000", "750", "100", "100"} << 1000 << 750;
    QTest::newRow("empty becomes 0, the bar 1") << 1000 << 750 << 1 << "" << true
                                                << QStringList{"0", "0", "0", "0"} << 1 << 1;
    QTest::newRow("0 % makes the bar 1") << 1000 << 750 << 3 << "0" << true
                                         << QStringList{"1", "0", "0", "0"} << 1 << 1;
    QTest::newRow("odd sizes truncate") << 641 << 479 << 1 << "100" << true
                                        << QStringList{"100", "74", "15", "15"} << 100 << 74;
  }
  void ratioTable() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, field);
    QFETCH(QString, typed);
    QFETCH(bool, keepRatio);
    QFETCH(QStringList, shown);
    QFETCH(int, bar1);
    QFETCH(int, bar2);
    ResizeModel m = Activated(w, h);
    ResizeFields& f = m.Fields;
    f.CheckBox1 = keepRatio;
    std::string* edits[] = {&f.Edit1, &f.Edit2, &f.Edit3, &f.Edit4};
    *edits[field - 1] = typed.toStdString();
    if (field == 1) m.WidthEdited();
    if (field == 2) m.HeightEdited();
    if (field == 3) m.WidthPercentEdited();
    if (field == 4) m.HeightPercentEdited();
    QCOMPARE((QStringList{QString::fromStdString(f.Edit1), QString::fromStdString(f.Edit2),
                          QString::fromStdString(f.Edit3), QString::fromStdString(f.Edit4)}),
             shown);
    QCOMPARE(f.ScrollBar1, bar1);
    QCOMPARE(f.ScrollBar2, bar2);
    QVERIFY(!f.CheckBox2);
  }

  // The bars, the desktop size and OK's reading of the edits.
  void barsDesktopAndOk() {
    ResizeModel m = Activated(960, 540);
    m.WidthBarMoved(480);
    QCOMPARE(m.Fields.Edit2, std::string("270"));
    QCOMPARE(m.Fields.Edit3, std::string("50"));
    m.HeightBarMoved(5000);  // held at 3 x 540
    QCOMPARE(m.Fields.ScrollBar2, 1620);
    QCOMPARE(m.Fields.Edit1, std::string("2880"));

    m.DesktopSizeTicked(1920, 1080);
    QVERIFY(!m.Fields.CheckBox1);
    QCOMPARE((std::vector<std::string>{m.Fields.Edit1, m.Fields.Edit2, m.Fields.Edit3, m.Fields.Edit4}),
             (std::vector<std::string>{"1920", "1080", "200", "200"}));

    int w = 0, h = 0;
    m.Fields.Edit2 = "";
    m.SizeAtOk(w, h);
    QCOMPARE(QSize(w, h), QSize(1920, 100));  // an empty edit counts as 100
    m.Fields.Edit1 = "12a";
    m.SizeAtOk(w, h);
    QCOMPARE(QSize(w, h), QSize(960, 540));
    QCOMPARE(m.Fields.Edit1, std::string("960"));
  }

  // Ctrl+R opens the window at the current size; typing 500 keeps the
  // ratio; OK resizes both pictures at zoom 100, restarts the live preview
  // on the new picture's middle, writes the status label without the
  // density and pushes source then drawing.
  void typedWidthAndOk() {
    Window win;
    TForm1& w = *Form1;
    const Bitmap start = Ramp(1000, 750);
    SetSource(start, "harbour.jpg");
    w.TrackBar3->setValue(50);
    Form4->show();
    TForm10& f = OpenWindow();
    QVERIFY(!Form4->isVisible());
    QCOMPARE(EditTexts(f), (QStringList{"1000", "750", "100", "100"}));
    QCOMPARE(f.ScrollBar1->maximum(), 3000);
    QCOMPARE(f.ScrollBar2->value(), 750);
    QVERIFY(f.CheckBox1->isChecked() && !f.CheckBox2->isChecked());
    QCOMPARE(f.windowTitle(), QString("Resize source image"));

    Type(f.Edit1, "500");
    QCOMPARE(EditTexts(f), (QStringList{"500", "375", "50", "50"}));
    QCOMPARE(f.ScrollBar1->value(), 500);
    QCOMPARE(f.ScrollBar2->value(), 375);

    const int pos = w.History.HistoryPos;
    QTest::mouseClick(f.Button1, Qt::LeftButton);
    QVERIFY(!f.isVisible());
    QCOMPARE(QSize(rt::Form1.Image1.Width(), rt::Form1.Image1.Height()), QSize(500, 375));
    Bitmap expected(500, 375);
    ResizeBilinear(start, expected);
    QVERIFY(BitmapsEqual(rt::Form1.Image1, expected));
    QCOMPARE(w.TrackBar3->value(), 100);
    QCOMPARE(rt::Form1.Label1.Caption, std::string("harbour.jpg - 500x375"));
    QCOMPARE(w.History.HistoryPos, pos + 2);
    QCOMPARE(w.History.HistoryKinds[pos + 1], 1);
    QCOMPARE(w.History.HistoryKinds[pos + 2], 2);
    QCOMPARE(rt::Form4.PreviewLeft, 150);
    QCOMPARE(rt::Form4.PreviewTop, 87);
    QCOMPARE(rt::Form4.PreviewZoom, 100);
    QCOMPARE(Form4->Timer1.Interval(), 300);
    QVERIFY(Form4->isVisible());
  }

  // Enter in an edit is OK; a width of 1 resizes nothing, but both
  // pictures are still pushed.
  void enterAndASizeUnderTwo() {
    Window win;
    TForm1& w = *Form1;
    const Bitmap start = Ramp(400, 300);
    SetSource(start, "p.png");
    TForm10& f = OpenWindow();
    f.CheckBox1->click();  // the ratio no longer kept
    QVERIFY(!f.CheckBox1->isChecked());
    Type(f.Edit1, "1");
    QCOMPARE(f.Edit2->text(), QString("300"));
    const int pos = w.History.HistoryPos;
    QTest::keyClick(f.Edit1, Qt::Key_Return);
    QVERIFY(!f.isVisible());
    QVERIFY(BitmapsEqual(rt::Form1.Image1, start));
    QCOMPARE(rt::Form1.Label1.Caption, std::string("p.png - 400x300"));
    QCOMPARE(w.History.HistoryPos, pos + 2);

    // Opened again, everything starts afresh: the ratio kept.
    OpenWindow();
    QVERIFY(f.CheckBox1->isChecked());
    QCOMPARE(f.Edit1->text(), QString("400"));
    QCOMPARE(f.focusWidget(), f.Edit3);
    QCOMPARE(f.Edit3->selectedText(), QString("100"));
    f.close();
  }

  // Desktop size: the whole desktop's size, 200 % of a source of half of
  // it, and the ratio no longer kept; the window closes over the logo with
  // its caption put aside, and shows it again next time.
  void desktopSizeAndClosing() {
    Window win;
    SetSource(Ramp(960, 540), "d.png");
    const auto desktop = TForm10::DesktopSize;
    TForm10::DesktopSize = [] { return QSize(1920, 1080); };
    TForm10& f = OpenWindow();
    QTest::mouseClick(f.CheckBox2, Qt::LeftButton);
    TForm10::DesktopSize = desktop;
    QCOMPARE(EditTexts(f), (QStringList{"1920", "1080", "200", "200"}));
    QVERIFY(!f.CheckBox1->isChecked());
    QCOMPARE(f.ScrollBar1->value(), 1920);
    // Ticking the ratio back holds it from the width.
    QTest::mouseClick(f.CheckBox1, Qt::LeftButton);
    QCOMPARE(f.Edit2->text(), QString("1080"));
    QVERIFY(!f.CheckBox2->isChecked());
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    QVERIFY(!f.isVisible());
    QVERIFY(f.logo->isVisibleTo(&f) && !f.Panel1->isVisibleTo(&f));
    QVERIFY(f.windowTitle().isEmpty());
    QCOMPARE(rt::Form1.Image1.Width(), 960);
    OpenWindow();
    QCOMPARE(f.windowTitle(), QString("Resize source image"));
    QVERIFY(!f.logo->isVisibleTo(&f) && f.Panel1->isVisibleTo(&f));
    f.close();
  }

  // A bar moved by the user: the width follows the bar, the height the
  // ratio.
  void movingABar() {
    Window win;
    SetSource(Ramp(800, 600), "b.png");
    TForm10& f = OpenWindow();
    f.ScrollBar1->setFocus();
    QTest::keyClick(f.ScrollBar1, Qt::Key_PageDown);
    const int v = f.ScrollBar1->value();
    QVERIFY(v != 800);
    QCOMPARE(f.Edit1->text(), QString::number(v));
    QCOMPARE(f.Edit2->text(), QString::number(v * 1000 / 800 * 600 / 1000));
    f.close();
  }

  // A text placed by the user near the corner of a large drawing comes
  // back, after the drawing shrank, at the new drawing's corner (0, 0)
  // with the new size as its reach, rather than outside the picture.
  void textWindowComesBackAtTheCorner() {
    Window win;
    SetSource(Ramp(1000, 750), "t.png");
    rt::Form9.Edit1 = "Hello";
    rt::Form9.TextPlacement = 0;
    Form9->show();
    Form9->ScrollBar1->setValue(900);
    Form9->ScrollBar2->setValue(600);
    QCOMPARE(rt::Form9.StoredTextX, 900);
    TForm10& f = OpenWindow();
    Type(f.Edit1, "500");
    QTest::mouseClick(f.Button1, Qt::LeftButton);
    QVERIFY(Form9->isVisible());
    QCOMPARE(QPoint(rt::Form9.ScrollBar1.Position, rt::Form9.ScrollBar2.Position), QPoint(0, 0));
    QCOMPARE(QPoint(rt::Form9.ScrollBar1.Max, rt::Form9.ScrollBar2.Max), QPoint(500, 375));
    QCOMPARE(Form9->ScrollBar1->maximum(), 500);
    Form9->close();
  }

  // The HD dialog takes its OK and Cancel from this window's buttons.
  void hdDialogCaptions() {
    Window win;
    QVERIFY(Form10 && Form17);
    Form10->Button2->setText("Annuler");
    Form17->show();
    QCOMPARE(Form17->Button2->text(), QString("Annuler"));
    Form17->hide();
  }
};

QTEST_MAIN(ResizeWindowTest)
#include "resize_window_test.moc"
