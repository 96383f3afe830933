#pragma once
// The Document Options command: "文档选项", one list over the document's
// pages or its custom tools (a view each), with a name field, an add
// button (blank pages, copies of pages of this and the other open
// documents; tools imported from the other documents and the tool
// folder), delete, the page tabs' or the script view's box, reordering by
// dragging, and the page-link buttons of the current page whose target is
// gone. Page changes act on the document at once and are taken back on
// Cancel; tool changes act on a working list applied on OK.
#include <QListWidget>
#include <QPoint>
#include <cstdint>
#include <functional>
#include <vector>

#include "dialogs/base/vel_dialog.h"
#include "dialogs/controls/drag_order_list_box.h"
#include "document/doc_options_tools.h"
#include "document/page_management.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;

namespace vel {

class Modules;
class MenuButton;

struct SketchDocument;

// Control ids of the dialog.
inline constexpr uint16_t kDocOptionsToolsRadioId = 1272;
inline constexpr uint16_t kDocOptionsPagesRadioId = 1273;
inline constexpr uint16_t kDocOptionsListId = 1181;
inline constexpr uint16_t kDocOptionsNameLabelId = 1274;
inline constexpr uint16_t kDocOptionsNameEditId = 1154;
inline constexpr uint16_t kDocOptionsAddId = 1177;
inline constexpr uint16_t kDocOptionsDeleteId = 1178;
inline constexpr uint16_t kDocOptionsToggleId = 1159;
inline constexpr uint16_t kDocOptionsSelectButtonsId = 1200;
inline constexpr uint16_t kDocOptionsLinksTextId = 1201;
inline constexpr uint16_t kDocOptionsLinksGroupId = 1202;
inline constexpr uint16_t kDocOptionsNoteId = 1278;
inline constexpr int32_t kDocOptionsHelpTopic = 48;
// The broken-link group ends this far above the dialog's bottom.
inline constexpr int kDocOptionsGroupBottomMargin = 12;

// The list: entries reordered by dragging, with a 4-pixel insertion band
// at the place the entry would go; the dialog moves them.
class DocOptionsListBox : public DragOrderListBox {
  Q_OBJECT

 public:
  explicit DocOptionsListBox(QWidget* parent = nullptr);

 signals:
  // The entry moves to index `to` (already the final index).
  void moveRequested(int32_t from, int32_t to);
  void entryDoubleClicked(int32_t row);

 protected:
  void MoveEntryTo(int32_t from, int32_t to) override { emit moveRequested(from, to); }
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class DocumentOptionsDialog : public VelDialog {
  Q_OBJECT

 public:
  enum View : int32_t { kPagesView = 0, kToolsView = 1 };

  DocumentOptionsDialog(SketchDocument* document, ToolWorkingList* tools, View view,
                        QWidget* parent = nullptr);

  View CurrentView() const { return view_; }
  void SwitchView(View view);
  // Rebuilds the list selecting entry `select` (-1: the current one).
  void FillList(int32_t select);
  void UpdateStates();
  // Commits the name field to the selected page or tool.
  void CommitName();
  void DeleteSelected();
  void SelectBrokenButtons();
  // Moves an entry (final index); the list follows.
  bool MoveEntry(int32_t from, int32_t to);
  // The add button's command: its menu.
  void AddCommand();

  DocOptionsListBox* List() const { return list_; }
  QLineEdit* NameEdit() const { return name_; }
  QLabel* NameLabel() const { return nameLabel_; }
  MenuButton* AddButton() const { return add_; }
  QPushButton* DeleteButton() const { return delete_; }
  QCheckBox* ToggleBox() const { return toggle_; }
  QGroupBox* LinksGroup() const { return links_; }
  QPushButton* SelectButtonsButton() const { return selectButtons_; }
  QLabel* Note() const { return note_; }
  QRadioButton* PagesRadio() const { return pagesRadio_; }
  QRadioButton* ToolsRadio() const { return toolsRadio_; }

  void accept() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct CopySource {
    SketchDocument* document = nullptr;
    QString title;
    int32_t page = -1;  // -1: all its pages
  };

  int32_t EntryCount() const;
  QString EntryText(int32_t index) const;
  int32_t SelectedRow() const;
  void SetCaptions();
  void OnSelectionChanged();
  void OnNameEdited();
  void OnToggle(bool on);
  void AddPageCommand();
  void AddToolCommand();
  // Copies the page(s) of the source into the document.
  void CopyPages(const CopySource& source);
  void RefreshTabs();

  SketchDocument* document_;
  ToolWorkingList* tools_;
  View view_ = kPagesView;
  int32_t toolSelection_ = 0;
  int32_t selection_ = -1;
  int32_t nameRow_ = -1;  // the entry whose name the field shows
  bool committing_ = false;
  bool filling_ = false;
  QRadioButton* pagesRadio_ = nullptr;
  QRadioButton* toolsRadio_ = nullptr;
  DocOptionsListBox* list_ = nullptr;
  QLabel* nameLabel_ = nullptr;
  QLineEdit* name_ = nullptr;
  MenuButton* add_ = nullptr;
  QPushButton* delete_ = nullptr;
  QCheckBox* toggle_ = nullptr;
  QGroupBox* links_ = nullptr;
  QLabel* linksText_ = nullptr;
  QPushButton* selectButtons_ = nullptr;
  QLabel* note_ = nullptr;
};

// Runs the dialog on the document (pagesView: start on the pages); the
// runner shows it and answers QDialog::Accepted or Rejected (exec by
// default). 1 after the dialog ran; 0 when the lists could not be set up.
using DocumentOptionsRunner = std::function<int(DocumentOptionsDialog&)>;
int32_t ShowDocumentOptions(bool pagesView, SketchDocument* document,
                            const DocumentOptionsRunner& run = {});
// The runner of the command's dialog, a seam of the modules (null: exec).
struct DocumentOptionsRunnerHook {
  DocumentOptionsRunner run;
};

// The tools the add button offers in the Tools view, a seam the custom
// tools fill (null: the button stays disabled): whether another document
// or the tool folder offers a tool; and adding their items to the menu,
// showing it at the global point and copying the chosen tool into the
// target (false when nothing was copied).
struct ToolImportHook {
  std::function<bool(const SketchDocument* target)> offers;
  std::function<bool(QMenu* menu, QPoint at, SketchDocument* target)> copy;
};

// Document Options (action DocumentOptions) of the File menu.
void InstallDocumentOptionsCommand(Modules& modules);

}  // namespace vel
