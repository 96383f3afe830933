/*
 * Two list boxes: one paints formatted entries that a subclass measures and draws, the other edits
 * a caller's record of names and ids. In the first, SetItemCount has each entry measured and
 * stores the sizes, and the delegate then answers the view's size and paint requests from the list
 * box. In the second, the record is the master and the widget's rows mirror it, so FillList must
 * run before rows are renamed, deleted or moved. Those edits change the record and the rows with
 * signals blocked. Where the selection may have changed, OnSelectionChanged is then called once to
 * update the record, the name edit and the caller.
 */
#include "dialogs/controls/formatted_text_list_box.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>
#include <algorithm>

#include "render/device_context.h"
#include "render/render_context.h"
#include "render/style_fonts.h"

namespace vel {

// The formatted-text list.

class FormattedTextListBox::Delegate : public QStyledItemDelegate {
 public:
  // Holds no data of its own. The list box is both its parent and its source of sizes and drawing,
  // and the model's rows are empty items that only supply the row numbers.
  explicit Delegate(FormattedTextListBox* owner) : QStyledItemDelegate(owner), owner_(owner) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    owner_->PaintItem(painter, option.rect, index.row(),
                      (option.state & QStyle::State_Selected) != 0,
                      (option.state & QStyle::State_HasFocus) != 0);
  }
  QSize sizeHint(const QStyleOptionViewItem& /*option*/, const QModelIndex& index) const override {
    return owner_->MeasureListItem(index.row());
  }

 private:
  FormattedTextListBox* owner_;
};

FormattedTextListBox::FormattedTextListBox(QWidget* parent) : QListView(parent) {
  model_ = new QStandardItemModel(this);
  setModel(model_);
  setItemDelegate(new Delegate(this));
  setUniformItemSizes(false);
}

FormattedTextListBox::~FormattedTextListBox() = default;

TextDrawState FormattedTextListBox::ItemTextState() const {
  TextDrawState state;
  // A family that FindFace answers with -1 still gives face 1.
  state.style.font = static_cast<int16_t>(std::max(FindFace(font().family()) + 1, 1));
  state.style.size = static_cast<int16_t>(QFontInfo(font()).pixelSize());
  state.style.weight = state.style.slant = state.style.underline = 1;
  state.style.decoration = state.style.width = 1;
  state.style.red = state.style.green = state.style.blue = 1;
  return state;
}

// Calls the subclass's measuring method, so it cannot be used from this class's constructor. The
// array gets its length first because SetItemSize refuses an index outside it, and the rows are
// added last because the view asks for their sizes. One text state is passed to all the entries in
// turn.
void FormattedTextListBox::SetItemCount(int32_t n) {
  sizes_.assign(static_cast<size_t>(std::max(n, 0)), QSize());
  TextDrawState state = ItemTextState();
  for (int32_t i = 0; i < ItemCount(); ++i) MeasureItemContent(i, &state);
  model_->clear();
  for (int32_t i = 0; i < ItemCount(); ++i) model_->appendRow(new QStandardItem);
  if (ItemCount() > 0) setCurrentIndex(model_->index(0, 0));
}

QSize FormattedTextListBox::ItemSize(int32_t index) const {
  if (index < 0 || index >= ItemCount()) return QSize();
  return sizes_[static_cast<size_t>(index)];
}

bool FormattedTextListBox::SetItemSize(int32_t index, QSize size) {
  if (index < 0 || index >= ItemCount()) return false;
  sizes_[static_cast<size_t>(index)] = size;
  return true;
}

QSize FormattedTextListBox::MeasureListItem(int32_t index) const {
  if (index < 0 || index >= ItemCount()) return QSize();
  // Content of 100 by 16 gives an entry of 104 by 20. An entry whose size was never stored holds
  // QSize(), which is -1 by -1, and comes out as 3 by 3.
  return ItemSize(index) + QSize(2 * kItemMargin, 2 * kItemMargin);
}

