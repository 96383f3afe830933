// The modules in force (ProgramModules()) are read only where a program is
// put together: the app, tests, benchmarks and fuzz targets. The libraries
// below the app are handed the modules they install into; those listed in
// kStillReading read the modules in force through their seams' accessors
// until they are handed what they use, and leave the list when they no
// longer do.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

const std::set<std::string> kStillReading = {
    "commands",    "constructions", "dialogs", "document", "engine",
    "interaction", "render",        "text",    "values",
};

// Files per library (first folder under src) that call ProgramModules().
std::map<std::string, std::set<std::string>> Readers(const fs::path& sourceRoot) {
  std::map<std::string, std::set<std::string>> readers;
  const fs::path src = sourceRoot / "src";
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    std::ifstream in(entry.path());
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (text.find("ProgramModules()") == std::string::npos) continue;
    const fs::path relative = fs::relative(entry.path(), src);
    readers[relative.begin()->string()].insert(relative.string());
  }
  return readers;
}

TEST(ModulesReach, OnlyTheAppAndTheListedLibrariesReadTheModulesInForce) {
  const auto readers = Readers(VELORA_SOURCE_DIR);
  for (const auto& [library, files] : readers) {
    if (library == "app" || kStillReading.count(library) != 0) continue;
    ADD_FAILURE() << "src/" << library << " reads ProgramModules() (" << *files.begin()
                  << "): hand it the Modules or the interface it uses instead";
  }
  for (const std::string& library : kStillReading) {
    EXPECT_NE(readers.count(library), 0u)
        << "src/" << library << " no longer reads ProgramModules(): take it off the list";
  }
}

}  // namespace
