/*
 * Loads and stores the settings as a sequence of lines whose meaning depends on position alone.
 * ReadSettingsFile fetches the bytes and refuses what is not a text file of reasonable size, and
 * ReadSettingsText then walks the caller's table over them. WriteSettingsText builds the text from
 * such a table for WriteSettingsFile to store, so reading and writing need the same line order.
 * FitStoredWindowRect turns the window rectangle's stored texts into numbers and fits them to the
 * desktop.
 */
#include "app/main/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "imaging/codecs.h"

namespace quill::app {

namespace {

// Every byte sequence is a well-formed UTF-8 character (no overlong forms,
// no surrogates, nothing above U+10FFFF).
bool IsUtf8(const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int more = 0;
    uint32_t cp = 0;
    // C0 and C1 could only begin overlong forms, and lead bytes above F4 only values beyond
    // U+10FFFF, so both fall through to the refusal.
    if (c >= 0xC2 && c <= 0xDF) more = 1, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) more = 2, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) more = 3, cp = c & 0x07;
    else return false;
    // The last continuation byte sits at i + more and must lie inside the string, or the character
    // is cut off.
    if (i + static_cast<size_t>(more) >= n) return false;
    for (int k = 1; k <= more; ++k) {
      const unsigned char d = p[i + static_cast<size_t>(k)];
      if ((d & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 =
      // 0xE9.
      cp = (cp << 6) | (d & 0x3F);
    }
    // The lead byte's range does not rule out everything: E0 80 80 passes the checks above but
    // decodes to 0, an overlong form.
    if ((more == 2 && cp < 0x800) || (more == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += static_cast<size_t>(more) + 1;
  }
  return true;
}

std::string Unreadable(const std::string& path, const std::string& why) {
  return "The settings file \"" + path + "\" cannot be read: " + why +
         ". The program starts with its default settings.";
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // A bare name gives "." and "/a" gives "/". The root is its own parent, which is what ends the
  // recursion in MakeFolders.
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// Makes the folder and the ones above it, as far as they are missing.
bool MakeFolders(const std::string& folder) {
  struct stat st;
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const std::string parent = FolderOf(folder);
  if (parent != folder && !MakeFolders(parent)) return false;
  // EEXIST counts as success because another process may have made the folder since the stat. Mode
  // 0700 gives access to the owner alone.
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

SettingsLine MarkerLine(const std::string& marker) {
  SettingsLine line;
  line.Marker = marker;
  return line;
}

int SettingsInt(const std::string& text, int Fallback) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Text that is empty, all blanks or a lone sign has no digits and ends here.
  if (i == text.size()) return Fallback;
  long long value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return Fallback;
    value = value * 10 + (c - '0');
    // Checked at every digit so that a long number cannot overflow the 64-bit value. The bound is
    // one above INT_MAX to let the digits of -2147483648 through; the same digits without the
    // minus are refused below.
    if (value > static_cast<long long>(INT_MAX) + 1) return Fallback;
  }
  if (negative) value = -value;
  if (value < INT_MIN || value > INT_MAX) return Fallback;
  return static_cast<int>(value);
}

SettingsReadResult ReadSettingsText(const std::string& Text, const std::vector<SettingsLine>& Lines) {
  // All defaults are set before the first line is read, so a stop at a marker leaves the later
  // values at their defaults.
  for (const SettingsLine& line : Lines)
    if (line.Marker.empty() && line.SetDefault) line.SetDefault();
  SettingsReadResult result;
  size_t at = 0;
  for (const SettingsLine& line : Lines) {
    std::string text;
    if (at < Text.size()) {
      const size_t end = Text.find('\n', at);
      text = Text.substr(at, end == std::string::npos ? std::string::npos : end - at);
      at = end == std::string::npos ? Text.size() : end + 1;
      if (!text.empty() && text.back() == '\r') text.pop_back();
    }
    if (!line.Marker.empty()) {
      // Complete stays false here, while the values read before this marker are kept.
      if (text != line.Marker) return result;
    } else if (line.Read && IsUtf8(text)) {
      // A line another program wrote in another encoding (a folder's name)
      // keeps its default; the lines around it are read.
      line.Read(text);
    }
    ++result.LinesRead;
  }
  result.Complete = true;
  return result;
}

std::string WriteSettingsText(const std::vector<SettingsLine>& Lines) {
  std::string out;
  for (const SettingsLine& line : Lines) {
    // A value line without a Write still puts out an empty line, which keeps the lines after it in
    // place.
    std::string text = !line.Marker.empty() ? line.Marker : line.Write ? line.Write() : std::string();
    for (char& c : text)
      if (c == '\r' || c == '\n') c = ' ';
    out += text;
    out += "\r\n";
  }
  return out;
}

SettingsFileState ReadSettingsFile(const std::string& Path, std::string& Text, std::string* Message) {
  auto Refused = [&](const std::string& why) {
    if (Message) *Message = Unreadable(Path, why);
    return SettingsFileState::Unreadable;
  };
  if (Path.empty()) return SettingsFileState::Missing;
  struct stat st;
  // Only ENOENT means missing; other errors go on to the open, which supplies the reason for the
  // message.
  if (::lstat(Path.c_str(), &st) != 0 && errno == ENOENT) return SettingsFileState::Missing;
  if (::stat(Path.c_str(), &st) != 0 && errno == ENOENT) return SettingsFileState::Missing;  // a broken link
  std::string reason;
  int err = 0;
  const int fd = OpenRegularFile(Path, &reason, &err);
  if (fd < 0) return Refused(err ? reason + " (" + std::strerror(err) + ")" : reason);
  // Taken from the open descriptor, so the size is that of the file about to be read even if the
  // path now leads elsewhere.
  if (::fstat(fd, &st) != 0 || static_cast<unsigned long long>(st.st_size) > kSettingsFileLimit) {
    ::close(fd);
    return Refused("it is too large to be a settings file");
  }
  // Read to the limit only, whatever the file claims: it may grow meanwhile.
  std::string bytes(kSettingsFileLimit + 1, '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t k = ::read(fd, &bytes[got], bytes.size() - got);
    if (k < 0) {
      if (errno == EINTR) continue;
      // Saved at once, because close may change errno before the message is built.
      const int e = errno;
      ::close(fd);
      return Refused(std::string("it cannot be read (") + std::strerror(e) + ")");
    }
    if (k == 0) break;
    got += static_cast<size_t>(k);
  }
  ::close(fd);
  // The buffer holds one byte more than the limit, so filling it shows that the file grew too
  // large after the size check.
  if (got > kSettingsFileLimit) return Refused("it is too large to be a settings file");
  bytes.resize(got);
  if (bytes.find('\0') != std::string::npos) return Refused("it is not a text file");
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  // Text is changed only on this success path; every refusal leaves the caller's string as it was.
  Text.swap(bytes);
  return SettingsFileState::Read;
}

bool WriteSettingsFile(const std::string& Path, const std::string& Text, std::string* Error) {
  if (Path.empty()) {
    if (Error) *Error = "there is no folder for the settings";
    return false;
  }
  // The rename would replace a read-only file; writing it in place could
  // not. Its mode says so even to a user the system lets write anything.
  struct stat st;
  if (::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(Path.c_str(), W_OK) != 0)) {
    if (Error) *Error = "cannot write " + Path + ": the file is read-only";
    return false;
  }
  if (!MakeFolders(FolderOf(Path))) {
    if (Error) *Error = "cannot write " + Path + ": its folder cannot be made";
    return false;
  }
  return WriteFileAtomically(Path, std::vector<uint8_t>(Text.begin(), Text.end()), Error);
}

void FitStoredWindowRect(const StoredWindowRect& Stored, int DesktopWidth, int DesktopHeight, int& Left, int& Top,
                         int& Width, int& Height) {
  if (!Stored.Read) return;
  Left = SettingsInt(Stored.Left, 0);
  Top = SettingsInt(Stored.Top, 0);
  const int width = SettingsInt(Stored.Width, 1024);
  // Returns before the fitting below, which would otherwise treat -1 as a real size.
  if (width == -1) {
    Width = -1;
    Height = -1;
    return;
  }
  Width = width;
  const int height = SettingsInt(Stored.Height, 800);
  // A stored height of -1 beside a real width keeps the height the window had on entry.
  if (height != -1) Height = height;
  // In 64 bits: a stored left or width near the integer limits must not wrap.
  if (static_cast<long long>(Left) + Width > DesktopWidth) {
    Left = 0;
    Width = DesktopWidth;
  }
  if (static_cast<long long>(Top) + Height > DesktopHeight) {
    Top = 0;
    Height = DesktopHeight;
  }
  if (Left < 0) Left = 0;
  if (Top < 0) Top = 0;
}

}  // namespace quill::app
