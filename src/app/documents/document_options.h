#pragma once
// The Document Options command: a dialog over the document's pages (rename,
// move, duplicate, delete) and custom tools (rename, move, delete, copied
// in from the other open documents and the tool folder; the script view
// shown or hidden) whose changes take effect together when it closes with
// OK and are all taken back otherwise.
#include <QDialog>
#include <QPoint>
#include <functional>

#include "document/doc_options_tools.h"
#include "document/page_management.h"

class QCheckBox;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;

namespace vel {

class Modules;

struct SketchDocument;

class DocumentOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  DocumentOptionsDialog(SketchDocument* document, ToolWorkingList* tools,
                        QWidget* parent = nullptr);

  // What the buttons do, on the row given (the selected row by the buttons).
  bool RenamePage(int row, const QString& title);
  bool MovePageBy(int row, int delta);
  bool DuplicatePage(int row);
  bool DeletePage(int row);
  bool RenameTool(int row, const QString& name);
  bool MoveToolBy(int row, int delta);
  bool DeleteTool(int row);
  // The copy button's menu of the other documents' and the tool folder's
  // tools; the chosen one is copied into the document and listed last.
  // False when nothing was copied.
  bool ImportTool();

  QListWidget* Pages() const { return pages_; }
  QListWidget* Tools() const { return tools_; }
  QCheckBox* ScriptViewBox() const { return scriptView_; }
  QPushButton* ImportButton() const { return import_; }

 private:
  void FillPages(int select);
  void FillTools(int select);
  void PageEdited(QListWidgetItem* item);
  void ToolEdited(QListWidgetItem* item);
  // Enabled while another document or the tool folder offers a tool.
  void UpdateImportButton();

  SketchDocument* document_;
  ToolWorkingList* toolList_;
  QListWidget* pages_ = nullptr;
  QListWidget* tools_ = nullptr;
  QCheckBox* scriptView_ = nullptr;
  QPushButton* import_ = nullptr;
  bool filling_ = false;
};

// Runs the dialog on the active document (first: start on the pages); the
// runner shows it and answers QDialog::Accepted or Rejected (exec by
// default; tests drive it). 0 when the lists could not be set up.
using DocumentOptionsRunner = std::function<int(DocumentOptionsDialog&)>;
int32_t ShowDocumentOptions(bool firstPage, SketchDocument* document,
                            const DocumentOptionsRunner& run = {});
// The runner of the command's dialog, a seam of the modules (null: exec).
struct DocumentOptionsRunnerHook {
  DocumentOptionsRunner run;
};

// The tools the copy button offers, a seam the custom tools fill (null: the
// button stays disabled): whether another document or the tool folder
// offers a tool; and adding their items to the menu, showing it at the
// global point and copying the chosen tool into the target (false when
// nothing was copied).
struct ToolImportHook {
  std::function<bool(const SketchDocument* target)> offers;
  std::function<bool(QMenu* menu, QPoint at, SketchDocument* target)> copy;
};

// Document Options (action DocumentOptions) of the File menu.
void InstallDocumentOptionsCommand(Modules& modules);

}  // namespace vel
