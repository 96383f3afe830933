#pragma once
// "编辑自定义变换": the named custom transformations of a sketch as a list
// the user renames, reorders (by dragging) and deletes entries of. The
// dialog edits only the caller's list; the caller applies it after OK and
// drops it after Cancel.
#include <QListWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/vel_dialog.h"

class QLineEdit;
class QPushButton;

namespace vel {

inline constexpr uint16_t kTransformEditorNameLabelId = 1274;
inline constexpr uint16_t kTransformEditorListId = 1444;
inline constexpr uint16_t kTransformEditorDeleteId = 1446;
inline constexpr uint16_t kTransformEditorNameFieldId = 1448;
// Names are kept and shown in at most this many UTF-16 units.
inline constexpr size_t kEditableNameRoom = 255;

// The caller's list: names with their ids (non-zero, one per entry), the
// selection and what the caller answers to the list's changes.
struct EditableNameList {
  std::vector<std::u16string> names;
  std::vector<int32_t> ids;
  int32_t selection = 0;  // the selected index + 1; 0 none
  bool editable = true;   // the name field is read-only without it
  bool dragAllowed = true;
  // The selected entry's id, or 0 when nothing is selected.
  std::function<void(int32_t id)> selected;
  // A new name for the entry; false refuses it, and the entry takes the
  // name left in *name (the caller may correct it there).
  std::function<bool(int32_t id, std::u16string* name)> checkName;
};

// The list box over an EditableNameList: fills itself from it, reports the
// selection, renames from its name field, deletes entries, and moves the
// record's entries along when the user drags one to another place.
class NameListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit NameListBox(EditableNameList* list, QWidget* parent = nullptr);

  // The field that shows and renames the selected entry.
  void SetNameField(QLineEdit* field);
  void FillList();
  // The selected entry, or -1.
  int SelectedRow() const;
  // The field's text becomes the selected entry's name.
  void ApplyEditedName();
  void DeleteEntry(int32_t index);
  // Moves entry `from` so that it lands before entry `to` of the list as
  // it is now (to = count: at the end), as a drop there does.
  void MoveEntry(int32_t from, int32_t to);

 private:
  void SelectionChanged();
  // After the model moved rows: the record follows the items' order.
  void FollowItemOrder(int movedTo);

  EditableNameList* list_;
  QLineEdit* nameField_ = nullptr;
  bool filling_ = false;
};

class CustomTransformEditor : public VelDialog {
  Q_OBJECT

 public:
  explicit CustomTransformEditor(EditableNameList* list, QWidget* parent = nullptr);

  NameListBox* List() const { return listBox_; }
  QLineEdit* NameField() const { return nameField_; }
  QPushButton* DeleteButton() const { return delete_; }

 private:
  NameListBox* listBox_ = nullptr;
  QLineEdit* nameField_ = nullptr;
  QPushButton* delete_ = nullptr;
};

}  // namespace vel