void FormattedTextListBox::PaintItem(QPainter* painter, const QRect& rect, int32_t index,
                                     bool selected, bool focused) {
  painter->fillRect(rect, palette().color(selected ? QPalette::Highlight : QPalette::Base));
  if (focused) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = rect;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, this);
  }
  // An index outside the list still gets its ground and focus rectangle. An empty rectangle would
  // give an image that cannot be painted on.
  if (index < 0 || index >= ItemCount() || rect.isEmpty()) return;
  // The text library paints with its own painter: on a picture of the
  // entry, laid over the list's.
  QImage picture(rect.size(), QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels. Clear ones let the ground or the highlight show around
  // the text.
  picture.fill(Qt::transparent);
  {
    DeviceContext dc(&picture);
    RenderContext context;
    InitDrawContext(&context, &dc);
    TextDrawState state = ItemTextState();
    state.context = &context;
    // Coordinates here are the picture's own, starting at (0, 0), so the entry's place in the list
    // matters only when the picture is drawn.
    DrawItemContent(index,
                    QRect(QPoint(0, 0), rect.size())
                        .adjusted(kItemMargin, kItemMargin, -kItemMargin, -kItemMargin),
                    &state);
    dc.Finish();
    FreeDrawContextSurface(&context);
  }
  painter->drawImage(rect.topLeft(), picture);
}

// The name list.

void StoreUserString(UserStringList::Name* out, const QString& text) {
  // A text of 300 units is cut to 255, or to 254 if unit 254 is the first half of a pair. A text
  // that fits is stored unchanged.
  qsizetype n = std::min<qsizetype>(text.size(), UserStringList::kNameRoom - 1);
  // A pair cut in half would leave a lone high surrogate.
  if (n > 0 && n < text.size() && text.at(n - 1).isHighSurrogate()) --n;
  // Zeroing the whole array supplies the terminator and leaves nothing of a longer earlier name
  // behind it.
  out->fill(0);
  for (qsizetype i = 0; i < n; ++i) (*out)[static_cast<size_t>(i)] = text.at(i).unicode();
}

QString UserStringText(const UserStringList::Name& name) {
  // The search stops at the end of the array, so a name without a terminator is read as 256 units
  // and no further.
  size_t n = 0;
  while (n < name.size() && name[n] != 0) ++n;
  return QString::fromUtf16(name.data(), static_cast<qsizetype>(n));
}

UserStringListBox::UserStringListBox(UserStringList* list, QWidget* parent)
    : DragOrderListBox(parent), list_(list) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  // The selection, not the current row: the list makes an entry current
  // when it takes the focus, which selects nothing.
  connect(this, &QListWidget::itemSelectionChanged, this, &UserStringListBox::OnSelectionChanged);
}

int32_t UserStringListBox::SelectedRow() const {
  const QModelIndexList rows = selectionModel()->selectedIndexes();
  return rows.isEmpty() ? -1 : rows.first().row();
}

int32_t UserStringListBox::EntryCount() const {
  if (list_ == nullptr) return 0;
  // A count of 10 with 9 ids and 8 names gives 8, and a negative count gives 0. The other methods
  // check their rows against this number before they index the arrays.
  const auto room = static_cast<int32_t>(std::min(list_->ids.size(), list_->names.size()));
  return std::clamp(list_->count, 0, room);
}

void UserStringListBox::FillList() {
  // Clearing the rows could otherwise run OnSelectionChanged, which would overwrite the record's
  // selection before it is read below. A stored selection of 3 selects row 2. One outside the list
  // selects nothing and is set to 0 by the direct call at the end.
  const QSignalBlocker quiet(this);
  clear();
  const int32_t n = EntryCount();
  for (int32_t i = 0; i < n; ++i) addItem(UserStringText(list_->names[static_cast<size_t>(i)]));
  if (list_ != nullptr && list_->selection > 0 && list_->selection <= n) {
    setCurrentRow(list_->selection - 1);
  } else {
    setCurrentRow(-1);
  }
  OnSelectionChanged();
}

void UserStringListBox::SetNameEdit(QLineEdit* edit) {
  // Null detaches the edit, and the methods that use it check for that.
  nameEdit_ = edit;
  if (nameEdit_ == nullptr) return;
  nameEdit_->setReadOnly(list_ == nullptr || list_->editable == 0);
  // Only shown: the record's selection stays what the caller set until
  // the list is filled.
  const int32_t row = SelectedRow();
  const bool any = list_ != nullptr && row >= 0 && row < EntryCount();
  nameEdit_->setEnabled(any);
  nameEdit_->setText(any ? UserStringText(list_->names[static_cast<size_t>(row)]) : QString());
}

