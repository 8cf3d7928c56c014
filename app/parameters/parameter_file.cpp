/*
 * Turns parameter settings into lines of text and back, and moves that text to and from disk.
 * Saving runs from ParameterFileLines through ParameterFileText to WriteParameterFile; loading
 * runs from ReadTextFile through ParameterLineReader to ReadParameterText. Values are found by
 * their position, not by a key, so writer and reader must keep the same order. Damaged or missing
 * number lines do not fail a load: they become 0 or repeat the last line, and refusals come from
 * ReadTextFile alone.
 */
#include "app/parameters/parameter_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "imaging/codecs.h"

namespace quill::app {

namespace {

const char* const kLineEnd = "\r\n";

std::string GroupHeader(int effect) { return "[" + std::to_string(effect) + "]"; }

// A name that would split into two lines is not written at all.
std::string PathLine(const std::string& path) {
  return path.find_first_of("\r\n") == std::string::npos ? path : std::string();
}

}  // namespace

std::string Sentence(const std::string& head, const std::string& why) {
  if (why.empty()) return head + ".";
  // A reason with its own full stop is taken as a finished sentence and follows the head after a
  // period, not a colon.
  if (why.back() == '.') return head + ". " + why;
  return head + ": " + why + ".";
}

std::string WriteReason(const std::string& path, const std::string& error) {
  std::string reason = error;
  const std::string prefix = "cannot write " + path + ": ";
  // rfind with position 0 tests the start only, so the same words later in the message are kept.
  if (reason.rfind(prefix, 0) == 0) reason.erase(0, prefix.size());
  return reason;
}

std::string ParameterFileName(const std::string& Chosen) {
  const std::string ext = kParameterFileExtension;
  if (Chosen.size() >= ext.size() && Chosen.compare(Chosen.size() - ext.size(), ext.size(), ext) == 0) return Chosen;
  return Chosen + ext;
}

std::vector<std::string> ParameterFileLines(const ParameterFileContent& Content) {
  std::vector<std::string> lines;
  // 31 effects of 6 lines give 186; the row, two headers and two paths bring it to 191.
  lines.reserve(kParameterFileLines + Content.BrushFiles.size());
  for (int i = 0; i < rt::kEffectCount; ++i) {
    lines.push_back(GroupHeader(i));
    for (int v : Content.Params[static_cast<size_t>(i)]) lines.push_back(std::to_string(v));
  }
  lines.push_back(std::to_string(Content.Row));
  lines.push_back(kBrushSectionHeader);
  // A refused name still takes up its line, as an empty one, so what follows keeps its place.
  for (const std::string& brush : Content.BrushFiles) lines.push_back(PathLine(brush));
  lines.push_back(kNamesSectionHeader);
  lines.push_back(PathLine(Content.SourcePath));
  lines.push_back(PathLine(Content.LastSavedFile));
  return lines;
}

std::string ParameterFileText(const ParameterFileContent& Content) {
  std::string text;
  for (const std::string& line : ParameterFileLines(Content)) {
    text += line;
    text += kLineEnd;
  }
  return text;
}

bool WriteParameterFile(const std::string& Path, const ParameterFileContent& Content, std::string* error) {
  const std::string text = ParameterFileText(Content);
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  std::string why;
  if (!CheckSaveTarget(Path, &why) || !WriteFileAtomically(Path, bytes, &why)) {
    if (error) *error = ParameterSaveMessage(Path, WriteReason(Path, why));
    return false;
  }
  return true;
}

int ParameterLineValue(const std::string& Line) {
  size_t i = 0;
  bool negative = false;
  if (i < Line.size() && (Line[i] == '-' || Line[i] == '+')) negative = Line[i++] == '-';
  if (i == Line.size()) return 0;
  int64_t value = 0;
  for (; i < Line.size(); ++i) {
    const char c = Line[i];
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    // Checked at every digit so a long number cannot overflow 64 bits. The extra 1 lets 2147483648
    // through for the negative case, -2147483648; the positive one falls to the range test below.
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return 0;
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return 0;
  return static_cast<int>(value);
}

ParameterLineReader::ParameterLineReader(const std::string& Text) {
  size_t start = 0;
  while (start < Text.size()) {
    size_t end = Text.find('\n', start);
    const bool last = end == std::string::npos;
    // A last line without a line feed still counts, while a closing line feed adds no empty line
    // after it.
    if (last) end = Text.size();
    std::string line = Text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines_.push_back(std::move(line));
    start = last ? end : end + 1;
  }
}

const std::string& ParameterLineReader::Read() {
  if (!AtEnd()) current_ = lines_[next_++];
  return current_;
}

ParameterFileReading ReadParameterText(const std::string& Text) {
  ParameterFileReading r;
  ParameterLineReader in(Text);
  // A text that ends after a value of 7 gives 7 to the remaining slots and to the row, since Read
  // repeats its last line.
  for (auto& effect : r.Params) {
    in.Read();  // the group header, never checked
    for (int& v : effect) v = ParameterLineValue(in.Read());
  }
  r.Row = ParameterLineValue(in.Read());
  in.Read();
  if (in.Current() == kBrushSectionHeader) {
    r.HasBrushSection = true;
    // The AtEnd test is what ends the loop without a names header, because Read would repeat the
    // last line forever. After the break Current is that header, which the next test relies on.
    while (!in.AtEnd()) {
      if (in.Read() == kNamesSectionHeader) break;
      r.BrushFiles.push_back(in.Current());
    }
  }
  if (in.Current() == kNamesSectionHeader) {
    r.HasNamesSection = true;
    r.Source = in.Read();
    r.Result = in.Read();
  }
  return r;
}

bool ReadTextFile(const std::string& Path, size_t MaxBytes, std::string& Text, std::string* why) {
  const auto Refuse = [&](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  std::string reason;
  int err = 0;
  const int fd = OpenRegularFile(Path, &reason, &err);
  if (fd < 0) return Refuse(err ? reason + " (" + std::strerror(err) + ")" : reason);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return Refuse("the file cannot be opened");
  }
  const std::string tooLarge = "it is far too large to be one";
  if (static_cast<uint64_t>(st.st_size) > MaxBytes) {
    ::close(fd);
    return Refuse(tooLarge);
  }
  // Read to the end, but never past the cap, whatever the size said.
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // errno is saved first because close may change it.
      const int e = errno;
      ::close(fd);
      return Refuse(std::string("the file cannot be read (") + std::strerror(e) + ")");
    }
    if (got == 0) break;
    text.append(buffer, static_cast<size_t>(got));
    // Tested after each block, so text passes the cap by at most one buffer, even if the file grew
    // after fstat.
    if (text.size() > MaxBytes) {
      ::close(fd);
      return Refuse(tooLarge);
    }
  }
  ::close(fd);
  if (text.empty()) return Refuse("the file is empty");
  if (text.find('\0') != std::string::npos) return Refuse("it is not a text file");
  Text = std::move(text);
  return true;
}

bool ReadParameterFile(const std::string& Path, ParameterFileReading& Out, std::string* error) {
  std::string text, why;
  if (!ReadTextFile(Path, kMaxParameterFileBytes, text, &why)) {
    // Matches ReadTextFile's wording exactly; changing the text there without this line would lose
    // the replacement.
    if (why == "it is far too large to be one") why = "it is far too large to be a parameter file";
    if (error) *error = ParameterReadMessage(Path, why);
    return false;
  }
  Out = ReadParameterText(text);
  return true;
}

std::string ParameterReadMessage(const std::string& Path, const std::string& why) {
  return Sentence("The parameter file \"" + Path + "\" cannot be read", why);
}

std::string ParameterSaveMessage(const std::string& Path, const std::string& why) {
  return Sentence("The parameter file cannot be saved as \"" + Path + "\"", why);
}

}  // namespace quill::app
