// The Iterate dialog: its grid widget paints the cells the grid lays out,
// a click on an image cell makes it current, and clicks in the sketch pick
// images through the grid's pick callbacks.
#include "app/wiring/iterate_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

#include "commands/iterate/iterate_grid.h"
#include "commands/string_lists.h"
#include "dialogs/control_id.h"
#include "dialogs/vel_dialog.h"
#include "engine/base/string_list.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// Added to an item's entry number to index StringList::ShortText: entry 0 reads string 33 and
// entry 15 reads string 48.
constexpr int32_t kMenuFirst = 33;
// Blank pixels on each side of the grid. Sizing, painting and the click test must apply the same
// value, or clicks land beside the painted cells.
constexpr int32_t kGridMargin = 8;

QString FromU16(const std::u16string& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

// The visible text of a template: the payloads of its text leaves.
QString TemplateText(const std::u16string& templ) {
  // This one template has no text leaf to extract, so it is matched whole before the scan.
  if (templ == u"<!AE>") return QStringLiteral("↓");
  QString out;
  const QString t = FromU16(templ);
  // Collects what stands between each <T' and the next '>. For <T'ab'> the leaf starts at 0 and
  // its end mark is at 5, so mid(3, 2) gives "ab" and the scan resumes at 7. Anything outside the
  // leaves is dropped, and a template without leaves gives an empty string.
  for (qsizetype at = t.indexOf(QStringLiteral("<T'")); at >= 0;
       at = t.indexOf(QStringLiteral("<T'"), at)) {
    const qsizetype end = t.indexOf(QStringLiteral("'>"), at + 3);
    // An unclosed leaf ends the scan; the text gathered so far is still returned.
    if (end < 0) break;
    out += t.mid(at + 3, end - at - 3);
    at = end + 2;
  }
  return out;
}

// Measuring and painting both take their text from here, so a cell's width matches what is drawn
// in it. A cell without an object shows its template text. Otherwise the object's label is used,
// and "#" with the object's number stands in when the sketch, the object or its label text is
// absent, for example "#12".
QString CellString(const Sketch* sketch, const GridCellContent& cell) {
  if (cell.object == kNoObject) return TemplateText(cell.text);
  const GObj* obj = sketch != nullptr ? sketch->At(cell.object) : nullptr;
  if (obj != nullptr && obj->label.text != nullptr && obj->label.textLength > 0) {
    return QString::fromUtf16(obj->label.text, obj->label.textLength);
  }
  return QStringLiteral("#%1").arg(cell.object);
}

// Measures cells for the grid's layout with the two fonts the widget paints with: the one given at
// construction and a copy at 0.8 of its point size.
class FontMeasurer : public GridMeasurer {
 public:
  FontMeasurer(const Sketch* sketch, const QFont& font)
      : sketch_(sketch), normal_(font), smaller_(font) {
    smaller_.setPointSizeF(font.pointSizeF() * 0.8);
  }
  CellExtent Measure(const GridCellContent& cell, bool smaller) override {
    const QFontMetrics metrics(smaller ? smaller_ : normal_);
    // The right half is the remainder, so an odd width loses no pixel: 7 splits into 3 and 4.
    const int32_t width = metrics.horizontalAdvance(CellString(sketch_, cell));
    // Centred text: its alignment point is in the middle.
    return CellExtent{width / 2, width - width / 2, metrics.height()};
  }
  const QFont& Font(bool smaller) const { return smaller ? smaller_ : normal_; }

 private:
  const Sketch* sketch_;
  QFont normal_;
  QFont smaller_;
};

// Shows the grid and turns clicks into cell choices. It keeps no copy of the cells: each paint
// reads them from the grid, which it does not own.
class GridWidget : public QWidget {
 public:
  GridWidget(const Sketch* sketch, IterateGrid* grid, QWidget* parent)
      : QWidget(parent), sketch_(sketch), grid_(grid), measurer_(sketch, font()) {
    Relayout();
  }
  void Relayout() {
    int32_t height = 0;
    int32_t width = 0;
    // paintEvent measures with the same three values. Change both together, or the cells are
    // painted for a different layout than the one the widget was sized for.
    grid_->Measure(measurer_, {1, 13, 10}, &height, &width);
    // The margin counts on both sides: a 100 by 40 grid gives a widget of 116 by 56.
    setFixedSize(width + 2 * kGridMargin, height + 2 * kGridMargin);
    update();
  }
  // Called after a click has hit a cell, so that the owner can update what depends on the current
  // cell. It may stay empty.
  std::function<void()> changed;

 protected:
  void paintEvent(QPaintEvent*) override {
    // The cells' extents (a change of size comes with the next refresh).
    int32_t height = 0;
    int32_t width = 0;
    grid_->Measure(measurer_, {1, 13, 10}, &height, &width);
    QPainter painter(this);
    for (int32_t row = 1; row <= grid_->rows; ++row) {
      // Rows and columns count from 1, and there is one column more than there are pre-images.
      for (int32_t column = 1; column <= grid_->PreImageCount() + 1; ++column) {
        int32_t left = 0, top = 0, w = 0, h = 0;
        grid_->CellRect(row, column, &left, &top, &w, &h);
        const QRect rect(left + kGridMargin, top + kGridMargin, w, h);
        const GridCellContent content = grid_->CellContent(row, column);
        if (content.imageCell) {
          painter.setPen(content.current ? palette().highlight().color() : palette().mid().color());
          // With a one-pixel pen drawRect covers one pixel more than the rectangle's width and
          // height, so the frame is shrunk to stay inside its cell.
          painter.drawRect(rect.adjusted(0, 0, -1, -1));
        }
        // The stored cells are indexed column first, while CellRect and CellContent take the row
        // first.
        const GridCell& cell = grid_->cells[static_cast<size_t>(column)][static_cast<size_t>(row)];
        painter.setFont(measurer_.Font(cell.fit != 0));
        painter.setPen(palette().text().color());
        // Lowering only the top edge by 3 moves the centred text of an image cell down by about
        // half of that, away from the top of its frame.
        painter.drawText(rect.adjusted(0, content.imageCell ? 3 : 0, 0, 0), Qt::AlignCenter,
                         CellString(sketch_, content));
      }
    }
  }
  void mousePressEvent(QMouseEvent* event) override {
    // Undoes the offset used in painting: a click at (20, 30) tests the grid at (12, 22).
    const QPoint at = event->position().toPoint() - QPoint(kGridMargin, kGridMargin);
    if (grid_->HitTestCell(at.x(), at.y(), true, nullptr, nullptr)) {
      update();
      if (changed) changed();
    }
  }

 private:
  const Sketch* sketch_;
  IterateGrid* grid_;
  FontMeasurer measurer_;
};

// Keeps the controls in step with the caller's grid. Menu entries and keys change the grid through
// Run, cell clicks through the widget's callback, and clicks in the sketch through PickActionFor;
// each route ends in Refresh. New ways of changing the grid must do the same, or the menus and the
// status line go stale.
class IterateDialog : public VelDialog {
 public:
  IterateDialog(Sketch* sketch, IterateGrid* grid)
      : VelDialog(sketch, nullptr, nullptr, true), grid_(grid) {
    SetTitle(QStringLiteral("迭代"));
    auto* layout = new QVBoxLayout(this);
    grid_widget_ = new GridWidget(sketch, grid, this);
    grid_widget_->changed = [this] { Refresh(); };
    layout->addWidget(grid_widget_);
    status_ = new QLabel(this);
    layout->addWidget(status_);
    auto* row = new QHBoxLayout;
    // The structure menu (maps, images, table, points on objects) and the
    // display menu (depth, which iterations show).
    structure_ = AddMenuButton(row, QStringLiteral("结构(&S)"), 0, 10);
    // The two menus split one item table at 10: entries 0 to 9 go to the first, 10 to 15 to this
    // one.
    display_ = AddMenuButton(row, QStringLiteral("显示(&D)"), 10, 16);
    auto* buttons = new QDialogButtonBox(this);
    SetControlId(buttons->addButton(QStringLiteral("迭代"), QDialogButtonBox::AcceptRole),
                 kControlIdOk);
    SetControlId(buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole),
                 kControlIdCancel);
    QPushButton* help = buttons->addButton(QStringLiteral("帮助(&H)"), QDialogButtonBox::HelpRole);
    SetControlId(help, kControlIdHelp);
    connect(help, &QPushButton::clicked, this, &VelDialog::ShowHelp);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    row->addWidget(buttons);
    layout->addLayout(row);
    // Comes last because it writes to the status label and walks the actions that the menu buttons
    // have registered.
    Refresh();
  }

  void Refresh() {
    // Must come first: the status text and the control states are read from the grid below.
    grid_->SyncControls();
    grid_widget_->Relayout();
    status_->setText(FromU16(grid_->status));
    for (const auto& [action, control] : actions_) {
      const IterateControlState& state = grid_->dialog.controls[static_cast<size_t>(control)];
      bool enabled = state.enabled;
      // The depth's steps stop at its limits.
      const IterateDialogRecord& record = grid_->dialog;
      if (control == kIterDepthUp) {
        // Taking the larger limit covers a maximum below the minimum: with minimum 3, maximum 2
        // and depth 3, neither step is enabled.
        enabled = enabled && record.depth < std::max(record.maxDepth, record.minDepth);
      } else if (control == kIterDepthDown) {
        enabled = enabled && record.depth > record.minDepth;
      }
      action->setEnabled(enabled);
      // A click has already toggled a checkable action by itself; this sets it back to what the
      // grid says. setChecked does not emit triggered, so no command runs again.
      if (action->isCheckable()) action->setChecked(state.value);
    }
  }

  QToolButton* StructureButton() const { return structure_; }
  QToolButton* DisplayButton() const { return display_; }

  // The grid's command, then the dialog shows the grid's state again.
  void Run(int32_t command) {
    grid_->OnCommand(command);
    Refresh();
  }

 protected:
  // Keys typed anywhere in the dialog step through the grid and its
  // options, as its menus do.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* widget = qobject_cast<QWidget*>(watched);
      // isAncestorOf holds only for widgets in the same window, so an open drop-down menu keeps
      // its own arrow keys.
      if (widget != nullptr && (widget == this || isAncestorOf(widget))) {
        const int32_t command = CommandOfKey(*static_cast<QKeyEvent*>(event));
        if (command >= 0) {
          Run(command);
          // A key that ran a command is consumed, so arrows do not also move the focus between the
          // buttons.
          return true;
        }
      }
    }
    return VelDialog::eventFilter(watched, event);
  }

  // The highlight and status follow each object offered, including null. An empty action means the
  // object cannot be picked; otherwise the grid changes only when the returned action is run. That
  // action holds bare pointers to the dialog and the object, so both must still exist then.
  DialogPickAction PickActionFor(GObj* object) override {
    grid_->PickHighlight(object);
    status_->setText(FromU16(grid_->status));
    if (object == nullptr || !grid_->PickTest(object)) return {};
    return [this, object](void*) -> int32_t {
      grid_->PickAccept(object);
      Refresh();
      return 1;
    };
  }

 private:
  // Answers -1 for a key without a command. Shift stays in the mask so that Ctrl+Shift+A is not
  // taken for Ctrl+A, yet Shift alone is let through, since many layouts need it to type "+". The
  // keypad flag is masked out.
  static int32_t CommandOfKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers mods =
        key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    if (key.key() == Qt::Key_A && mods == Qt::ControlModifier) return kCmdAddMap;
    if ((mods & (Qt::ControlModifier | Qt::AltModifier)) != 0) return -1;
    switch (key.key()) {
      case Qt::Key_Backspace:
      case Qt::Key_Delete:
        return kCmdClearCell;
      case Qt::Key_Left:
        return kCmdMapAbove;
      case Qt::Key_Right:
        return kCmdMapBelow;
      case Qt::Key_Up:
        return kCmdPreviousPreImage;
      case Qt::Key_Down:
        return kCmdNextPreImage;
      case Qt::Key_Plus:
        return kCmdDepthUp;
      case Qt::Key_Minus:
        return kCmdDepthDown;
      default:
        return -1;
    }
  }

  // A drop-down button with the menu entries [first, last) of the list.
  QToolButton* AddMenuButton(QHBoxLayout* row, const QString& text, size_t first, size_t last) {
    auto* button = new QToolButton(this);
    button->setText(text);
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    // Entries: a greyed title, then its items, as the string list orders
    // them; items of one choice are checked by the grid's state.
    struct Item {
      int32_t entry;
      int32_t command;  // -1: a title
      int32_t control;
      bool separatorBefore;
    };
    static const Item kItems[] = {
        {0, -1, -1, false},
        {1, kCmdAddMap, kIterAddMap, false},
        {2, kCmdRemoveMap, kIterRemoveMap, false},
        {3, -1, -1, true},
        {4, kCmdAllImages, kIterAllImages, false},
        {5, kCmdNonPointOnly, kIterNonPointOnly, false},
        {6, kCmdToggleTable, kIterTable, true},
        {7, -1, -1, true},
        {8, kCmdSimilar, kIterSimilar, false},
        {9, kCmdRandom, kIterRandom, false},
        {10, -1, -1, false},
        {11, kCmdDepthUp, kIterDepthUp, false},
        {12, kCmdDepthDown, kIterDepthDown, false},
        {13, -1, -1, true},
        {14, kCmdShowAll, kIterShowAll, false},
        {15, kCmdFinalOnly, kIterFinalOnly, false},
    };
    // The range indexes the table itself, so inserting an item means adjusting the ranges given in
    // the constructor.
    for (size_t i = first; i < last && i < std::size(kItems); ++i) {
      const Item& item = kItems[i];
      const char16_t* entry = ListStringText(StringList::ShortText, kMenuFirst + item.entry);
      const QString label = entry != nullptr ? QString::fromUtf16(entry) : QString();
      if (item.separatorBefore) menu->addSeparator();
      QAction* action = menu->addAction(label);
      if (item.command < 0) {
        // Titles are not registered in actions_, so Refresh cannot enable them.
        action->setEnabled(false);
        continue;
      }
      // Adding or removing a map and stepping the depth are one-time actions; the other items show
      // a state and carry a check mark.
      const bool choice = item.control != kIterAddMap && item.control != kIterRemoveMap &&
                          item.control != kIterDepthUp && item.control != kIterDepthDown;
      action->setCheckable(choice);
      const int32_t command = item.command;
      connect(action, &QAction::triggered, this, [this, command] { Run(command); });
      actions_.emplace_back(action, item.control);
    }
    button->setMenu(menu);
    row->addWidget(button);
    return button;
  }

  IterateGrid* grid_;
  GridWidget* grid_widget_ = nullptr;
  QLabel* status_ = nullptr;
  QToolButton* structure_ = nullptr;
  QToolButton* display_ = nullptr;
  // Each command item with its index into the grid's dialog.controls, from which Refresh sets it.
  std::vector<std::pair<QAction*, int32_t>> actions_;
};

}  // namespace

// The dialog edits the caller's grid in place and does not restore it on Cancel, so the caller
// must look at the result before using the grid.
int32_t RunIterateDialog(Sketch& sketch, IterateGrid* grid) {
  // The grid's objects are those of the sketch the command runs on.
  IterateDialog dialog(&sketch, grid);
  dialog.setWindowModality(Qt::WindowModal);
  return dialog.RunModal();
}

}  // namespace vel
