/*
 * Keeps a list widget and the caller's record of names and ids in step, row for row. Selecting an
 * entry updates the record's selection, the name field and the caller's callback; typing in the
 * field renames the entry, and a drag reorders the record after the items have moved. Edits reach
 * the record at once, not at OK. While filling_ is set, selection signals are ignored, because
 * items and record may then disagree.
 */
#include "dialogs/custom_transform_editor.h"

#include <QAbstractItemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "dialogs/control_id.h"
#include "dialogs/field_exchange.h"

namespace vel {
namespace {

// The id travels with its item when rows move, which is how FollowItemOrder finds each entry
// again.
constexpr int kIdRole = Qt::UserRole;

QString ShownName(const std::u16string& name) {
  // Names from documents may hold one unit more than the list keeps.
  return QString::fromStdU16String(CutAtCodePoint(name, kEditableNameRoom));
}

}  // namespace

NameListBox::NameListBox(EditableNameList* list, QWidget* parent)
    : QListWidget(parent), list_(list) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  if (list_ != nullptr && list_->dragAllowed) {
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(true);
  }
  // The selection, not the current row: the list makes its first entry
  // current when it takes the focus, which selects nothing.
  connect(this, &QListWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
  // With A B C D, dropping A before D reports first 0 and row 3, and A ends at index 2; dropping D
  // before B reports row 1, and D ends at 1.
  connect(model(), &QAbstractItemModel::rowsMoved, this,
          [this](const QModelIndex&, int first, int, const QModelIndex&, int row) {
            // A row moved down lands one place before the row it was dropped on.
            FollowItemOrder(row > first ? row - 1 : row);
          });
}

void NameListBox::SetNameField(QLineEdit* field) {
  nameField_ = field;
  if (nameField_ != nullptr) {
    nameField_->setMaxLength(static_cast<int>(kEditableNameRoom));
    nameField_->setReadOnly(list_ == nullptr || !list_->editable);
  }
}

void NameListBox::FillList() {
  // clear() can drop a selection, and without the flag SelectionChanged would then set the
  // record's selection to 0 before it is read below.
  filling_ = true;
  clear();
  if (list_ != nullptr) {
    // A name without an id, or an id without a name, gets no row.
    const size_t count = std::min(list_->names.size(), list_->ids.size());
    for (size_t i = 0; i < count; ++i) {
      auto* item = new QListWidgetItem(ShownName(list_->names[i]), this);
      item->setData(kIdRole, list_->ids[i]);
    }
  }
  // The record counts from 1, so selection 3 is row 2. A value past the end selects nothing, and
  // SelectionChanged then stores 0.
  if (list_ != nullptr && list_->selection > 0 && list_->selection <= count()) {
    setCurrentRow(list_->selection - 1);
  }
  filling_ = false;
  SelectionChanged();
}

int NameListBox::SelectedRow() const {
  const QModelIndexList rows = selectionModel()->selectedIndexes();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void NameListBox::SelectionChanged() {
  if (filling_ || list_ == nullptr) return;
  const int row = SelectedRow();
  const bool any = row >= 0 && static_cast<size_t>(row) < list_->names.size();
  list_->selection = any ? row + 1 : 0;
  if (nameField_ != nullptr) {
    nameField_->setText(any ? ShownName(list_->names[static_cast<size_t>(row)]) : QString());
    nameField_->setEnabled(any);
  }
  // Called last, so the caller finds the record's selection and the name field already up to date.
  if (list_->selected) list_->selected(any ? list_->ids[static_cast<size_t>(row)] : 0);
}

void NameListBox::ApplyEditedName() {
  if (list_ == nullptr || nameField_ == nullptr || !list_->editable) return;
  const int row = SelectedRow();
  if (row < 0 || static_cast<size_t>(row) >= list_->names.size()) return;
  const auto at = static_cast<size_t>(row);
  std::u16string name = CutAtCodePoint(nameField_->text().toStdU16String(), kEditableNameRoom);
  // The result of checkName is not needed: accepted or refused, the entry takes the name left in
  // the buffer. It is cut again because the caller may have lengthened it.
  if (list_->checkName && list_->ids[at] != 0) {
    std::u16string checked = name;
    list_->checkName(list_->ids[at], &checked);
    name = CutAtCodePoint(std::move(checked), kEditableNameRoom);
  }
  list_->names[at] = name;
  if (QListWidgetItem* entry = item(row)) entry->setText(QString::fromStdU16String(name));
}

// An index of -1, as SelectedRow gives for no selection, is ignored.
void NameListBox::DeleteEntry(int32_t index) {
  if (list_ == nullptr || index < 0 || index >= count() ||
      static_cast<size_t>(index) >= list_->names.size()) {
    return;
  }
  // Taking the item can change the selection while the record still holds the deleted entry, so
  // the signals wait until both have lost it.
  filling_ = true;
  delete takeItem(index);
  list_->names.erase(list_->names.begin() + index);
  list_->ids.erase(list_->ids.begin() + index);
  filling_ = false;
  // The selection stays at the same place, on the new last entry when the
  // last one went.
  setCurrentRow(std::min(index, count() - 1));
  // Removing the item may already have selected this row while signals were ignored; setCurrentRow
  // then emits nothing, so the report is made here. An emptied list reports id 0.
  SelectionChanged();
}

void NameListBox::MoveEntry(int32_t from, int32_t to) {
  if (from < 0 || from >= count() || to < 0 || to > count()) return;
  // Onto itself or just below itself changes nothing.
  if (to == from || to == from + 1) return;
  // Only the items move here; the rowsMoved signal makes FollowItemOrder bring the record along.
  // With A B C D, from 0 and to 3 gives B C A D.
  model()->moveRow(QModelIndex(), from, QModelIndex(), to);
}

// Rebuilds names and ids in the order of the items, looking each up by its id in the old order.
// This needs unique ids, since a repeated one would find the first entry's name twice. The new
// order replaces the old only when it accounts for every id.
void NameListBox::FollowItemOrder(int movedTo) {
  if (list_ == nullptr) return;
  std::vector<std::u16string> names;
  std::vector<int32_t> ids;
  for (int row = 0; row < count(); ++row) {
    const int32_t id = item(row)->data(kIdRole).toInt();
    const auto found = std::find(list_->ids.begin(), list_->ids.end(), id);
    if (found == list_->ids.end()) continue;
    names.push_back(list_->names[static_cast<size_t>(found - list_->ids.begin())]);
    ids.push_back(id);
  }
  if (ids.size() != list_->ids.size()) return;  // not one of the record's moves
  list_->names = std::move(names);
  list_->ids = std::move(ids);
  setCurrentRow(std::clamp(movedTo, 0, count() - 1));
  // The moved entry may have stayed selected throughout, which emits no signal although its index
  // changed.
  SelectionChanged();
}

CustomTransformEditor::CustomTransformEditor(EditableNameList* list, QWidget* parent)
    : VelDialog(parent) {
  SetTitle(QStringLiteral("编辑自定义变换"));
  setWindowTitle(QStringLiteral("编辑自定义变换"));
  auto* layout = new QVBoxLayout(this);
  listBox_ = new NameListBox(list, this);
  SetControlId(listBox_, kTransformEditorListId);
  layout->addWidget(listBox_, 1);
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("名称(&A)："), this);
  nameField_ = new QLineEdit(this);
  label->setBuddy(nameField_);
  SetControlId(label, kTransformEditorNameLabelId);
  SetControlId(nameField_, kTransformEditorNameFieldId);
  delete_ = new QPushButton(QStringLiteral("删除(&R)"), this);
  SetControlId(delete_, kTransformEditorDeleteId);
  row->addWidget(label);
  row->addWidget(nameField_, 1);
  row->addWidget(delete_);
  layout->addLayout(row);
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
  QHBoxLayout* buttons = AddOkCancelRow(layout, &ok, &cancel);
  auto* help = new QPushButton(QStringLiteral("帮助"), this);
  SetControlId(help, kControlIdHelp);
  buttons->addWidget(help);
  connect(ok, &QPushButton::clicked, this, &VelDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &VelDialog::reject);
  connect(help, &QPushButton::clicked, this, &VelDialog::ShowHelp);
  connect(delete_, &QPushButton::clicked, this,
          [this] { listBox_->DeleteEntry(listBox_->SelectedRow()); });
  // textEdited fires for the user's typing but not for setText, so showing another entry's name
  // does not rename anything.
  connect(nameField_, &QLineEdit::textEdited, this, [this] { listBox_->ApplyEditedName(); });
  // The field must be set before the list is filled, or the first selection would not show in it.
  listBox_->SetNameField(nameField_);
  listBox_->FillList();
  resize(360, 300);
}

}  // namespace vel
