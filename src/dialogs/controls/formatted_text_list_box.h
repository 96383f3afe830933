#pragma once
// List boxes whose entries the program draws. FormattedTextListBox draws each entry
// as formatted text that a subclass supplies (measured once when the count
// is set, each entry 2 pixels larger than its content all round).
// UserStringListBox shows a caller's list of names with ids: selecting,
// renaming through a name edit (a check callback may correct the name),
// deleting, and reordering by dragging with an insert bar.
#include <QListView>
#include <QListWidget>
#include <QSize>
#include <array>
#include <cstdint>
#include <vector>

#include "dialogs/controls/drag_order_list_box.h"
#include "render/text_draw_state.h"

class QLineEdit;
class QStandardItemModel;

namespace vel {

class FormattedTextListBox : public QListView {
  Q_OBJECT

 public:
  static constexpr int kItemMargin = 2;

  explicit FormattedTextListBox(QWidget* parent = nullptr);
  ~FormattedTextListBox() override;

  // n entries (negative: none), each measured by MeasureItemContent; the
  // first is selected.
  void SetItemCount(int32_t n);
  int32_t ItemCount() const { return static_cast<int32_t>(sizes_.size()); }
  // An entry's content size; an empty size outside the list.
  QSize ItemSize(int32_t index) const;
  // False (nothing stored) outside the list.
  bool SetItemSize(int32_t index, QSize size);
  // The content size + 2 all round; an empty size outside the list.
  QSize MeasureListItem(int32_t index) const;
  // The text state the entries are measured and drawn with: the list's
  // font as face and size.
  TextDrawState ItemTextState() const;

 protected:
  // Draws entry i's content in the rectangle (the state's context set).
  virtual void DrawItemContent(int32_t index, const QRect& rect, TextDrawState* state) = 0;
  // Measures entry i's content and stores it with SetItemSize.
  virtual void MeasureItemContent(int32_t index, TextDrawState* state) = 0;

 private:
  class Delegate;
  friend class Delegate;
  // Paints one entry: the ground, the focus rectangle, the content.
  void PaintItem(QPainter* painter, const QRect& rect, int32_t index, bool selected, bool focused);

  std::vector<QSize> sizes_;
  QStandardItemModel* model_ = nullptr;
};

// The caller's record of a name list, shared with its dialog.
struct UserStringList {
  static constexpr int32_t kNameRoom = 256;  // characters with the terminator
  using Name = std::array<char16_t, kNameRoom>;

  int32_t count = 0;
  int32_t selection = 0;  // the selected index + 1; 0 none
  std::vector<int32_t> ids;
  std::vector<Name> names;
  int32_t editable = 0;
  int32_t dragAllowed = 0;
  void* userData = nullptr;
  // The selected entry's id (0: none).
  void (*selectionChanged)(int32_t id, void* userData) = nullptr;
  // Non-zero accepts the name; with 0 the name becomes what the callback
  // left in the buffer (kNameRoom characters, terminated).
  int32_t (*checkName)(int32_t id, char16_t* name, void* userData) = nullptr;
};

// A name as the record stores it: at most 255 characters, cut between
// characters (never inside a surrogate pair), terminated.
void StoreUserString(UserStringList::Name* out, const QString& text);
QString UserStringText(const UserStringList::Name& name);

class UserStringListBox : public DragOrderListBox {
  Q_OBJECT

 public:
  // The record stays the caller's.
  explicit UserStringListBox(UserStringList* list, QWidget* parent = nullptr);

  // The entries the record really holds: its count, checked against its
  // arrays.
  int32_t EntryCount() const;
  void FillList();
  // The selected entry, or -1.
  int32_t SelectedRow() const;
  // The edit that shows and renames the selected entry; read-only unless
  // the record is editable.
  void SetNameEdit(QLineEdit* edit);
  // Takes the name edit's text as the selected entry's name.
  void ApplyEditedName();
  void DeleteEntry(int32_t index);
  // Moves entry `from` to index `to`, the others keeping their order.
  void MoveItems(int32_t from, int32_t to);

 signals:
  // A double click on an entry (-1: none).
  void ListChanged(int32_t index);

 protected:
  int32_t DragEntryCount() const override { return EntryCount(); }
  bool DragAllowed() const override { return list_ != nullptr && list_->dragAllowed != 0; }
  void MoveEntryTo(int32_t from, int32_t to) override { MoveItems(from, to); }
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void OnSelectionChanged();

  UserStringList* list_;
  QLineEdit* nameEdit_ = nullptr;
};

}  // namespace vel
