// The three window styles: the style table and the checked item that the
// settings file, the panes and the Insert key read; the style's own
// pictures; and the look of the controls, drawn for real, in each style.
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QtTest>

#include "app/main/style_model.h"
#include "app/main/style_pictures.h"
#include "app/main/styles.h"

using namespace quill::app;

namespace {

// How far two colours lie apart, summed over the channels.
int Distance(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The colour most unlike Back among the pixels of Image inside Area.
int StrongestContrast(const QImage& image, const QRect& area, QRgb back) {
  int best = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) best = std::max(best, Distance(image.pixel(x, y), back));
  return best;
}

}  // namespace

class StylesTest : public QObject {
  Q_OBJECT

 private slots:
  void theStyleTable_data() {
    QTest::addColumn<int>("skin");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("arrow");
    QTest::addColumn<int>("shadow");
    QTest::addColumn<int>("left");
    QTest::addColumn<uint>("pen");
    QTest::addColumn<bool>("script");
    QTest::newRow("charcoal") << 1 << "Charcoal Dark Slate" << int(ArrowPicture::Image5)
                              << int(InnerShadowPicture::InnerShadowdark) << 1 << 0x5B5B5Bu << true;
    QTest::newRow("slate") << 2 << "Emerald Light Slate" << int(ArrowPicture::Image3)
                           << int(InnerShadowPicture::InnerShadowLightest) << 3 << 0xEBEBEBu << false;
    QTest::newRow("obsidian") << 3 << "Obsidian" << int(ArrowPicture::Image9)
                              << int(InnerShadowPicture::InnerShadowLighter) << 5 << 0x5B5B5Bu << false;
  }
  void theStyleTable() {
    QFETCH(int, skin);
    QFETCH(QString, name);
    QFETCH(int, arrow);
    QFETCH(int, shadow);
    QFETCH(int, left);
    QFETCH(uint, pen);
    QFETCH(bool, script);
    const StyleRow& row = StyleOfSkin(skin);
    QCOMPARE(row.Skin, skin);
    QCOMPARE(QString(row.PlatformName), name);
    QCOMPARE(int(row.Arrow), arrow);
    QCOMPARE(int(row.InnerShadow), shadow);
    QCOMPARE(row.LeftReflection, left);
    QCOMPARE(row.RightReflection, left + 1);
    QCOMPARE(row.ShapePen, pen);
    QCOMPARE(row.ScriptStaysOnTop, script);
    QCOMPARE(SkinOfStyleName(name.toStdString()), skin);
    QVERIFY(StyleNames().contains(name));
  }

  void unknownSkinsReadAsTheFirstStartStyle() {
    QCOMPARE(StyleOfSkin(0).Skin, kSkinObsidian);
    QCOMPARE(StyleOfSkin(4).Skin, kSkinObsidian);
    QCOMPARE(SkinOfStyleName("Aqua Graphite"), 0);
  }

  // What the readers of the checked item see: settings line, pane colours,
  // list rows and the Insert key's next style.
  void theCheckedItem_data() {
    QTest::addColumn<bool>("carbon");
    QTest::addColumn<bool>("slate");
    QTest::addColumn<bool>("obsidian");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("pane");
    QTest::addColumn<bool>("lightRows");
    QTest::addColumn<int>("next");
    QTest::newRow("none yet") << false << false << false << "3" << kSkinSlate << false << kSkinCharcoal;
    QTest::newRow("charcoal") << true << false << false << "1" << kSkinCharcoal << false << kSkinObsidian;
    QTest::newRow("slate") << false << true << false << "2" << kSkinSlate << true << kSkinCharcoal;
    QTest::newRow("obsidian") << false << false << true << "3" << kSkinObsidian << true << kSkinSlate;
    // Two items checked at once cannot come from the commands; the readers
    // still agree on their rules (Obsidian wins for the panes).
    QTest::newRow("charcoal and obsidian") << true << false << true << "1" << kSkinObsidian << true << kSkinObsidian;
  }
  void theCheckedItem() {
    QFETCH(bool, carbon);
    QFETCH(bool, slate);
    QFETCH(bool, obsidian);
    QFETCH(QString, line);
    QFETCH(int, pane);
    QFETCH(bool, lightRows);
    QFETCH(int, next);
    StyleChecks c;
    c.Carbon1 = carbon;
    c.Slate1 = slate;
    c.Obsidian1 = obsidian;
    QCOMPARE(QString::fromStdString(SkinSettingsLine(c)), line);
    QCOMPARE(PaneSkin(c), pane);
    QCOMPARE(LightListRows(c), lightRows);
    QCOMPARE(NextSkinOnInsert(c), next);
  }

