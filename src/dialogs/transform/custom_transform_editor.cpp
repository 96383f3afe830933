/*
 * Builds a small window over a list of names that belongs to the caller: the list box on top, then
 * a name field with a delete button, then the closing buttons. Typing and deleting call straight
 * into the list box, which is given both the list and the name field.
 */
#include "dialogs/transform/custom_transform_editor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/base/control_id.h"

namespace vel {

CustomTransformEditor::CustomTransformEditor(UserStringList* list, QWidget* parent)
    : VelDialog(parent) {
  SetTitle(QStringLiteral("编辑自定义变换"));
  setWindowTitle(QStringLiteral("编辑自定义变换"));
  auto* layout = new QVBoxLayout(this);
  listBox_ = new UserStringListBox(list, this);
  SetControlId(listBox_, kTransformEditorListId);
  layout->addWidget(listBox_, 1);
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("名称(&A)："), this);
  nameField_ = new QLineEdit(this);
  // Typing stops one character short of kNameRoom, so a typed name cannot fill the whole room.
  nameField_->setMaxLength(UserStringList::kNameRoom - 1);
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
  AddHelpButton(buttons);
  connect(ok, &QPushButton::clicked, this, &VelDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &VelDialog::reject);
  connect(delete_, &QPushButton::clicked, this,
          [this] { listBox_->DeleteEntry(listBox_->SelectedRow()); });
  // textEdited fires for the user's typing but not for setText, so a name put in the field by code
  // is not applied back as an edit.
  connect(nameField_, &QLineEdit::textEdited, this, [this] { listBox_->ApplyEditedName(); });
  listBox_->SetNameEdit(nameField_);
  listBox_->FillList();
  resize(360, 300);
}

}  // namespace vel
