// The Iterate dialog: its grid widget paints the cells the grid lays out,
// a click on an image cell makes it current, and clicks in the sketch pick
// images through the grid's pick callbacks.
#include "app/wiring/iterate_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <utility>
#include <vector>

#include "commands/iterate/iterate_grid.h"
#include "commands/string_lists.h"
#include "dialogs/vel_dialog.h"
#include "engine/base/string_list.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

constexpr int32_t kMenuFirst = 33;
constexpr int32_t kGridMargin = 8;

QString FromU16(const std::u16string& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

// The visible text of a template: the payloads of its text leaves.
QString TemplateText(const std::u16string& templ) {
  if (templ == u"<!AE>") return QStringLiteral("↓");
  QString out;
  const QString t = FromU16(templ);
  for (qsizetype at = t.indexOf(QStringLiteral("<T'")); at >= 0;
       at = t.indexOf(QStringLiteral("<T'"), at)) {
    const qsizetype end = t.indexOf(QStringLiteral("'>"), at + 3);
    if (end < 0) break;
    out += t.mid(at + 3, end - at - 3);
    at = end + 2;
  }
  return out;
}

QString CellString(const Sketch* sketch, const GridCellContent& cell) {
  if (cell.object == kNoObject) return TemplateText(cell.text);
  const GObj* obj = sketch != nullptr ? sketch->At(cell.object) : nullptr;
  if (obj != nullptr && obj->label.text != nullptr && obj->label.textLength > 0) {
    return QString::fromUtf16(obj->label.text, obj->label.textLength);
  }
  return QStringLiteral("#%1").arg(cell.object);
}

class FontMeasurer : public GridMeasurer {
 public:
  FontMeasurer(const Sketch* sketch, const QFont& font)
      : sketch_(sketch), normal_(font), smaller_(font) {
    smaller_.setPointSizeF(font.pointSizeF() * 0.8);
  }
  CellExtent Measure(const GridCellContent& cell, bool smaller) override {
    const QFontMetrics metrics(smaller ? smaller_ : normal_);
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

class GridWidget : public QWidget {
 public:
  GridWidget(const Sketch* sketch, IterateGrid* grid, QWidget* parent)
      : QWidget(parent), sketch_(sketch), grid_(grid), measurer_(sketch, font()) {
    Relayout();
  }
  void Relayout() {
    int32_t height = 0;
    int32_t width = 0;
    grid_->Measure(measurer_, {1, 13, 10}, &height, &width);
    setFixedSize(width + 2 * kGridMargin, height + 2 * kGridMargin);
    update();
  }
  std::function<void()> changed;

 protected:
  void paintEvent(QPaintEvent*) override {
    // The cells' extents (a change of size comes with the next refresh).
    int32_t height = 0;
    int32_t width = 0;
    grid_->Measure(measurer_, {1, 13, 10}, &height, &width);
    QPainter painter(this);
    for (int32_t row = 1; row <= grid_->rows; ++row) {
      for (int32_t column = 1; column <= grid_->PreImageCount() + 1; ++column) {
        int32_t left = 0, top = 0, w = 0, h = 0;
        grid_->CellRect(row, column, &left, &top, &w, &h);
        const QRect rect(left + kGridMargin, top + kGridMargin, w, h);
        const GridCellContent content = grid_->CellContent(row, column);
        if (content.imageCell) {
          painter.setPen(content.current ? palette().highlight().color() : palette().mid().color());
          painter.drawRect(rect.adjusted(0, 0, -1, -1));
        }
        const GridCell& cell = grid_->cells[static_cast<size_t>(column)][static_cast<size_t>(row)];
        painter.setFont(measurer_.Font(cell.fit != 0));
        painter.setPen(palette().text().color());
        painter.drawText(rect.adjusted(0, content.imageCell ? 3 : 0, 0, 0), Qt::AlignCenter,
                         CellString(sketch_, content));
      }
    }
  }
  void mousePressEvent(QMouseEvent* event) override {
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
    options_ = new QToolButton(this);
    options_->setText(QStringLiteral("结构"));
    options_->setPopupMode(QToolButton::InstantPopup);
    options_->setMenu(BuildMenu());
    row->addWidget(options_);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("迭代"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    row->addWidget(buttons);
    layout->addLayout(row);
    Refresh();
  }

  void Refresh() {
    grid_->SyncControls();
    grid_widget_->Relayout();
    status_->setText(FromU16(grid_->status));
    for (const auto& [action, control] : actions_) {
      action->setEnabled(grid_->dialog.controls[static_cast<size_t>(control)].enabled);
    }
  }

 protected:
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
  QMenu* BuildMenu() {
    auto* menu = new QMenu(this);
    // Entries: a header, then its items, as the string list orders them.
    struct Item {
      int32_t entry;
      int32_t command;  // -1: a header
      int32_t control;
    };
    const Item items[] = {
        {0, -1, -1},
        {1, kCmdAddMap, kIterAddMap},
        {2, kCmdRemoveMap, kIterRemoveMap},
        {3, -1, -1},
        {4, kCmdAllImages, kIterAllImages},
        {5, kCmdNonPointOnly, kIterNonPointOnly},
        {6, kCmdToggleTable, kIterTable},
        {7, -1, -1},
        {8, kCmdSimilar, kIterSimilar},
        {9, kCmdRandom, kIterRandom},
        {10, -1, -1},
        {11, kCmdDepthUp, kIterDepthUp},
        {12, kCmdDepthDown, kIterDepthDown},
        {13, -1, -1},
        {14, kCmdShowAll, kIterShowAll},
        {15, kCmdFinalOnly, kIterFinalOnly},
    };
    for (const Item& item : items) {
      const char16_t* text = ListStringText(StringList::ShortText, kMenuFirst + item.entry);
      const QString label = text != nullptr ? QString::fromUtf16(text) : QString();
      if (item.command < 0) {
        menu->addSection(label);
        continue;
      }
      QAction* action = menu->addAction(label.section(QLatin1Char('\t'), 0, 0));
      const int32_t command = item.command;
      connect(action, &QAction::triggered, this, [this, command] {
        grid_->OnCommand(command);
        Refresh();
      });
      actions_.emplace_back(action, item.control);
    }
    return menu;
  }

  IterateGrid* grid_;
  GridWidget* grid_widget_ = nullptr;
  QLabel* status_ = nullptr;
  QToolButton* options_ = nullptr;
  std::vector<std::pair<QAction*, int32_t>> actions_;
};

}  // namespace

int32_t RunIterateDialog(Sketch& sketch, IterateGrid* grid) {
  // The grid's objects are those of the sketch the command runs on.
  IterateDialog dialog(&sketch, grid);
  dialog.setWindowModality(Qt::WindowModal);
  return dialog.RunModal();
}

}  // namespace vel
