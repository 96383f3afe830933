// Each library's subfolders form layers: no folder may include, directly or
// through others, a folder that includes it back. A cycle means two rooms
// that cannot be understood apart; the failure names the includes that
// close it.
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

struct Edge {
  std::string to;
  std::string example;  // "file -> include", for the failure message
};

using FolderGraph = std::map<std::string, std::map<std::string, std::string>>;

// The folder of a path inside the library: its first component, or "." for
// files at the library's top.
std::string FolderOf(const fs::path& relative) {
  auto it = relative.begin();
  if (it == relative.end()) return ".";
  const fs::path first = *it;
  return ++it == relative.end() ? std::string(".") : first.string();
}

FolderGraph ReadGraph(const fs::path& sourceRoot, const std::string& library) {
  FolderGraph graph;
  const fs::path root = sourceRoot / "src" / library;
  const std::regex include("#include \"" + library + "/([^\"]+)\"");
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    const fs::path relative = fs::relative(entry.path(), root);
    const std::string from = FolderOf(relative);
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      std::smatch match;
      if (!std::regex_search(line, match, include)) continue;
      const std::string to = FolderOf(fs::path(match[1].str()));
      if (to != from) graph[from].emplace(to, relative.string() + " -> " + match[1].str());
    }
  }
  return graph;
}

// Returns one cycle as a readable chain, or an empty string.
std::string FindCycle(const FolderGraph& graph) {
  std::map<std::string, int> state;  // 0 unseen, 1 on the path, 2 done
  std::vector<std::string> path;
  std::string found;
  std::function<bool(const std::string&)> visit = [&](const std::string& folder) {
    state[folder] = 1;
    path.push_back(folder);
    if (auto it = graph.find(folder); it != graph.end()) {
      for (const auto& [to, example] : it->second) {
        if (state[to] == 1) {
          auto start = std::find(path.begin(), path.end(), to);
          for (auto p = start; p != path.end(); ++p) {
            const auto next = (p + 1 == path.end()) ? to : *(p + 1);
            found += *p + " (" + graph.at(*p).at(next) + ")\n";
          }
          return true;
        }
        if (state[to] == 0 && visit(to)) return true;
      }
    }
    path.pop_back();
    state[folder] = 2;
    return false;
  };
  for (const auto& [folder, edges] : graph) {
    if (state[folder] == 0 && visit(folder)) break;
  }
  return found;
}

TEST(FolderCycles, FindsACycleInASmallTree) {
  const fs::path root = fs::temp_directory_path() / "velora_folder_cycles";
  fs::remove_all(root);
  fs::create_directories(root / "src/lib/a");
  fs::create_directories(root / "src/lib/b");
  std::ofstream(root / "src/lib/a/x.h") << "#include \"lib/b/y.h\"\n";
  std::ofstream(root / "src/lib/b/y.cpp") << "#include \"lib/a/x.h\"\n";
  EXPECT_NE(FindCycle(ReadGraph(root, "lib")), "");
  fs::remove(root / "src/lib/b/y.cpp");
  EXPECT_EQ(FindCycle(ReadGraph(root, "lib")), "");
  fs::remove_all(root);
}

class LibraryFolders : public ::testing::TestWithParam<const char*> {};

TEST_P(LibraryFolders, IncludeNoCycle) {
  const fs::path sourceRoot = VELORA_SOURCE_DIR;
  if (!fs::exists(sourceRoot / "src" / GetParam())) GTEST_SKIP() << "no such library";
  EXPECT_EQ(FindCycle(ReadGraph(sourceRoot, GetParam())), "") << "in src/" << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Libraries, LibraryFolders,
                         ::testing::Values("engine", "app", "commands", "custom_tools", "dialogs"));

}  // namespace