void UserStringListBox::OnSelectionChanged() {
  if (list_ == nullptr) return;
  int32_t row = SelectedRow();
  // The widget can show more rows than the record holds if the caller has shortened the record
  // since the last fill. Such a row counts as no selection.
  if (row >= EntryCount()) row = -1;
  list_->selection = row + 1;
  if (nameEdit_ != nullptr) {
    nameEdit_->setEnabled(row >= 0);
    nameEdit_->setText(row >= 0 ? UserStringText(list_->names[static_cast<size_t>(row)])
                                : QString());
  }
  // Called last, so the callback finds the record's selection and the name edit already up to
  // date.
  if (list_->selectionChanged != nullptr) {
    list_->selectionChanged(row >= 0 ? list_->ids[static_cast<size_t>(row)] : 0, list_->userData);
  }
}

void UserStringListBox::ApplyEditedName() {
  const int32_t row = SelectedRow();
  if (list_ == nullptr || nameEdit_ == nullptr || list_->editable == 0 || row < 0 ||
      row >= EntryCount()) {
    return;
  }
  UserStringList::Name name;
  StoreUserString(&name, nameEdit_->text());
  const int32_t id = list_->ids[static_cast<size_t>(row)];
  // An entry with id 0 takes the new name without a check.
  if (list_->checkName != nullptr && id != 0) {
    // A refusal keeps whatever the callback left in the buffer, kept
    // terminated whatever it wrote.
    if (list_->checkName(id, name.data(), list_->userData) == 0) {
      name.back() = 0;
      // The text is copied out before the array is filled, so reading and writing the same name is
      // fine. Storing it again zeroes what the callback left after the terminator.
      StoreUserString(&name, UserStringText(name));
    }
  }
  list_->names[static_cast<size_t>(row)] = name;
  // The same entry stays selected under a new name, so the selection callback is not run.
  const QSignalBlocker quiet(this);
  item(row)->setText(UserStringText(name));
  setCurrentRow(row);
}

void UserStringListBox::DeleteEntry(int32_t index) {
  const int32_t n = EntryCount();
  if (index < 0 || index >= n) return;
  {
    // Taking the row out can change the selection while the widget and the arrays are out of step,
    // and the handler would then pair a row with the wrong name or id.
    const QSignalBlocker quiet(this);
    delete takeItem(index);
    list_->names.erase(list_->names.begin() + index);
    list_->ids.erase(list_->ids.begin() + index);
    list_->count = n - 1;
    const int32_t left = n - 1;
    // The entry that moves into the gap is selected, or the new last one. Deleting index 1 of 5
    // selects 1, deleting index 4 selects 3, and deleting the only entry selects nothing.
    setCurrentRow(left == 0 ? -1 : std::min(index, left - 1));
  }
  OnSelectionChanged();
}

void UserStringListBox::MoveItems(int32_t from, int32_t to) {
  const int32_t n = EntryCount();
  if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
  auto names = list_->names.begin();
  auto ids = list_->ids.begin();
  // Names and ids turn together, so each id stays with its name. In A B C D, moving 0 to 2 gives B
  // C A D, and moving 3 to 1 gives A D B C.
  if (from < to) {
    std::rotate(names + from, names + from + 1, names + to + 1);
    std::rotate(ids + from, ids + from + 1, ids + to + 1);
  } else {
    std::rotate(names + to, names + from, names + from + 1);
    std::rotate(ids + to, ids + from, ids + from + 1);
  }
  {
    const QSignalBlocker quiet(this);
    // The row items stay where they are and only their texts change, so just the rows between the
    // two places are rewritten.
    for (int32_t i = std::min(from, to); i <= std::max(from, to); ++i) {
      item(i)->setText(UserStringText(list_->names[static_cast<size_t>(i)]));
    }
    setCurrentRow(to);
  }
  OnSelectionChanged();
}

void UserStringListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  QListWidget::mouseDoubleClickEvent(event);
  const QModelIndex hit = indexAt(event->position().toPoint());
  // A double click below the last entry hits no row and sends -1.
  emit ListChanged(hit.isValid() ? hit.row() : -1);
}

}  // namespace vel
