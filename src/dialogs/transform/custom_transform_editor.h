#pragma once
// "编辑自定义变换": the named custom transformations of a sketch as a list
// the user renames, reorders (by dragging) and deletes entries of. The
// dialog edits only the caller's list record; the caller applies it after
// OK and drops it after Cancel.
#include <cstdint>

#include "dialogs/base/vel_dialog.h"
#include "dialogs/controls/formatted_text_list_box.h"

class QLineEdit;
class QPushButton;

namespace vel {

inline constexpr uint16_t kTransformEditorNameLabelId = 1274;
inline constexpr uint16_t kTransformEditorListId = 1444;
inline constexpr uint16_t kTransformEditorDeleteId = 1446;
inline constexpr uint16_t kTransformEditorNameFieldId = 1448;

class CustomTransformEditor : public VelDialog {
  Q_OBJECT

 public:
  // The record stays the caller's.
  explicit CustomTransformEditor(UserStringList* list, QWidget* parent = nullptr);

  UserStringListBox* List() const { return listBox_; }
  QLineEdit* NameField() const { return nameField_; }
  QPushButton* DeleteButton() const { return delete_; }

 private:
  UserStringListBox* listBox_ = nullptr;
  QLineEdit* nameField_ = nullptr;
  QPushButton* delete_ = nullptr;
};

}  // namespace vel
