#include "app/main/styles.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>

#include "app/eventloop/dialogs.h"

namespace quill::app {

namespace {

struct StyleColours {
  const char* window;     // window background
  const char* panel;      // raised panels, menu bar, status bar
  const char* base;       // edits, lists, the panes' surround
  const char* text;
  const char* dimText;
  const char* accent;     // selection, progress, focus
  const char* accentText;
  const char* border;
  const char* button;
};

// Charcoal: dark grey-brown charcoal, slate-blue accent.
constexpr StyleColours kCharcoal{"#2b2c2f", "#333539", "#232427", "#dcdcdc", "#9a9ca1",
                                 "#5b7d9f", "#ffffff", "#45484d", "#3a3d42"};
// Emerald light slate: light blue-grey slate, emerald accent.
constexpr StyleColours kEmerald{"#e3e7ea", "#d4dadf", "#f4f6f7", "#1f2a30", "#5b6870",
                                "#2f8f6b", "#ffffff", "#b8c1c8", "#cfd6dc"};
// Obsidian: volcanic glass, near black with a cool blue sheen.
constexpr StyleColours kObsidian{"#1d1f23", "#25282d", "#16181b", "#d8dbe0", "#8b9099",
                                 "#3f6ea8", "#ffffff", "#363a41", "#2c3036"};

QString StyleSheetFor(const StyleColours& c) {
  QString s = R"(
QWidget { color: %text%; }
QMainWindow, QDialog { background: %window%; }
QMenuBar { background: %panel%; border-bottom: 1px solid %border%; padding: 2px 4px; }
QMenuBar::item { background: transparent; padding: 4px 12px; border-radius: 3px; }
QMenuBar::item:selected { background: %accent%; color: %accentText%; }
QMenu { background: %panel%; border: 1px solid %border%; padding: 4px 0; }
QMenu::item { padding: 5px 28px 5px 24px; }
QMenu::item:selected { background: %accent%; color: %accentText%; }
QMenu::item:disabled { color: %dimText%; }
QMenu::separator { height: 1px; background: %border%; margin: 4px 8px; }
QToolTip { color: #202020; background: #ededed; border: 1px solid #a0a0a0; padding: 3px; }
QStatusBar, QFrame#Panel2 { background: %panel%; border-top: 1px solid %border%; }
QFrame#Panel1 { background: %panel%; border-bottom: 1px solid %border%; }
QLabel { background: transparent; }
QProgressBar { background: %base%; border: 1px solid %border%; border-radius: 3px; text-align: center; height: 12px; }
QProgressBar::chunk { background: %accent%; border-radius: 2px; }
QPushButton { background: %button%; border: 1px solid %border%; border-radius: 3px; padding: 4px 14px; }
QPushButton:hover { border-color: %accent%; }
QPushButton:pressed { background: %accent%; color: %accentText%; }
QLineEdit, QSpinBox, QComboBox, QListWidget, QListView, QTableWidget, QPlainTextEdit, QTextEdit {
  background: %base%; border: 1px solid %border%; border-radius: 2px; selection-background-color: %accent%; }
QScrollArea { background: %base%; border: none; }
QScrollBar:vertical { background: %base%; width: 12px; margin: 0; }
QScrollBar:horizontal { background: %base%; height: 12px; margin: 0; }
QScrollBar::handle { background: %border%; border-radius: 5px; min-height: 24px; min-width: 24px; margin: 2px; }
QScrollBar::handle:hover { background: %dimText%; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QSlider::groove:horizontal { height: 4px; background: %border%; border-radius: 2px; }
QSlider::handle:horizontal { background: %accent%; width: 12px; margin: -5px 0; border-radius: 6px; }
QCheckBox::indicator { width: 14px; height: 14px; }
)";
  s.replace("%window%", c.window).replace("%panel%", c.panel).replace("%base%", c.base);
  s.replace("%text%", c.text).replace("%dimText%", c.dimText).replace("%accentText%", c.accentText);
  s.replace("%accent%", c.accent).replace("%border%", c.border).replace("%button%", c.button);
  return s;
}

QPalette PaletteFor(const StyleColours& c) {
  QPalette p;
  p.setColor(QPalette::Window, QColor(c.window));
  p.setColor(QPalette::WindowText, QColor(c.text));
  p.setColor(QPalette::Base, QColor(c.base));
  p.setColor(QPalette::AlternateBase, QColor(c.panel));
  p.setColor(QPalette::Text, QColor(c.text));
  p.setColor(QPalette::Button, QColor(c.button));
  p.setColor(QPalette::ButtonText, QColor(c.text));
  p.setColor(QPalette::Highlight, QColor(c.accent));
  p.setColor(QPalette::HighlightedText, QColor(c.accentText));
  p.setColor(QPalette::ToolTipBase, QColor(0xED, 0xED, 0xED));
  p.setColor(QPalette::ToolTipText, QColor(0x20, 0x20, 0x20));
  p.setColor(QPalette::PlaceholderText, QColor(c.dimText));
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(c.dimText));
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(c.dimText));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(c.dimText));
  return p;
}

const StyleColours* ColoursOf(const QString& name) {
  if (name == kStyleCharcoal) return &kCharcoal;
  if (name == kStyleEmerald) return &kEmerald;
  if (name == kStyleObsidian) return &kObsidian;
  return nullptr;
}

QString g_active;

// Fusion with the program's hint timing: hints appear after 500 ms.
class QuillStyle : public QProxyStyle {
 public:
  QuillStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* ret) const override {
    if (hint == SH_ToolTip_WakeUpDelay) return kHintPauseMs;
    return QProxyStyle::styleHint(hint, option, widget, ret);
  }
  static constexpr int kHintPauseMs = 500;
};

}  // namespace

QStringList StyleNames() { return {kStyleCharcoal, kStyleEmerald, kStyleObsidian}; }

bool SetApplicationStyle(const QString& Name) {
  const StyleColours* c = ColoursOf(Name);
  if (!c) {
    Dialogs().ShowMessage(QString("Style '%1' not found").arg(Name));
    return false;
  }
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) return false;
  if (!dynamic_cast<QuillStyle*>(QApplication::style())) QApplication::setStyle(new QuillStyle);
  QApplication::setPalette(PaletteFor(*c));
  app->setStyleSheet(StyleSheetFor(*c));
  g_active = Name;
  return true;
}

QString ActiveStyleName() { return g_active; }

void SetApplicationFont() {
  QFont f("DejaVu Sans", 9);
  f.setStyleHint(QFont::SansSerif);
  QApplication::setFont(f);
}

}  // namespace quill::app
