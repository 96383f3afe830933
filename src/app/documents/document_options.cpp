#include "app/documents/document_options.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/shell/frame_access.h"
#include "commands/command_table.h"
#include "custom_tools/tool_stepping.h"
#include "document/engine_document.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

QString ToQ(const std::u16string& s) {
  return QString::fromStdU16String(s);
}

QPushButton* AddButton(QVBoxLayout* column, const QString& text) {
  auto* button = new QPushButton(text);
  column->addWidget(button);
  return button;
}

}  // namespace

DocumentOptionsDialog::DocumentOptionsDialog(SketchDocument* document, ToolWorkingList* tools,
                                             QWidget* parent)
    : QDialog(parent), document_(document), toolList_(tools) {
  setWindowTitle(QStringLiteral("文档选项"));
  auto* tabs = new QTabWidget(this);

  auto* pagePane = new QWidget;
  auto* pageRow = new QHBoxLayout(pagePane);
  pages_ = new QListWidget;
  pageRow->addWidget(pages_);
  auto* pageButtons = new QVBoxLayout;
  pageRow->addLayout(pageButtons);
  connect(AddButton(pageButtons, QStringLiteral("重命名")), &QPushButton::clicked, this, [this] {
    if (QListWidgetItem* item = pages_->currentItem()) pages_->editItem(item);
  });
  connect(AddButton(pageButtons, QStringLiteral("上移")), &QPushButton::clicked, this,
          [this] { MovePageBy(pages_->currentRow(), -1); });
  connect(AddButton(pageButtons, QStringLiteral("下移")), &QPushButton::clicked, this,
          [this] { MovePageBy(pages_->currentRow(), 1); });
  connect(AddButton(pageButtons, QStringLiteral("复制")), &QPushButton::clicked, this,
          [this] { DuplicatePage(pages_->currentRow()); });
  connect(AddButton(pageButtons, QStringLiteral("删除")), &QPushButton::clicked, this,
          [this] { DeletePage(pages_->currentRow()); });
  pageButtons->addStretch();
  tabs->addTab(pagePane, QStringLiteral("页面"));

  auto* toolPane = new QWidget;
  auto* toolRow = new QHBoxLayout(toolPane);
  tools_ = new QListWidget;
  toolRow->addWidget(tools_);
  auto* toolButtons = new QVBoxLayout;
  toolRow->addLayout(toolButtons);
  connect(AddButton(toolButtons, QStringLiteral("重命名")), &QPushButton::clicked, this, [this] {
    if (QListWidgetItem* item = tools_->currentItem()) tools_->editItem(item);
  });
  connect(AddButton(toolButtons, QStringLiteral("上移")), &QPushButton::clicked, this,
          [this] { MoveToolBy(tools_->currentRow(), -1); });
  connect(AddButton(toolButtons, QStringLiteral("下移")), &QPushButton::clicked, this,
          [this] { MoveToolBy(tools_->currentRow(), 1); });
  connect(AddButton(toolButtons, QStringLiteral("删除")), &QPushButton::clicked, this,
          [this] { DeleteTool(tools_->currentRow()); });
  import_ = AddButton(toolButtons, QStringLiteral("复制工具(&C)"));
  connect(import_, &QPushButton::clicked, this, [this] { ImportTool(); });
  toolButtons->addStretch();
  // The script view shows the tools' scripts: shown or hidden from here too.
  scriptView_ = new QCheckBox(QStringLiteral("显示脚本视图(&S)"));
  scriptView_->setChecked(FrameScriptViewShown());
  connect(scriptView_, &QCheckBox::toggled, this, [](bool on) { ShowFrameScriptView(on); });
  toolButtons->addWidget(scriptView_);
  tabs->addTab(toolPane, QStringLiteral("工具"));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs);
  layout->addWidget(buttons);

  connect(pages_, &QListWidget::itemChanged, this, &DocumentOptionsDialog::PageEdited);
  connect(tools_, &QListWidget::itemChanged, this, &DocumentOptionsDialog::ToolEdited);
  FillPages(SketchDocument::CurrentPageIndex(document_));
  FillTools(0);
  UpdateImportButton();
}

void DocumentOptionsDialog::FillPages(int select) {
  filling_ = true;
  pages_->clear();
  for (int32_t i = 0; i < SketchDocument::PageCount(document_); ++i) {
    std::u16string name;
    GetPageName(document_, i, &name);
    auto* item = new QListWidgetItem(ToQ(name), pages_);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
  }
  if (select >= 0 && select < pages_->count()) pages_->setCurrentRow(select);
  filling_ = false;
}

void DocumentOptionsDialog::FillTools(int select) {
  filling_ = true;
  tools_->clear();
  for (int32_t i = 0; i < DocOptionsToolCount(toolList_); ++i) {
    auto* item = new QListWidgetItem(ToQ(DocOptionsToolName(toolList_, i)), tools_);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
  }
  if (select >= 0 && select < tools_->count()) tools_->setCurrentRow(select);
  filling_ = false;
}

