// The Iterate dialog: its grid widget paints the cells the grid lays out,
// a click on an image cell makes it current, and clicks in the sketch pick
// images through the grid's pick callbacks.
#include "dialogs/iterate/iterate_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

#include "dialogs/base/control_id.h"
#include "dialogs/base/vel_dialog.h"
#include "engine/base/string_list.h"
#include "engine/base/text_style.h"
#include "engine/services/command_services.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "render/device_context.h"
#include "render/render_context.h"
#include "text/text_builders.h"
#include "text/text_layout.h"
#include "text/text_node.h"
#include "text/text_template.h"
#include "view/cursor_shapes.h"

namespace vel {
namespace {

constexpr int32_t kMenuFirst = 33;
constexpr int32_t kGridMargin = 8;
constexpr uint16_t kIdMapGrid = 1302;
// The cursor kind whose picture is cursor 149 (a cell that can be chosen).
constexpr int32_t kIterateCellCursorKind = 3;

QString FromU16(const std::u16string& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

// An entry of the short texts list (the menus' titles and items).
QString MenuEntryText(int32_t entry) {
  char16_t buffer[256];
  const int32_t n = CommandSvc().LoadListString(StringList::ShortText, entry, buffer, 256);
  return n > 0 ? QString::fromUtf16(buffer, std::min(n, 255)) : QString();
}

// The style a cell's text is laid out in: the grid's face, its normal or
// smaller size, black.
TextStyle IterateCellStyle(bool smaller) {
  TextStyle style;
  style.font = 1;
  style.size = smaller ? 10 : 13;
  style.red = 1;  // channels stored plus one
  style.green = 1;
  style.blue = 1;
  return style;
}

// A cell's formatted text: its template, or the object's name (the
// caller frees it); null when there is nothing to show.
TextNode* IterateCellText(Sketch* sketch, const GridCellContent& cell) {
  if (cell.object != kNoObject) {
    GObj* obj = sketch != nullptr ? sketch->At(cell.object) : nullptr;
    return obj != nullptr ? BuildObjectName(*sketch, obj, nullptr, -1, false) : nullptr;
  }
  if (cell.text.empty()) return nullptr;
  TextNode* node = nullptr;
  if (ParseTextTemplate(&node, cell.text.c_str()) >= kTemplateNoMemory) {
    FreeTextNode(node);
    return nullptr;
  }
  return node;
}

// Lays the text out in the style; false for no text.
bool LayOutCellText(TextNode* node, bool smaller) {
  if (node == nullptr) return false;
  TextDrawState state;
  state.style = IterateCellStyle(smaller);
  MarkTextSubtreeDirty(node);
  LayoutText(&state, node);
  return true;
}

class FormattedCellMeasurer : public GridMeasurer {
 public:
  explicit FormattedCellMeasurer(Sketch* sketch) : sketch_(sketch) {}
  CellExtent Measure(const GridCellContent& cell, bool smaller) override {
    TextNode* node = IterateCellText(sketch_, cell);
    CellExtent extent;
    if (LayOutCellText(node, smaller)) {
      const int32_t width = std::max<int32_t>(node->width, 0);
      // Centred text: its alignment point is in the middle.
      extent = CellExtent{width / 2, width - width / 2,
                          std::max<int32_t>(node->ascent, 0) + std::max<int32_t>(node->descent, 0)};
    }
    FreeTextNode(node);
    return extent;
  }

 private:
  Sketch* sketch_;
};

// The cell's frame: a two-level sunken border (button text and highlight
// outside, shadow and light inside) around the button face, or a light
// red for the current cell; the rectangle left inside it.
QRect PaintIterateCellFrame(QPainter& painter, const QPalette& palette, const QRect& rect,
                            bool current) {
  auto edge = [&painter](const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
    painter.setPen(topLeft);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
  };
  const QRect outer = rect.adjusted(0, 0, -1, -1);
  edge(outer, palette.color(QPalette::ButtonText), palette.color(QPalette::Light));
  const QRect inner = outer.adjusted(1, 1, -1, -1);
  edge(inner, palette.color(QPalette::Dark), palette.color(QPalette::Midlight));
  const QRect fill = inner.adjusted(1, 1, 0, 0);
  painter.fillRect(fill, current ? QColor(255, 208, 208) : palette.color(QPalette::Button));
  return fill;
}

class GridWidget : public QWidget {
 public:
  GridWidget(Sketch* sketch, IterateMapGrid* grid, QWidget* parent)
      : QWidget(parent), sketch_(sketch), grid_(grid), measurer_(sketch) {
    // The pointer over a cell that can be chosen shows it.
    setMouseTracking(true);
    Relayout();
  }
  // The grid's size now; the widget never gets smaller than the grid.
  QSize GridSize() {
    int32_t height = 0;
    int32_t width = 0;
    grid_->Measure(measurer_, {1, 13, 10}, &height, &width);
    return QSize(width + 2 * kGridMargin, height + 2 * kGridMargin);
  }
  void Relayout() {
    const QSize size = GridSize();
    setMinimumSize(size);
    updateGeometry();
    update();
  }
  QSize sizeHint() const override { return minimumSize(); }
  std::function<void()> changed;

 protected:
  void paintEvent(QPaintEvent* event) override {
    GridSize();  // a change of size comes with the next refresh
    DeviceContext dc(this);
    QPainter* painter = dc.Painter();
    const QPalette& pal = palette();
    RenderContext context;
    InitDrawContext(&context, &dc);
    const QRect area = event->rect();
    for (int32_t row = 1; row <= grid_->Rows(); ++row) {
      for (int32_t column = 1; column <= grid_->PreImageCount() + 1; ++column) {
        int32_t left = 0, top = 0, w = 0, h = 0;
        grid_->CellRect(row, column, &left, &top, &w, &h);
        const QRect rect(left + kGridMargin, top + kGridMargin, w, h);
        if (!rect.intersects(area)) continue;
        const GridCellContent content = grid_->CellContent(row, column);
        painter->save();
        painter->setClipRect(rect);
        QRect inside = rect;
        if (content.imageCell) {
          inside = PaintIterateCellFrame(*painter, pal, rect, content.current);
        } else {
          painter->fillRect(rect, pal.color(QPalette::Button));
        }
        painter->restore();
        const GridCell& cell = grid_->Cell(row, column);
        TextNode* node = IterateCellText(sketch_, content);
        if (LayOutCellText(node, cell.fit != 0)) {
          const QRect clipped = inside.intersected(area);
          const ShortRect clip{static_cast<int16_t>(clipped.left()),
                               static_cast<int16_t>(clipped.top()),
                               static_cast<int16_t>(clipped.right() + 1),
                               static_cast<int16_t>(clipped.bottom() + 1)};
          TextDrawState state;
          state.context = &context;
          state.style = IterateCellStyle(cell.fit != 0);
          const int32_t ascent = std::max<int32_t>(node->ascent, 0);
          const int32_t height = ascent + std::max<int32_t>(node->descent, 0);
          state.x = static_cast<int16_t>(inside.center().x() - node->width / 2);
          state.baseline = static_cast<int16_t>(inside.center().y() - height / 2 + ascent);
          DrawText(node, &state, &clip);
        }
        FreeTextNode(node);
      }
    }
    dc.Finish();
    FreeDrawContextSurface(&context);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    const QPoint at = event->position().toPoint() - QPoint(kGridMargin, kGridMargin);
    if (grid_->HitTestCell(at.x(), at.y(), false)) {
      setCursor(CursorForKind(kIterateCellCursorKind));
    } else {
      unsetCursor();
    }
  }
  void mousePressEvent(QMouseEvent* event) override {
    const QPoint at = event->position().toPoint() - QPoint(kGridMargin, kGridMargin);
    if (grid_->HitTestCell(at.x(), at.y(), true)) {
      update();
      if (changed) changed();
    }
  }

 private:
  Sketch* sketch_;
  IterateMapGrid* grid_;
  FormattedCellMeasurer measurer_;
};

class IterateDialog : public VelDialog {
 public:
  IterateDialog(Sketch* sketch, IterateMapGrid* grid)
      : VelDialog(sketch, nullptr, nullptr, true), grid_(grid) {
    SetTitle(QStringLiteral("迭代"));
    auto* layout = new QVBoxLayout(this);
    grid_widget_ = new GridWidget(sketch, grid, this);
    SetControlId(grid_widget_, kIdMapGrid);
    grid_widget_->changed = [this] { Refresh(); };
    layout->addWidget(grid_widget_);
    status_ = new QLabel(this);
    layout->addWidget(status_);
    auto* row = new QHBoxLayout;
    // The structure menu (maps, images, table, points on objects) and the
    // display menu (depth, which iterations show).
    structure_ = AddMenuButton(row, QStringLiteral("结构(&S)"), 0, 10);
    display_ = AddMenuButton(row, QStringLiteral("显示(&D)"), 10, 16);
    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QStringLiteral("迭代"), QDialogButtonBox::AcceptRole);
    SetControlId(ok_, kControlIdOk);
    cancel_ = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    SetControlId(cancel_, kControlIdCancel);
    QPushButton* help = buttons->addButton(QStringLiteral("帮助(&H)"), QDialogButtonBox::HelpRole);
    SetControlId(help, kControlIdHelp);
    connect(help, &QPushButton::clicked, this, &VelDialog::ShowHelp);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    row->addWidget(buttons);
    layout->addLayout(row);
    Refresh();
  }

  void Refresh() {
    const IterateDialogRecord& record = grid_->SyncControls();
    grid_widget_->Relayout();
    GrowToFit();
    status_->setText(FromU16(grid_->Status()));
    // Iterate once the maps make an iteration (its preview exists); it is
    // then what Enter presses.
    const bool complete = grid_->Complete();
    ok_->setEnabled(complete);
    ok_->setDefault(complete);
    cancel_->setDefault(false);
    for (const auto& [action, control] : actions_) {
      const IterateControlState& state = record.controls[static_cast<size_t>(control)];
      bool enabled = state.enabled;
      // The depth's steps stop at its limits.
      if (control == kIterDepthUp) {
        enabled = enabled && record.depth < std::max(record.maxDepth, record.minDepth);
      } else if (control == kIterDepthDown) {
        enabled = enabled && record.depth > record.minDepth;
      }
      action->setEnabled(enabled);
      if (action->isCheckable()) action->setChecked(state.value);
    }
  }

  // Enter reaches here too: nothing to iterate yet leaves the dialog open.
  void accept() override {
    if (!ok_->isEnabled()) return;
    VelDialog::accept();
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
      if (widget != nullptr && (widget == this || isAncestorOf(widget))) {
        const int32_t command = CommandOfKey(*static_cast<QKeyEvent*>(event));
        if (command >= 0) {
          Run(command);
          return true;
        }
      }
    }
    return VelDialog::eventFilter(watched, event);
  }

