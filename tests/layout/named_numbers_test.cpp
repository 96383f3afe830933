// Numbers that stand for kinds, rows, classes and genera have names in the
// code: a comment that says "kind 3" points at a number the code leaves
// bare, and a call that turns a catalogue's name into its integer where the
// callee takes the enum (or an object's row compared with one) hides the
// name again. Catalogue integers belong at file and table borders only.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Hit {
  std::string where;
  std::string line;
};

// Lines holding the needle (a cheap first test) that match the pattern.
std::vector<Hit> Matches(const fs::path& root, const std::string& needle,
                         const std::regex& pattern) {
  std::vector<Hit> hits;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      if (line.find(needle) != std::string::npos && std::regex_search(line, pattern)) {
        hits.push_back(
            {fs::relative(entry.path(), root).string() + ":" + std::to_string(number), line});
      }
    }
  }
  return hits;
}

const fs::path kSource = fs::path(VELORA_SOURCE_DIR) / "src";

TEST(NamedNumbers, NoCommentNamesAKindByItsNumber) {
  const std::regex kindByNumber(R"(//.*\bkinds? [0-9]+)", std::regex::icase);
  for (const Hit& hit : Matches(kSource, "//", kindByNumber)) {
    ADD_FAILURE() << hit.where << ": name the kind in the code instead:\n" << hit.line;
  }
}

TEST(NamedNumbers, CallsTakingACatalogueAreHandedItsNames) {
  // The callee has an overload for the enum, or the object's field has a
  // reader that answers it (a constraint's descriptor is no object).
  const std::regex unnamed(
      R"((\b(CreateObjectWithDefaults|UndoTextCode|GetConstraint|MutableConstraint|GetClass|)"
      R"(MutableClass|GetGenus|GenusIsA)\([^;()]*|\b(?!desc->)\w+->(row|classIndex|genus) *)"
      R"((==|!=|<=|>=|<|>) *)ToIndex\((ConstraintRow|ObjectClass|Genus)::)");
  for (const Hit& hit : Matches(kSource, "ToIndex(", unnamed)) {
    ADD_FAILURE() << hit.where << ": pass or compare the enum itself:\n" << hit.line;
  }
}

}  // namespace
