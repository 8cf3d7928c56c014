#include "app/main/main_settings.h"

#include <QFile>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QStandardPaths>
#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "app/eventloop/dialogs.h"
#include "app/main/main_window.h"
#include "app/main/style_model.h"
#include "app/parameters/parameters_window.h"
#include "app/parameters/thumbnail_window.h"
#include "app/tools/frames_window.h"
#include "app/tools/text_window.h"
#include "app/windows.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

const char* const kSettingsFolderName = "Quillography";
constexpr int kTextureTiles = 10;
constexpr int kTextureStrengths = 3;

std::string Number(int value) { return std::to_string(value); }
std::string Truth(bool value) { return value ? "True" : "False"; }

// The lines of windows that keep no state of their own yet: the text read,
// written back at the close, so a file keeps them through every run. Each
// is written as the window would write it until a file gives it.
std::array<std::optional<std::string>, kSettingsLineCount + 1> g_kept;

SettingsLine Kept(int line, const char* Default) {
  SettingsLine l;
  l.SetDefault = [line] { g_kept[line].reset(); };
  l.Read = [line](const std::string& text) { g_kept[line] = text; };
  l.Write = [line, Default] { return g_kept[line].value_or(Default); };
  return l;
}

SettingsLine Text(std::string& value) {
  SettingsLine l;
  l.Read = [&value](const std::string& text) { value = text; };
  l.Write = [&value] { return value; };
  return l;
}

// A texture value of the parameters window: -1 (none chosen yet) stays -1,
// anything else is held to the choices the window has.
SettingsLine TextureValue(int TForm4::*value, int choices, int line, const char* Default) {
  SettingsLine l = Kept(line, Default);
  l.SetDefault = [value, line] {
    g_kept[line].reset();
    if (Form4) Form4->*value = -1;
  };
  l.Read = [value, choices, line](const std::string& text) {
    const int v = SettingsInt(text, 0);
    const int held = v == -1 ? -1 : std::clamp(v, 0, choices - 1);
    g_kept[line] = Number(held);
    if (Form4) Form4->*value = held;
  };
  l.Write = [value, line, Default] { return Form4 ? Number(Form4->*value) : g_kept[line].value_or(Default); };
  return l;
}

// A position of the frames window's: the integer read (0 when not one)
// kept inside its range.
SettingsLine Position(rt::RangeControl& control) {
  SettingsLine l;
  l.Read = [&control](const std::string& text) { control.SetPosition(SettingsInt(text, 0)); };
  l.Write = [&control] { return Number(control.Position); };
  return l;
}

// A colour of the frames window's swatch and of the state the composition
// reads.
SettingsLine Colour(TColor& swatch, TColor& used, TColor Default) {
  SettingsLine l;
  l.SetDefault = [&swatch, &used, Default] { swatch = used = Default; };
  l.Read = [&swatch, &used](const std::string& text) {
    swatch = used = static_cast<TColor>(SettingsInt(text, 0)) & 0xFFFFFF;
  };
  l.Write = [&used] { return Number(static_cast<int>(used)); };
  return l;
}

// An edit and its up-down: the text as read, the up-down at its value.
SettingsLine EditWithUpDown(std::string& edit, rt::RangeControl& updown) {
  SettingsLine l;
  l.Read = [&edit, &updown](const std::string& text) {
    edit = text;
    updown.SetPosition(SettingsInt(text, 0));
  };
  l.Write = [&edit] { return edit; };
  return l;
}

// A stored position of the text window's: -1 until the file gives one,
// then every move of its scroll bar; written as stored, or as the bar
// stands when nothing was stored.
SettingsLine StoredPosition(int& stored, rt::RangeControl& bar) {
  SettingsLine l;
  l.SetDefault = [&stored] { stored = -1; };
  l.Read = [&stored](const std::string& text) { stored = SettingsInt(text, 0); };
  l.Write = [&stored, &bar] {
    return Number(stored >= 0 ? stored : bar.Position);
  };
  return l;
}

}  // namespace

QString SettingsFilePath() {
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (config.isEmpty()) return {};
  return config + "/" + kSettingsFolderName + "/" + kSettingsFileName;
}