// A name typed into a list takes effect at once; the list shows the name
// as stored once the item's editor has closed (refilling the list while
// the editor hands its text over would delete the item under it).
void DocumentOptionsDialog::PageEdited(QListWidgetItem* item) {
  if (filling_ || item == nullptr) return;
  const int row = pages_->row(item);
  SetPageName(document_, row, item->text().toStdU16String());
  QMetaObject::invokeMethod(
      this, [this, row] { FillPages(row); }, Qt::QueuedConnection);
}

void DocumentOptionsDialog::ToolEdited(QListWidgetItem* item) {
  if (filling_ || item == nullptr) return;
  const int row = tools_->row(item);
  DocOptionsRenameTool(toolList_, row, item->text().toStdU16String());
  QMetaObject::invokeMethod(
      this, [this, row] { FillTools(row); }, Qt::QueuedConnection);
}

bool DocumentOptionsDialog::RenamePage(int row, const QString& title) {
  const bool ok = SetPageName(document_, row, title.toStdU16String()) == kStatusOk;
  FillPages(row);
  return ok;
}

bool DocumentOptionsDialog::MovePageBy(int row, int delta) {
  const bool ok = MovePage(document_, row, row + delta) == kStatusOk;
  FillPages(ok ? row + delta : row);
  return ok;
}

bool DocumentOptionsDialog::DuplicatePage(int row) {
  const bool ok = !IsFailure(vel::DuplicatePage(document_, row, nullptr));
  FillPages(ok ? SketchDocument::PageCount(document_) - 1 : row);
  return ok;
}

bool DocumentOptionsDialog::DeletePage(int row) {
  const bool ok = vel::DeletePage(document_, row) == kStatusOk;
  FillPages(std::min(row, SketchDocument::PageCount(document_) - 1));
  return ok;
}

bool DocumentOptionsDialog::RenameTool(int row, const QString& name) {
  const bool ok = DocOptionsRenameTool(toolList_, row, name.toStdU16String());
  FillTools(row);
  return ok;
}

bool DocumentOptionsDialog::MoveToolBy(int row, int delta) {
  const bool ok = DocOptionsMoveTool(toolList_, row, row + delta);
  FillTools(ok ? row + delta : row);
  return ok;
}

bool DocumentOptionsDialog::DeleteTool(int row) {
  const bool ok = DocOptionsDeleteTool(toolList_, row);
  FillTools(row);
  return ok;
}

void DocumentOptionsDialog::UpdateImportButton() {
  const ToolImportHook& hook = ProgramModules().Hooks<ToolImportHook>().Get();
  import_->setEnabled(hook.offers && hook.copy && hook.offers(document_));
}

bool DocumentOptionsDialog::ImportTool() {
  const ToolImportHook& hook = ProgramModules().Hooks<ToolImportHook>().Get();
  if (!hook.copy) return false;
  QPointer<QMenu> menu = new QMenu(this);
  // The button's caption heads the menu.
  menu->addAction(import_->text())->setEnabled(false);
  menu->addSeparator();
  const bool copied = hook.copy(menu, import_->mapToGlobal(QPoint(0, 0)), document_);
  if (menu) menu->deleteLater();
  if (!copied) return false;
  const bool added = DocOptionsAppendTool(toolList_);
  FillTools(DocOptionsToolCount(toolList_) - 1);
  UpdateImportButton();
  return added;
}

int32_t ShowDocumentOptions(bool firstPage, SketchDocument* document,
                            const DocumentOptionsRunner& run) {
  if (document == nullptr) return 0;
  PageSnapshot snapshot;
  ToolWorkingList tools;
  if (!DocOptionsBeginPages(document, &snapshot)) return 0;
  if (!DocOptionsBeginTools(document, &tools)) {
    DocOptionsCommitPages(&snapshot, false, nullptr);
    return 0;
  }
  if (ToolSteppingActive()) EndToolStepping(true, false, false);
  // A modal window in front stays out of reach while this one runs (Qt's
  // application-modal dialog does that by itself).
  int result = QDialog::Rejected;
  {
    DocumentOptionsDialog dialog(document, &tools);
    if (!firstPage) {
      if (auto* tabs = dialog.findChild<QTabWidget*>()) tabs->setCurrentIndex(1);
    }
    const DocumentOptionsRunner runner =
        run ? run : ProgramModules().Hooks<DocumentOptionsRunnerHook>().Get().run;
    result = runner ? runner(dialog) : dialog.exec();
  }
  const bool ok = result == QDialog::Accepted;
  DocOptionsCommitPages(&snapshot, ok);
  DocOptionsCommitTools(&tools, ok);
  return 1;
}

void InstallDocumentOptionsCommand(Modules& modules) {
  InstallCommandAction(modules, CommandAction::DocumentOptions, [](Sketch* sketch, int32_t) {
    // The options of the document whose page the command runs on.
    const PageRecord* page = sketch != nullptr ? sketch->page : nullptr;
    ShowDocumentOptions(true, page != nullptr ? page->document : nullptr);
  });
}

}  // namespace vel
