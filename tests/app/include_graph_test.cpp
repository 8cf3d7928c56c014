// The windows' modules include one another without a circle: the main
// window depends on the picture commands and the parameters window, which
// reach it only through their own narrow interfaces (PictureWindow,
// ParametersMainWindow), never the other way round.
//
// A module is a header with the .cpp files that implement it: a .cpp with a
// header of its own name belongs to that header, one without (the main
// window's main_*.cpp) to the header it includes first.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// File (path relative to the source tree) -> its quoted includes, in order.
using IncludeLines = std::map<std::string, std::vector<std::string>>;
using Graph = std::map<std::string, std::set<std::string>>;

std::string Stem(const std::string& path) { return path.substr(0, path.rfind('.')); }

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string ModuleOf(const std::string& file, const IncludeLines& files) {
  if (EndsWith(file, ".cpp") && !files.count(Stem(file) + ".h")) {
    const std::vector<std::string>& first = files.at(file);
    if (!first.empty() && files.count(first.front())) return Stem(first.front());
  }
  return Stem(file);
}

// The module graph of the files given; includes of files outside them
// (Qt, the core) are left out.
Graph ModuleGraph(const IncludeLines& files) {
  Graph g;
  for (const auto& [file, includes] : files) {
    const std::string from = ModuleOf(file, files);
    g[from];
    for (const std::string& inc : includes) {
      if (!files.count(inc)) continue;
      const std::string to = ModuleOf(inc, files);
      if (to != from) g[from].insert(to);
    }
  }
  return g;
}

// One circle of the graph as "a -> b -> a", or "" when there is none.
std::string FindCircle(const Graph& g) {
  enum class Mark { None, OnPath, Done };
  std::map<std::string, Mark> mark;
  std::vector<std::string> path;
  std::string circle;
  std::function<bool(const std::string&)> visit = [&](const std::string& m) {
    mark[m] = Mark::OnPath;
    path.push_back(m);
    const auto it = g.find(m);
    if (it != g.end()) {
      for (const std::string& next : it->second) {
        if (mark[next] == Mark::OnPath) {
          auto start = std::find(path.begin(), path.end(), next);
          for (auto p = start; p != path.end(); ++p) circle += *p + " -> ";
          circle += next;
          return true;
        }
        if (mark[next] == Mark::None && visit(next)) return true;
      }
    }
    path.pop_back();
    mark[m] = Mark::Done;
    return false;
  };
  for (const auto& entry : g)
    if (mark[entry.first] == Mark::None && visit(entry.first)) return circle;
  return "";
}

// Whether module `from` reaches module `to` along the graph.
bool Reaches(const Graph& g, const std::string& from, const std::string& to) {
  std::set<std::string> seen;
  std::vector<std::string> open{from};
  while (!open.empty()) {
    const std::string m = open.back();
    open.pop_back();
    if (!seen.insert(m).second) continue;
    const auto it = g.find(m);
    if (it == g.end()) continue;
    for (const std::string& next : it->second) {
      if (next == to) return true;
      open.push_back(next);
    }
  }
  return false;
}

// Every .h and .cpp under the folder (relative to the source tree) with
// its quoted includes.
IncludeLines ReadTree(const std::string& folder) {
  const fs::path root(QUILL_SOURCE_DIR);
  const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  IncludeLines files;
  for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    std::vector<std::string>& includes = files[fs::relative(entry.path(), root).generic_string()];
    std::ifstream in(entry.path());
    std::smatch m;
    for (std::string line; std::getline(in, line);)
      if (std::regex_search(line, m, include)) includes.push_back(m[1]);
  }
  return files;
}

// The checker itself, on small trees where the answer is known.
TEST(IncludeGraph, CheckerFindsCirclesAndFoldsImplementationFiles) {
  struct Case {
    const char* why;
    IncludeLines files;
    bool circle;
  };
  const Case cases[] = {
      {"a header pair including each other's headers from their .cpp files",
       {{"a.h", {}}, {"a.cpp", {"a.h", "b.h"}}, {"b.h", {}}, {"b.cpp", {"b.h", "a.h"}}},
       true},
      {"a diamond has no circle",
       {{"top.h", {}}, {"top.cpp", {"top.h", "l.h", "r.h"}}, {"l.h", {"base.h"}}, {"r.h", {"base.h"}}, {"base.h", {}}},
       false},
      {"a .cpp without its own header belongs to the header it includes first",
       {{"w.h", {}}, {"w_part.cpp", {"w.h", "c.h"}}, {"c.h", {}}, {"c.cpp", {"c.h", "w.h"}}},
       true},
      {"includes from outside the tree are ignored",
       {{"a.h", {"QWidget"}}, {"a.cpp", {"a.h", "imaging/bitmap.h"}}},
       false},
  };
  for (const Case& c : cases) EXPECT_EQ(!FindCircle(ModuleGraph(c.files)).empty(), c.circle) << c.why;
}

TEST(IncludeGraph, WindowsIncludeOneAnotherWithoutACircle) {
  const IncludeLines files = ReadTree("app");
  ASSERT_TRUE(files.count("app/main/main_window.h")) << "the source tree was not found at " << QUILL_SOURCE_DIR;
  const Graph g = ModuleGraph(files);
  EXPECT_EQ(FindCircle(g), "");
}

TEST(IncludeGraph, MainWindowIsReachedOnlyFromAbove) {
  const Graph g = ModuleGraph(ReadTree("app"));
  const std::string main = "app/main/main_window";
  ASSERT_TRUE(g.count(main));
  for (const char* m : {"app/main/picture_commands", "app/main/toolbar", "app/parameters/parameters_window"}) {
    ASSERT_TRUE(g.count(m)) << m;
    EXPECT_TRUE(Reaches(g, main, m)) << "the main window uses " << m;
    EXPECT_FALSE(Reaches(g, m, main)) << m << " must reach the main window through its own interface";
  }
  for (const auto& entry : g)
    if (entry.first.rfind("app/parameters/", 0) == 0) {
      EXPECT_FALSE(Reaches(g, entry.first, main)) << entry.first << " reaches the main window";
    }
}

}  // namespace