std::vector<SettingsLine> SettingsLinesOf(TForm1& form, StoredWindowRect& Rect) {
  MainWindowModel& m = form.Model;
  std::vector<SettingsLine> lines;
  const auto add = [&lines](SettingsLine l) { lines.push_back(std::move(l)); };
  const auto marker = [&lines](const char* text) { lines.push_back(MarkerLine(text)); };
  // The number of the line added next, counted from 1.
  const auto next = [&lines] { return static_cast<int>(lines.size()) + 1; };

  marker("[Skin number]");
  {
    SettingsLine l;
    l.SetDefault = [&m] { m.SkinNumber = kDefaultSkin; };
    l.Read = [&m](const std::string& text) {
      if (text == "1" || text == "2" || text == "3") m.SkinNumber = text[0] - '0';
    };
    // The style in use is the one whose item is checked.
    l.Write = [] { return SkinSettingsLine(TheStyleChecks()); };
    add(l);
  }

  marker("[Main window size and position]");
  {
    // Written from the window; a maximised one as 0, 0, -1, -1.
    const auto edge = [&form](int (QWidget::*get)() const, const char* maximised) {
      return form.isMaximized() ? std::string(maximised) : Number((form.*get)());
    };
    SettingsLine left, top, width, height;
    left.Read = [&Rect](const std::string& text) {
      Rect.Read = true;
      Rect.Left = text;
    };
    left.Write = [edge] { return edge(&QWidget::x, "0"); };
    top.Read = [&Rect](const std::string& text) { Rect.Top = text; };
    top.Write = [edge] { return edge(&QWidget::y, "0"); };
    width.Read = [&Rect](const std::string& text) { Rect.Width = text; };
    width.Write = [edge] { return edge(&QWidget::width, "-1"); };
    height.Read = [&Rect](const std::string& text) { Rect.Height = text; };
    height.Write = [edge] { return edge(&QWidget::height, "-1"); };
    for (SettingsLine* l : {&left, &top, &width, &height}) add(*l);
  }

  marker("[Language]");
  add(Text(m.LanguageName));

  marker("[Directories]");
  add(Text(m.ImageFolder));
  add(Text(m.CustomBrushFolder));

  marker("[Frames]");
  {
    // The frame type: the list's row (0 when not a number) and the style
    // the frames window shows again (1 when not a number). Written as the
    // window's activation leaves the list: the style in use.
    SettingsLine l;
    l.SetDefault = [] { rt::Form1.FrameStyle = 1; };
    l.Read = [](const std::string& text) {
      rt::Form5.ListOfFrames.ItemIndex = std::clamp(SettingsInt(text, 0), -1, rt::kFrameTypeCount - 1);
      rt::Form1.FrameStyle = SettingsInt(text, 1);
    };
    l.Write = [] { return Number(std::clamp(rt::Form1.FrameStyle, 0, rt::kFrameTypeCount - 1)); };
    add(l);
  }
  add(Position(rt::Form5.UpDown2));  // realistic frame number
  add(Position(rt::Form5.UpDown3));  // coloured frame number
  add(Position(rt::Form5.UpDown4));
  add(Position(rt::Form5.TrackBar1));  // red, green and blue shifts of the coloured frame
  add(Position(rt::Form5.TrackBar2));
  add(Position(rt::Form5.TrackBar3));
  add(Colour(rt::Form5.Shape1Color, rt::Form4.FrameFillColor, clBlack));  // fill
  add(Colour(rt::Form5.Shape2Color, rt::Form4.FrameLineColor, clWhite));  // line
  add(EditWithUpDown(rt::Form5.Edit1, rt::Form5.UpDown1));  // margin
  add(EditWithUpDown(rt::Form5.Edit2, rt::Form5.UpDown5));  // panel distance
  {
    // The add-a-frame option: written, never read (the option starts off).
    SettingsLine l;
    l.Write = [] { return std::string(rt::Form4.CheckBox1.Checked ? "Checked" : "Unchecked"); };
    add(l);
  }

  marker("[Text]");
  add(Text(rt::Form9.Edit1));
  // Placement, positions, font size and colour as the text window's
  // activation would leave them (its defaults for what is not set yet).
  {
    SettingsLine l;
    l.SetDefault = [] { rt::Form9.TextPlacement = -1; };
    l.Read = [](const std::string& text) { rt::Form9.TextPlacement = std::clamp(SettingsInt(text, 0), 0, 9); };
    l.Write = [] { return Number(rt::Form9.TextPlacement == -1 ? 9 : rt::Form9.TextPlacement); };
    add(l);
  }
  add(StoredPosition(rt::Form9.StoredTextX, rt::Form9.ScrollBar1));
  add(StoredPosition(rt::Form9.StoredTextY, rt::Form9.ScrollBar2));
  {
    SettingsLine l;
    l.Read = [](const std::string& text) {
      rt::Form9.FontDialog1Font.Name = text;
      rt::Form9.DrawingFont.Name = text;
    };
    l.Write = [] { return rt::Form9.FontDialog1Font.Name; };
    add(l);
  }
  {
    SettingsLine l;
    l.SetDefault = [] { rt::Form9.TextFontSize = -1; };
    l.Read = [](const std::string& text) {
      const int size = std::clamp(SettingsInt(text, 20), 1, 1000);
      rt::Form9.FontDialog1Font.Size = rt::Form9.DrawingFont.Size = size;
      rt::Form9.TextFontSize = size;
    };
    l.Write = [] { return Number(rt::Form9.TextFontSize == -1 ? 12 : rt::Form9.TextFontSize); };
    add(l);
  }
  {
    SettingsLine l;
    l.Read = [](const std::string& text) {
      rt::TextFont& f = rt::Form9.FontDialog1Font;
      f.Bold = f.Bold || text.find("Bold") != std::string::npos;
      f.Italic = f.Italic || text.find("Italic") != std::string::npos;
      f.Underline = f.Underline || text.find("Underline") != std::string::npos;
      f.Strikeout = f.Strikeout || text.find("Strikeout") != std::string::npos;
      rt::TextFont& d = rt::Form9.DrawingFont;
      d.Bold = f.Bold;
      d.Italic = f.Italic;
      d.Underline = f.Underline;
      d.Strikeout = f.Strikeout;
    };
    l.Write = [] {
      const rt::TextFont& f = rt::Form9.FontDialog1Font;
      return std::string(f.Bold ? "Bold " : "") + (f.Italic ? "Italic " : "") + (f.Underline ? "Underline " : "") +
             (f.Strikeout ? "Strikeout " : "");
    };
    add(l);
  }
  {
    SettingsLine l;
    l.SetDefault = [] { rt::Form9.TextColor = -1; };
    l.Read = [](const std::string& text) { rt::Form9.TextColor = SettingsInt(text, 0) & 0xFFFFFF; };
    l.Write = [] { return Number(rt::Form9.TextColor == -1 ? static_cast<int>(clWhite) : rt::Form9.TextColor); };
    add(l);
  }

  marker("[Texture]");
  add(TextureValue(&TForm4::TextureNumber, kTextureTiles, next(), "-1"));
  add(TextureValue(&TForm4::TextureStrength, kTextureStrengths, next(), "-1"));

  marker("[Update]");
  {
    SettingsLine l;  // read and not used
    l.Write = [] { return std::string("False"); };
    add(l);
  }

  marker("[Preview]");
  {
    const int line = next();
    SettingsLine l = Kept(line, "True");
    l.SetDefault = [line] {
      g_kept[line].reset();
      if (Form16) Form16->ShowPreview = true;
    };
    l.Read = [line](const std::string& text) {
      g_kept[line] = Truth(text == "True");
      if (Form16) Form16->ShowPreview = text == "True";
    };
    l.Write = [line] { return Form16 ? Truth(Form16->ShowPreview) : g_kept[line].value_or("True"); };
    add(l);
  }

  marker("[SaveParametersInFilename]");
  {
    SettingsLine l;
    l.Read = [&m](const std::string& text) { m.ParamsInFileName = text == "True"; };
    l.Write = [&m] { return Truth(m.ParamsInFileName); };
    add(l);
  }
  return lines;
}

