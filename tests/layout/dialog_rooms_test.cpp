// Dialog classes live in the dialogs library, by concern; the program only
// runs them (it hands each what it asks of the program). A dialog class
// declared under src/app fails here, unless it is one still listed as
// waiting to move.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// Dialogs that still live in the program, and why: Document Options works
// on the program's documents and windows directly.
const std::set<std::string> kWaitingToMove = {"documents/document_options.h"};

// Headers and sources under root (relative paths) that declare a class
// deriving from a dialog or sheet base.
std::set<std::string> DialogDeclarations(const fs::path& root) {
  static const std::regex dialog(
      R"(class\s+\w+\s*(final\s*)?:\s*public\s+(QDialog|VelDialog|PropertySheet|PropertyPage|)"
      R"(QWizard|QFileDialog|QMessageBox|QColorDialog|QProgressDialog|\w+Dialog)\b)");
  std::set<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    std::ifstream in(entry.path());
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (std::regex_search(text, dialog)) found.insert(fs::relative(entry.path(), root).string());
  }
  return found;
}

TEST(DialogRooms, FindsADialogClassInASmallTree) {
  const fs::path root = fs::temp_directory_path() / "velora_dialog_rooms";
  fs::remove_all(root);
  fs::create_directories(root / "frame");
  std::ofstream(root / "frame/bar.h") << "class Bar : public QToolBar {};\n";
  std::ofstream(root / "frame/pick.cpp") << "class Pick final : public VelDialog {\n};\n";
  std::ofstream(root / "frame/sheet.h") << "class Sheet : public PropertySheet {};\n";
  EXPECT_EQ(DialogDeclarations(root), (std::set<std::string>{"frame/pick.cpp", "frame/sheet.h"}));
  fs::remove_all(root);
}

TEST(DialogRooms, TheProgramDeclaresNoDialogClass) {
  const fs::path app = fs::path(VELORA_SOURCE_DIR) / "src" / "app";
  std::set<std::string> unexpected;
  for (const std::string& file : DialogDeclarations(app)) {
    if (kWaitingToMove.count(file) == 0) unexpected.insert(file);
  }
  std::string names;
  for (const std::string& file : unexpected) names += "src/app/" + file + "\n";
  EXPECT_TRUE(unexpected.empty()) << "dialog classes belong in src/dialogs:\n" << names;
}

}  // namespace