  void checkingAStyleUnchecksTheOthers() {
    StyleChecks c;
    for (int skin : {kSkinCharcoal, kSkinObsidian, kSkinSlate, kSkinCharcoal}) {
      CheckStyleItem(c, skin);
      QCOMPARE(int(c.Carbon1) + int(c.Slate1) + int(c.Obsidian1), 1);
      QCOMPARE(SkinSettingsLine(c), std::to_string(skin));
    }
  }

  // The Insert key walks all three styles and comes back.
  void insertCyclesThroughEveryStyle() {
    StyleChecks c;
    CheckStyleItem(c, kSkinCharcoal);
    QList<int> seen;
    for (int i = 0; i < 3; ++i) {
      CheckStyleItem(c, NextSkinOnInsert(c));
      seen << PaneSkin(c);
    }
    QCOMPARE(seen, (QList<int>{kSkinObsidian, kSkinSlate, kSkinCharcoal}));
  }

  void arrowsAreButtonsWithAChevron() {
    for (ArrowPicture a : {ArrowPicture::Image5, ArrowPicture::Image3, ArrowPicture::Image9}) {
      const QImage img = StyleArrowImage(a);
      QCOMPARE(img.size(), QSize(kArrowWidth, kArrowHeight));
      // Clear corners, an opaque face, and an ink unlike the face.
      QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
      QCOMPARE(qAlpha(img.pixel(8, 3)), 255);
      QVERIFY(Distance(img.pixel(8, 11), img.pixel(8, 3)) > 150);
      QCOMPARE(StyleArrowImage(a), img);  // painted the same every time
    }
    QVERIFY(StyleArrowImage(ArrowPicture::Image5) != StyleArrowImage(ArrowPicture::Image3));
    QVERIFY(StyleArrowImage(ArrowPicture::Image3) != StyleArrowImage(ArrowPicture::Image9));
  }

  void innerShadowsFrameTheMiddleClear() {
    int previousEdge = 256;
    // From the dark style's shadow to the lightest: each lighter.
    for (InnerShadowPicture s : {InnerShadowPicture::InnerShadowdark, InnerShadowPicture::InnerShadowLighter,
                                 InnerShadowPicture::InnerShadowLightest}) {
      const QImage img = InnerShadowImage(s);
      QCOMPARE(img.size(), QSize(kInnerShadowSide, kInnerShadowSide));
      QCOMPARE(qAlpha(img.pixel(110, 110)), 0);
      const int edge = qAlpha(img.pixel(3, 110));
      QVERIFY(edge > 0 && edge < previousEdge);
      // Light from below right: the top edge is darker than the bottom one.
      QVERIFY(qAlpha(img.pixel(110, 3)) > qAlpha(img.pixel(110, kInnerShadowSide - 4)));
      previousEdge = edge;
    }
  }