void LoadIniFile(TForm1& form, int& Left, int& Top, int& Width, int& Height) {
  StoredWindowRect stored;
  const std::vector<SettingsLine> lines = SettingsLinesOf(form, stored);
  const std::string path = QFile::encodeName(SettingsFilePath()).toStdString();
  std::string text, message;
  const SettingsFileState state = ReadSettingsFile(path, text, &message);
  if (state == SettingsFileState::Unreadable) Dialogs().ShowMessage(QString::fromStdString(message));
  // A file that cannot be read is as good as none: the defaults, and the
  // status label.
  const SettingsReadResult read = ReadSettingsText(state == SettingsFileState::Read ? text : std::string(), lines);
  const bool stoppedEarly = state == SettingsFileState::Read && !read.Complete;

  QRect desktop;
  for (const QScreen* s : QGuiApplication::screens()) desktop = desktop.united(s->geometry());
  if (desktop.isEmpty()) desktop = QRect(0, 0, Width, Height);
  FitStoredWindowRect(stored, desktop.right() + 1, desktop.bottom() + 1, Left, Top, Width, Height);

  // The frames and text windows show what was read.
  if (Form5) Form5->SyncFromState();
  if (Form9) Form9->SyncFromState();
  if (!stoppedEarly) {
    rt::Form1.Label1.Caption =
        TForm1::StatusText(form.Model.SourceName, form.Model.SourceWidth, form.Model.SourceHeight, rt::Form1.ImageDPI)
            .toStdString();
    form.SyncStatusBar();
  }
}

bool SaveIniFile(TForm1& form) {
  StoredWindowRect unused;
  const std::string text = WriteSettingsText(SettingsLinesOf(form, unused));
  std::string error;
  return WriteSettingsFile(QFile::encodeName(SettingsFilePath()).toStdString(), text, &error);
}

}  // namespace quill::app
