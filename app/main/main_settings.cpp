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
  add(Kept(next(), "1"));  // frame type (a row of the frames list)
  add(Kept(next(), "1"));  // realistic frame number
  add(Kept(next(), "1"));  // coloured frame number
  add(Kept(next(), "1"));
  add(Kept(next(), "0"));  // red, green and blue shifts of the coloured frame
  add(Kept(next(), "0"));
  add(Kept(next(), "0"));
  {
    // The frame's fill colour, which the final composition reads.
    const int line = next();
    SettingsLine l = Kept(line, "0");
    l.SetDefault = [line] {
      g_kept[line].reset();
      rt::Form4.FrameFillColor = clBlack;
    };
    l.Read = [line](const std::string& text) {
      g_kept[line] = text;
      rt::Form4.FrameFillColor = static_cast<TColor>(SettingsInt(text, 0));
    };
    add(l);
  }
  add(Kept(next(), "16777215"));  // the frame's line colour, white
  add(Kept(next(), "150"));       // margin
  add(Kept(next(), "75"));        // panel distance
  {
    // The add-a-frame option: written, never read (the option starts off).
    SettingsLine l;
    l.Write = [] { return std::string("Unchecked"); };
    add(l);
  }

  marker("[Text]");
  add(Kept(next(), "Quillography"));  // the text
  add(Kept(next(), "9"));             // placement preset
  add(Kept(next(), "0"));             // position of a placement of the user's own
  add(Kept(next(), "0"));
  add(Kept(next(), "DejaVu Sans"));  // font name, size, style words, colour
  add(Kept(next(), "12"));
  add(Kept(next(), ""));
  add(Kept(next(), "16777215"));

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