  void reflectionsFadeDownwards() {
    for (int n = 1; n <= 6; ++n) {
      const QImage img = ReflectionImage(n);
      QCOMPARE(img.width(), n % 2 ? kLeftReflectionWidth : kRightReflectionWidth);
      QCOMPARE(img.height(), kReflectionHeight);
      const int mid = img.width() / 2;
      QVERIFY(qAlpha(img.pixel(mid, 0)) > 0);
      QVERIFY(qAlpha(img.pixel(mid, 0)) > qAlpha(img.pixel(mid, kReflectionHeight - 4)));
      QVERIFY(qAlpha(img.pixel(0, 0)) * 10 < qAlpha(img.pixel(mid, 0)));  // soft ends
    }
  }

  // The marks that Fusion would shade from the window colour stand out on
  // every style: the empty check box's frame, the spin box's arrows, the
  // drop-down's chevron and the focus frame.
  void controlsAreVisibleInEveryStyle_data() {
    QTest::addColumn<QString>("style");
    for (const QString& s : StyleNames()) QTest::newRow(qPrintable(s)) << s;
  }
  void controlsAreVisibleInEveryStyle() {
    QFETCH(QString, style);
    QVERIFY(SetApplicationStyle(style));
    const QRgb windowColour = QApplication::palette().color(QPalette::Window).rgb();
    const QRgb base = QApplication::palette().color(QPalette::Base).rgb();

    // Inside a window, as the parameters window holds its options.
    QWidget window;
    QCheckBox box("Soften edges", &window);
    box.resize(box.sizeHint());
    window.show();
    const QImage empty = window.grab(box.geometry()).toImage();
    QVERIFY2(StrongestContrast(empty, QRect(0, 0, 18, box.height()), windowColour) > 150, "the empty check box disappears");
    box.setChecked(true);
    const QImage checked = window.grab(box.geometry()).toImage();
    QVERIFY(checked != empty);

    QSpinBox spin;
    spin.setRange(1, 10);
    spin.setValue(5);
    spin.resize(80, spin.sizeHint().height());
    const QImage spinImage = spin.grab().toImage();
    const QRect arrows(spin.width() - 16, 2, 14, spin.height() - 4);
    QVERIFY2(StrongestContrast(spinImage, arrows, base) > 150, "the spin box has no arrows");

    QComboBox combo;
    combo.addItems({"Light texture ", "Normal texture"});
    combo.resize(140, combo.sizeHint().height());
    const QImage comboImage = combo.grab().toImage();
    const QRect chevron(combo.width() - 16, 3, 12, combo.height() - 6);
    QVERIFY2(StrongestContrast(comboImage, chevron, base) > 150, "the drop-down has no arrow");

    // A question box carries the program's own badge in the accent colour.
    const QIcon question = QApplication::style()->standardIcon(QStyle::SP_MessageBoxQuestion);
    const QImage badge = question.pixmap(32, 32).toImage();
    QCOMPARE(badge.size(), QSize(32, 32));
    QVERIFY(Distance(badge.pixel(8, 16), QApplication::palette().color(QPalette::Highlight).rgb()) < 30);
  }

  void menusShowTheirRadioChecks() {
    QVERIFY(SetApplicationStyle(kStyleObsidian));
    QMenu menu;
    auto* group = new QActionGroup(&menu);
    for (const char* n : {"Charcoal", "Slate", "Obsidian"}) {
      QAction* a = menu.addAction(n);
      a->setCheckable(true);
      group->addAction(a);
    }
    menu.resize(menu.sizeHint());
    const QImage none = menu.grab().toImage();
    group->actions()[2]->setChecked(true);
    const QImage one = menu.grab().toImage();
    QVERIFY(none != one);
    // The mark sits left of the checked entry's text, in the text colour.
    const QRect entry = menu.actionGeometry(group->actions()[2]);
    const QRgb back = QApplication::palette().color(QPalette::AlternateBase).rgb();
    QVERIFY(StrongestContrast(one, QRect(entry.left() + 2, entry.top(), 24, entry.height()), back) > 200);
  }
};

QTEST_MAIN(StylesTest)
#include "styles_test.moc"