  DialogPickAction PickActionFor(GObj* object) override {
    grid_->PickHighlight(object);
    status_->setText(FromU16(grid_->Status()));
    if (object == nullptr || !grid_->PickTest(object)) return {};
    return [this, object](void*) -> int32_t {
      grid_->PickAccept(object);
      Refresh();
      return 1;
    };
  }

 private:
  // The window grows so that the whole grid shows; it never shrinks.
  void GrowToFit() {
    if (layout() == nullptr) return;
    const QSize wanted = layout()->totalMinimumSize();
    const QSize now = size();
    if (wanted.width() > now.width() || wanted.height() > now.height()) {
      resize(now.expandedTo(wanted));
    }
  }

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
    for (size_t i = first; i < last && i < std::size(kItems); ++i) {
      const Item& item = kItems[i];
      const QString label = MenuEntryText(kMenuFirst + item.entry);
      if (item.separatorBefore) menu->addSeparator();
      QAction* action = menu->addAction(label);
      if (item.command < 0) {
        action->setEnabled(false);
        continue;
      }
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

  IterateMapGrid* grid_;
  GridWidget* grid_widget_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QToolButton* structure_ = nullptr;
  QToolButton* display_ = nullptr;
  std::vector<std::pair<QAction*, int32_t>> actions_;
};

}  // namespace

int32_t RunIterateDialog(Sketch& sketch, IterateMapGrid& grid) {
  // The grid's objects are those of the sketch the command runs on.
  IterateDialog dialog(&sketch, &grid);
  dialog.setWindowModality(Qt::WindowModal);
  return dialog.RunModal();
}

}  // namespace vel
