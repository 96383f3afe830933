/*
 * Shows a script as a list of rows with a comment box above and step buttons below, or a help text
 * while there are no rows. The view asks its ScriptViewSource for row data, caches the row texts
 * and their sizes, and draws the rows itself; the list's delegate only forwards to it. The list
 * turns mouse input into highlights, drags and menus and reports them to the source. Rows are
 * numbered from 1 throughout, with 0 for none, while list items and the caches count from 0. A
 * changed row set has to go through SetScriptRowCount, which renews caches and items together.
 */
#include "dialogs/custom_tools/script_view.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "dialogs/display/color_dialog.h"
#include "engine/base/text_style.h"
#include "text/text_image.h"
#include "text/text_node.h"

namespace vel {

const char16_t kScriptHelpText[] =
    u"通过选择一个自定义工具来显示它的脚本窗口。\n\n当显示一个脚本时————\n\n"
    u"1、双击步骤或条件可以改变它的属性。\n\n2、上下拖动步骤可以改变顺序。\n\n"
    u"3、右键点击可以打开上下文菜单。\n\n4、为工具输入注释。";

// Colours are 0x00RRGGBB. A menu entry's id is kMenuPaletteColor plus the index here, so
// BuildRowMenu and RunRowMenuCommand depend on the same order.
const uint32_t kScriptViewPalette[16] = {
    0x000000, 0xFF0000, 0xFF8000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF,
    0x8A66D9, 0x800080, 0x008000, 0x000080, 0x800000, 0xC0854A, 0xC0C0C0, 0x808080,
};

namespace {

constexpr int kTextLeft = 10;
constexpr int kRowPadding = 4;
constexpr int kSeparatorHeight = 4;
// Added to the widest row for the scroll extent; it has to cover kTextLeft, or the end of the
// longest text could not be scrolled into view.
constexpr int kExtentMargin = 20;
constexpr int kCommentMinHeight = 18;
constexpr int kListMinHeight = 36;
constexpr int kRepeatMs = 250;
constexpr int kNextFrameWidth = 3;
const QColor kDoneTint(153, 204, 255);
const QColor kNextFrame(255, 128, 128);

QString Wide(const char16_t* text) {
  return QString::fromUtf16(text);
}

// The size is narrowed to 16 bits. The largest screen size, 257, printed at 1200 dpi becomes 3213,
// which still fits.
TextStyle ScriptTextStyle(int32_t size) {
  TextStyle style{1, static_cast<int16_t>(size), 1, 1, 1, 1, 1, 1, 1, 1, 0};
  return style;
}

// Lays the text out in the style; its size (width, ascent + descent).
QSize MeasureText(TextNode* node, const TextStyle& style) {
  const TextImageExtent extent = LayOutTextImage(node, style);
  return QSize(extent.width, extent.ascent + extent.descent);
}

// Bridges the list's model rows, counted from 0, to the view's rows, counted from 1, for both
// drawing and size.
class ScriptRowDelegate : public QStyledItemDelegate {
 public:
  ScriptRowDelegate(ScriptView* view, QObject* parent) : QStyledItemDelegate(parent), view_(view) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    view_->PaintRow(painter, option.rect, index.row() + 1);
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    return view_->RowSize(index.row() + 1);
  }

 private:
  ScriptView* view_;
};

QIcon SwatchIcon(uint32_t rgb) {
  QPixmap pixmap(16, 12);
  pixmap.fill(QColor::fromRgb(rgb));
  return QIcon(pixmap);
}

}  // namespace

// --- the step list ---

ScriptStepList::ScriptStepList(ScriptView* view) : QListWidget(view), view_(view) {
  setSelectionMode(QAbstractItemView::NoSelection);
  setDragEnabled(false);
  // Without tracking, Qt reports moves only while a button is down, and the hover cursors would
  // not change.
  setMouseTracking(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setUniformItemSizes(false);
  setItemDelegate(new ScriptRowDelegate(view, this));
}

// Probes at a fixed x, so only the height of the pointer decides the row, even when a drag strays
// sideways out of the list.
int32_t ScriptStepList::RowAt(int y) const {
  const QModelIndex index = indexAt(QPoint(kTextLeft, y));
  return index.isValid() ? index.row() + 1 : 0;
}

int32_t ScriptStepList::FindDropRow(int y) const {
  const int32_t n = view_->RowCount();
  if (n == 0) return 0;
  int32_t row = RowAt(y);
  // Above the rows the first one, below them the last.
  if (row == 0) row = y < 0 ? 1 : n;
  ScriptViewSource* source = view_->Source();
  // Searches outwards, the row above before the one below at the same distance: from row 5 with 4
  // and 6 both draggable, d = 1 answers 4. Without a draggable row the answer is 0.
  for (int32_t d = 0; d < n; ++d) {
    if (row - d >= 1 && source->Row(row - d).draggable) return row - d;
    if (row + d <= n && source->Row(row + d).draggable) return row + d;
  }
  return 0;
}

// Counts the places a given passes, leaving out the start row and including the drop row. From 5
// to 2 the loop visits 4, 3 and 2; if 3 is a dotted separator and the others are draggable, that
// makes 3 moves. Rows of other kinds are passed without counting.
int32_t ScriptStepList::CountMoves(int32_t start, int32_t drop) const {
  if (start == drop || start == 0 || drop == 0) return 0;
  const int32_t step = drop < start ? -1 : 1;
  int32_t moves = 0;
  ScriptViewSource* source = view_->Source();
  for (int32_t row = start + step; row != drop + step; row += step) {
    const ScriptViewRow info = source->Row(row);
    if (info.draggable || info.kind == ScriptViewRowKind::kDottedSeparator) ++moves;
  }
  return moves;
}

void ScriptStepList::mousePressEvent(QMouseEvent* event) {
  const int32_t row = RowAt(event->position().toPoint().y());
  if (event->button() != Qt::LeftButton || row == 0) {
    QListWidget::mousePressEvent(event);
    return;
  }
  const ScriptViewRow info = view_->Source()->Row(row);
  // Row 0 clears the highlight, so pressing a row without an object removes an earlier one.
  view_->Source()->HighlightRow(info.hasObject ? row : 0);
  if (info.draggable) {
    dragging_ = true;
    startRow_ = row;
    // No insertion bar until the pointer moves; paintEvent skips values up to 0.
    insertRow_ = -1;
    view_->SetDropTargetRow(row);
    viewport()->setCursor(Qt::SizeVerCursor);
  }
}

void ScriptStepList::mouseMoveEvent(QMouseEvent* event) {
  const int y = event->position().toPoint().y();
  if (!dragging_) {
    const int32_t row = RowAt(y);
    // Off the rows the source is not asked; a default row stands in and is meant to leave the
    // plain arrow.
    const ScriptViewRow info = row != 0 ? view_->Source()->Row(row) : ScriptViewRow{};
    viewport()->setCursor(info.draggable   ? Qt::OpenHandCursor
                          : info.hasObject ? Qt::PointingHandCursor
                                           : Qt::ArrowCursor);
    return;
  }
  const int32_t drop = FindDropRow(y);
  if (drop != insertRow_) {
    insertRow_ = drop != 0 ? drop : -1;
    viewport()->update();
  }
  viewport()->setCursor(drop != 0 ? Qt::SizeVerCursor : Qt::ForbiddenCursor);
}

void ScriptStepList::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_) {
    view_->Source()->HighlightRow(0);
    QListWidget::mouseReleaseEvent(event);
    return;
  }
  const int32_t drop = FindDropRow(event->position().toPoint().y());
  // Copied before CancelDrag, which sets startRow_ back to 0. The drag state is also cleared
  // before the source moves anything, so the rebuild starts without a drop target.
  const int32_t start = startRow_;
  CancelDrag();
  if (drop == 0 || drop == start) return;
  const int32_t moves = CountMoves(start, drop);
  if (moves > 0 && view_->Source()->MoveGiven(start, drop, moves)) {
    // Rebuilt even when the count stayed: the texts follow the new order.
    view_->SetScriptRowCount(view_->Source()->RowCount());
    view_->RefreshScriptPrompt();
  }
}

// Ends a drag for both a release and Escape: state, row highlight, cursor and insertion bar go
// together, and the order of the rows stays untouched.
void ScriptStepList::CancelDrag() {
  dragging_ = false;
  insertRow_ = -1;
  startRow_ = 0;
  view_->SetDropTargetRow(0);
  view_->Source()->HighlightRow(0);
  viewport()->unsetCursor();
  viewport()->update();
}

// Qt sends the second press of a double click here instead of to mousePressEvent, so it does not
// start another drag.
void ScriptStepList::mouseDoubleClickEvent(QMouseEvent* event) {
  const int32_t row = RowAt(event->position().toPoint().y());
  if (row != 0 && view_->Source()->Row(row).hasObject) view_->Source()->ShowRowProperties(row);
}

void ScriptStepList::keyPressEvent(QKeyEvent* event) {
  if (dragging_ && event->key() == Qt::Key_Escape) {
    CancelDrag();
    return;
  }
  QListWidget::keyPressEvent(event);
}

void ScriptStepList::contextMenuEvent(QContextMenuEvent* event) {
  const int32_t row = RowAt(event->pos().y());
  std::unique_ptr<QMenu> menu = row != 0 ? view_->BuildRowMenu(row) : nullptr;
  if (!menu) return;
  // Borrows the drop-target highlight to mark the row while its menu is open; it is taken off
  // after the command has run.
  view_->SetDropTargetRow(row);
  QAction* chosen = menu->exec(event->globalPos());
  // Entries without data, such as the title, carry no command, and a dismissed menu gives null.
  if (chosen != nullptr && chosen->data().isValid()) {
    view_->RunRowMenuCommand(row, chosen->data().toInt());
  }
  view_->SetDropTargetRow(0);
}

void ScriptStepList::paintEvent(QPaintEvent* event) {
  QListWidget::paintEvent(event);
  if (insertRow_ <= 0) return;
  // The insertion bar: a 4-pixel band centred on the drop row's top edge.
  const QRect rect = visualItemRect(item(insertRow_ - 1));
  QPainter painter(viewport());
  // Exclusive-or with white inverts what lies beneath, so the bar shows on light and dark rows
  // alike. For a row whose top is at 40 it covers 38 to 41.
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  painter.fillRect(QRect(0, rect.top() - 2, viewport()->width(), 4),
                   QBrush(Qt::white, Qt::Dense4Pattern));
}

// --- the view ---

ScriptView::ScriptView(ScriptViewSource* source, QWidget* parent)
    : QWidget(parent), source_(source) {
  setObjectName(QStringLiteral("ScriptViewContent"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);

  help_ = new QLabel(Wide(kScriptHelpText), this);
  help_->setWordWrap(true);
  help_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  layout->addWidget(help_, 1);

  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->setChildrenCollapsible(false);
  splitter_->setHandleWidth(2);
  comment_ = new QPlainTextEdit(splitter_);
  comment_->setMinimumHeight(kCommentMinHeight);
  list_ = new ScriptStepList(this);
  list_->setParent(splitter_);
  list_->setMinimumHeight(kListMinHeight);
  splitter_->addWidget(comment_);
  splitter_->addWidget(list_);
  // The list takes changes of height; the comment only once the list is
  // at its minimum.
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({60, 240});
  layout->addWidget(splitter_, 1);

  auto* bottom = new QHBoxLayout;
  prompt_ = new QLabel(this);
  prompt_->setWordWrap(true);
  applyLabel_ = new QLabel(QStringLiteral("应用:"), this);
  nextStep_ = new QPushButton(QStringLiteral("下一步骤"), this);
  allSteps_ = new QPushButton(QStringLiteral("所有步骤"), this);
  larger_ = new QToolButton(this);
  larger_->setText(QStringLiteral("+"));
  smaller_ = new QToolButton(this);
  smaller_->setText(QStringLiteral("-"));
  for (QToolButton* button : {larger_, smaller_}) {
    // Holding a size button repeats its click every 250 ms, so the text keeps growing or shrinking
    // until release.
    button->setAutoRepeat(true);
    button->setAutoRepeatDelay(kRepeatMs);
    button->setAutoRepeatInterval(kRepeatMs);
  }
  bottom->addWidget(prompt_, 1);
  bottom->addWidget(applyLabel_);
  bottom->addWidget(nextStep_);
  bottom->addWidget(allSteps_);
  bottom->addStretch(0);
  bottom->addWidget(larger_);
  bottom->addWidget(smaller_);
  layout->addLayout(bottom);

  connect(nextStep_, &QPushButton::clicked, this, [this] { source_->RunSteps(false); });
  connect(allSteps_, &QPushButton::clicked, this, [this] { source_->RunSteps(true); });
  connect(larger_, &QToolButton::clicked, this,
          [this] { SetTextSize(textSize_ <= 256 ? textSize_ + 1 : textSize_); });
  connect(smaller_, &QToolButton::clicked, this,
          [this] { SetTextSize(textSize_ >= 9 ? textSize_ - 1 : textSize_); });
  // settingComment_ is set around changes made by the program, so that only the user's typing is
  // reported as an edit.
  connect(comment_, &QPlainTextEdit::textChanged, this, [this] {
    if (!settingComment_) source_->CommentEdited();
  });

  // Comes after all controls exist. With 0 rows it shows the help text and asks the source for
  // nothing, so the source need not be ready for row queries yet.
  ResetScriptView(0, QString());
}

ScriptView::~ScriptView() {
  FreeRowTexts();
}

// The view owns the nodes that RowText gave it. They are freed here before each new measuring and
// when the view is destroyed.
void ScriptView::FreeRowTexts() {
  for (TextNode* node : rowTexts_) FreeTextNode(node);
  rowTexts_.clear();
}

// With rows, the choice between prompt and step buttons is left to RefreshScriptPrompt. Without
// rows that method returns early, so these controls are hidden here.
void ScriptView::ShowControls(bool withRows) {
  help_->setVisible(!withRows);
  splitter_->setVisible(withRows);
  for (QWidget* w : std::initializer_list<QWidget*>{larger_, smaller_}) w->setVisible(withRows);
  if (!withRows) {
    for (QWidget* w : std::initializer_list<QWidget*>{prompt_, applyLabel_, nextStep_, allSteps_}) {
      w->setVisible(false);
    }
  }
}

void ScriptView::ResetScriptView(int32_t rowCount, const QString& comment) {
  // Read before SetScriptRowCount overwrites rowCount_. The request to hide is sent only when a
  // visible view goes from some rows to none.
  const bool hadRows = rowCount_ > 0;
  SetScriptRowCount(rowCount);
  if (rowCount > 0) {
    settingComment_ = true;
    comment_->setPlainText(comment);
    settingComment_ = false;
  }
  ShowControls(rowCount > 0);
  RefreshScriptPrompt();
  if (hadRows && rowCount == 0 && isVisible()) emit hideRequested();
}

// Rebuilds texts, sizes and items for the new count, taking a negative count as 0. Updates are off
// meanwhile, so no half-filled list is painted.
void ScriptView::SetScriptRowCount(int32_t rowCount) {
  list_->setUpdatesEnabled(false);
  rowCount_ = std::max(rowCount, 0);
  widestRow_ = 0;
  // The sizes are ready before items are added, because the delegate answers size queries from
  // them.
  MeasureRows();
  list_->clear();
  for (int32_t i = 0; i < rowCount_; ++i) list_->addItem(new QListWidgetItem);
  if (rowCount_ == 0) {
    settingComment_ = true;
    comment_->clear();
    settingComment_ = false;
  }
  ApplyRowHeights();
  list_->setUpdatesEnabled(true);
}

void ScriptView::MeasureRows() {
  FreeRowTexts();
  // Starting values for rows that get no other size, such as a text row whose source gives no
  // text.
  rowSizes_.assign(rowCount_, QSize(1, 1));
  rowTexts_.assign(rowCount_, nullptr);
  const TextStyle style = ScriptTextStyle(textSize_);
  for (int32_t row = 1; row <= rowCount_; ++row) {
    const ScriptViewRow info = source_->Row(row);
    QSize& size = rowSizes_[row - 1];
    if (info.kind == ScriptViewRowKind::kText) {
      TextNode* text = source_->RowText(row);
      rowTexts_[row - 1] = text;
      if (text != nullptr) {
        const QSize measured = MeasureText(text, style);
        size = QSize(measured.width(), measured.height() + kRowPadding);
      }
    } else if (info.kind == ScriptViewRowKind::kDottedSeparator ||
               info.kind == ScriptViewRowKind::kSolidSeparator) {
      size = QSize(1, kSeparatorHeight);
    }
    // The maximum only grows here, so both callers set widestRow_ to 0 first; otherwise a smaller
    // text would keep the old scroll width.
    widestRow_ = std::max(widestRow_, size.width());
  }
}

void ScriptView::ApplyRowHeights() {
  // Rows share one width, so the horizontal scroll range fits the longest: a widest text of 180
  // gives items 200 wide.
  const int width = widestRow_ + kExtentMargin;
  for (int32_t i = 0; i < rowCount_ && i < list_->count(); ++i) {
    list_->item(i)->setSizeHint(QSize(width, rowSizes_[i].height()));
  }
  list_->doItemsLayout();
  list_->viewport()->update();
}

// A row outside the cache gets a 1 by 1 base size instead of an invalid access, which matters if
// the list asks about items that are older than the sizes.
QSize ScriptView::RowSize(int32_t row) const {
  if (row < 1 || row > static_cast<int32_t>(rowSizes_.size())) return QSize(1, 1);
  return QSize(widestRow_ + kExtentMargin, rowSizes_[row - 1].height());
}

TextNode* ScriptView::CachedRowText(int32_t row) const {
  if (row < 1 || row > static_cast<int32_t>(rowTexts_.size())) return nullptr;
  return rowTexts_[row - 1];
}

// Paints in layers: background, drop-target highlight, text image, then the mark of the row's
// state. save and restore keep pen and composition changes from leaking into the next row.
void ScriptView::PaintRow(QPainter* painter, const QRect& rect, int32_t row) {
  painter->save();
  painter->fillRect(rect, palette().color(QPalette::Base));
  const ScriptViewRow info = source_->Row(row);
  if (info.kind == ScriptViewRowKind::kText) {
    if (row == dropTarget_) painter->fillRect(rect, palette().color(QPalette::Highlight));
    if (TextNode* text = CachedRowText(row)) {
      // Drawn with the same style that measured the row, so the image matches the cached height;
      // it is centred within the padding, for instance 2 pixels down for a 20-pixel image in a
      // 24-pixel row.
      const QImage image = RenderTextImage(text, ScriptTextStyle(textSize_));
      if (!image.isNull()) {
        painter->drawImage(rect.left() + kTextLeft,
                           rect.top() + (rect.height() - image.height()) / 2, image);
      }
    }
    if (info.state == ScriptViewRowState::kDone) {
      // Multiplying turns white into the tint and leaves black as it is, so the text stays
      // readable though the tint is laid over it.
      painter->setCompositionMode(QPainter::CompositionMode_Multiply);
      painter->fillRect(rect, kDoneTint);
      painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else if (info.state == ScriptViewRowState::kNext) {
      QPen pen(kNextFrame, kNextFrameWidth);
      pen.setCapStyle(Qt::FlatCap);
      painter->setPen(pen);
      // Half the pen width, rounded down to 1, moves the line centres inwards: for a row top of 40
      // the line runs along 41 and covers 40 to 42. The frame has no right side.
      const int half = kNextFrameWidth / 2;
      const int top = rect.top() + half;
      const int bottom = rect.bottom() - half;
      const int left = rect.left() + half;
      painter->drawLine(rect.left(), top, rect.right(), top);
      painter->drawLine(rect.left(), bottom, rect.right(), bottom);
      painter->drawLine(left, rect.top(), left, rect.bottom());
    }
  } else if (info.kind == ScriptViewRowKind::kDottedSeparator ||
             info.kind == ScriptViewRowKind::kSolidSeparator) {
    QPen pen(Qt::black, 1,
             info.kind == ScriptViewRowKind::kDottedSeparator ? Qt::DotLine : Qt::SolidLine);
    painter->setPen(pen);
    painter->drawLine(rect.left(), rect.top() + 2, rect.right(), rect.top() + 2);
  }
  painter->restore();
}

// Prompt text and step buttons exclude each other; the source decides which of them shows through
// the flag it fills.
void ScriptView::RefreshScriptPrompt() {
  if (rowCount_ == 0) return;
  bool showButtons = false;
  const QString text = source_->Prompt(&showButtons);
  prompt_->setText(text);
  prompt_->setVisible(!showButtons);
  for (QWidget* w : std::initializer_list<QWidget*>{applyLabel_, nextStep_, allSteps_}) {
    w->setVisible(showButtons);
  }
}

void ScriptView::SetScriptViewTitle(const QString& title) {
  setWindowTitle(title);
  emit titleChanged(title);
}

QString ScriptView::GetScriptComment() const {
  return comment_->toPlainText();
}

void ScriptView::EnsureScriptRowVisible(int32_t row) {
  if (row >= 1 && row <= list_->count()) list_->scrollToItem(list_->item(row - 1));
}

void ScriptView::RepaintRows() {
  list_->viewport()->update();
}

void ScriptView::SetDropTargetRow(int32_t row) {
  dropTarget_ = row;
  list_->viewport()->update();
}

// Limits the size to 8 to 257 and stops when nothing changes. The items stay, but MeasureRows
// frees the row texts and asks the source for them again.
void ScriptView::SetTextSize(int32_t size) {
  size = std::clamp(size, 8, 257);
  if (size == textSize_) return;
  textSize_ = size;
  widestRow_ = 0;
  MeasureRows();
  ApplyRowHeights();
}

void ScriptView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Spontaneous hides come from the window system, as when the window is minimized, and do not
  // count as closing the view.
  if (!event->spontaneous()) source_->ViewHidden();
}

// Created on first use and kept, so choices made in the page setup carry over to a later print.
// The view keeps ownership.
QPrinter* ScriptView::Printer() {
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return printer_.get();
}

// Answers null for a row out of range, without an object or without a style, and the list then
// shows no menu. Each entry holds its command id as data, which RunRowMenuCommand decodes again.
std::unique_ptr<QMenu> ScriptView::BuildRowMenu(int32_t row) {
  if (row < 1 || row > rowCount_ || !source_->Row(row).hasObject) return nullptr;
  ScriptRowStyle style;
  if (!source_->RowStyle(row, &style)) return nullptr;
  auto menu = std::make_unique<QMenu>(this);
  QAction* title = menu->addAction(style.genusAndLabel.left(40));
  title->setEnabled(false);
  menu->addSeparator();
  auto add = [](QMenu* m, const QString& text, int32_t id, bool checked) {
    QAction* action = m->addAction(text);
    action->setData(id);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
  };
  // The style submenus are for steps; other rows go straight to the properties and print entries.
  // The attribute bits decide which submenus a step gets.
  if (style.step) {
    if (style.attributes & kStyleAttrPointStyle) {
      QMenu* sub = menu->addMenu(QStringLiteral("点"));
      const char* names[] = {"最小(&D)", "稍小(&S)", "中等(&M)", "最大(&L)"};
      for (int i = 0; i < 4; ++i) {
        add(sub, QString::fromUtf8(names[i]), kMenuPointStyle + i, style.pointStyle == i);
      }
    }
    if (style.attributes & (kStyleAttrLineWidth | kStyleAttrLineStyle)) {
      QMenu* sub = menu->addMenu(QStringLiteral("线型(&N)"));
      if (style.attributes & kStyleAttrLineWidth) {
        const char* names[] = {"极细(&H)", "细线(&N)", "中等(&M)", "粗线(&K)"};
        for (int i = 0; i < 4; ++i) {
          add(sub, QString::fromUtf8(names[i]), kMenuLineWidth + i, style.lineWidth == i);
        }
      }
      if (style.attributes & kStyleAttrLineStyle) {
        if (style.attributes & kStyleAttrLineWidth) sub->addSeparator();
        add(sub, QStringLiteral("实线(&S)"), kMenuLineSolid, style.lineStyle == 2);
        add(sub, QStringLiteral("虚线(&D)"), kMenuLineDashed, style.lineStyle == 1);
        add(sub, QStringLiteral("点线(&O)"), kMenuLineDotted, style.lineStyle == 0);
      }
    }
    if (style.attributes & kStyleAttrColor) {
      QMenu* sub = menu->addMenu(QStringLiteral("颜色(&C)"));
      // The entry's check mark compares the row's colour without its top byte, so an alpha value
      // there does not prevent a match.
      for (int i = 0; i < 16; ++i) {
        QAction* action = add(sub, QString(), kMenuPaletteColor + i,
                              (style.rgb & 0xFFFFFF) == kScriptViewPalette[i]);
        action->setIcon(SwatchIcon(kScriptViewPalette[i]));
      }
      sub->addSeparator();
      sub->addAction(QStringLiteral("其它(&O)…"))->setData(kMenuOtherColor);
    }
    if (style.attributes & kStyleAttrTrace)
      add(menu.get(), QStringLiteral("追踪(&R)"), kMenuTrace, style.traced);
  }
  menu->addAction(QStringLiteral("属性(&O)…"))->setData(kMenuProperties);
  menu->addSeparator();
  menu->addAction(QStringLiteral("页面设置(&G)…"))->setData(kMenuPageSetup);
  menu->addAction(QStringLiteral("打印(&P)…"))->setData(kMenuPrint);
  return menu;
}

void ScriptView::RunRowMenuCommand(int32_t row, int32_t id) {
  switch (id) {
    case kMenuProperties:
      source_->ShowRowProperties(row);
      break;
    case kMenuPageSetup: {
      QPageSetupDialog dialog(Printer(), this);
      dialog.exec();
      break;
    }
    case kMenuPrint: {
      QPrintDialog dialog(Printer(), this);
      if (dialog.exec() == QDialog::Accepted) PrintScript(Printer());
      break;
    }
    case kMenuOtherColor: {
      ScriptRowStyle style;
      source_->RowStyle(row, &style);
      // The row's colour is 0x00RRGGBB; the program's dialog takes 0x00BBGGRR.
      const QColor start = QColor::fromRgb(style.rgb);
      // Swaps red and blue: a row colour of 0x00FF8000 is passed on as 0x000080FF, and the answer
      // is swapped back below.
      uint32_t chosen = static_cast<uint32_t>(start.red()) |
                        (static_cast<uint32_t>(start.green()) << 8) |
                        (static_cast<uint32_t>(start.blue()) << 16);
      if (ChooseColorWithHook(&chosen, this)) {
        const QColor color(static_cast<int>(chosen & 0xFF), static_cast<int>((chosen >> 8) & 0xFF),
                           static_cast<int>((chosen >> 16) & 0xFF));
        // QColor::rgb sets the alpha byte to 0xFF; the mask brings the value back to 0x00RRGGBB.
        source_->ChooseStyleItem(row, id, color.rgb() & 0xFFFFFF);
      }
      break;
    }
    default:
      if (id >= kMenuPaletteColor && id < kMenuPaletteColor + 16) {
        source_->ChooseStyleItem(row, id, kScriptViewPalette[id - kMenuPaletteColor]);
      } else if (id >= kMenuPointStyle && id <= kMenuTrace) {
        // For these entries the id itself tells the choice, so the colour argument is 0.
        source_->ChooseStyleItem(row, id, 0);
      }
      break;
  }
  RepaintRows();
}

// Prints title, comment and rows on as many pages as they need and answers the number of pages, or
// 0 when the printer cannot be opened. An empty script still gives one page, because the loop body
// runs before its test.
int32_t ScriptView::PrintScript(QPrinter* printer) {
  QPainter painter;
  if (!painter.begin(printer)) return 0;
  const int r = printer->resolution();
  const QRect page = printer->pageLayout().paintRectPixels(r);
  const int pageWidth = page.width();
  const int pageHeight = page.height();
  // The screen size is taken at 96 dots per inch: at 600 dpi the factor is 6.25, so a text size of
  // 16 prints as 100.
  const double scale = r / 96.0;
  const TextStyle style =
      ScriptTextStyle(std::max(1, static_cast<int>(std::lround(textSize_ * scale))));
  const QString title = windowTitle();
  const QString comment = GetScriptComment();
  // Points to printer pixels, 72 to the inch: 12 points at 600 dpi are 100 pixels.
  auto pt = [r](int points) { return r * points / 72; };

  int32_t pages = 0;
  int32_t row = 1;
  do {
    if (pages > 0) printer->newPage();
    ++pages;
    // r pixels are one inch, used as the margin; a title takes the next inch, so the content below
    // it starts from 2 * r.
    int y = r;
    if (!title.isEmpty()) {
      QFont font(QStringLiteral("Times New Roman"));
      font.setStyleHint(QFont::Serif);
      font.setBold(true);
      font.setPointSize(pages == 1 ? 12 : 10);
      painter.setFont(font);
      painter.setPen(Qt::black);
      painter.drawText(QRect(r, r, pageWidth - 2 * r, r), Qt::AlignLeft | Qt::AlignTop, title);
      y = 2 * r;
    }
    if (pages == 1 && !comment.isEmpty()) {
      QFont font(QStringLiteral("Arial"));
      font.setStyleHint(QFont::SansSerif);
      font.setPointSize(10);
      painter.setFont(font);
      const QRect box(r, y + pt(10), pageWidth - 2 * r, pageHeight);
      const QRect used = painter.boundingRect(box, Qt::TextWordWrap | Qt::AlignLeft, comment);
      painter.drawText(box, Qt::TextWordWrap | Qt::AlignLeft, comment);
      // The rows continue below the height the wrapped comment really took, not below its much
      // taller box.
      y = used.bottom();
    }
    y += pt(12);
    const int bottom = pageHeight - r;
    bool placedOne = false;
    // row keeps its value between pages, so the next page goes on with the row that did not fit.
    for (; row <= rowCount_; ++row) {
      TextNode* text =
          source_->Row(row).kind == ScriptViewRowKind::kText ? CachedRowText(row) : nullptr;
      QImage image = text != nullptr ? RenderTextImage(text, style) : QImage();
      // Separators and rows without an image print nothing and leave a gap of 6 points.
      const int advance = image.isNull() ? pt(6) : image.height() + pt(3);
      // A row that does not fit starts the next page (one always goes on a page).
      if (y + advance > bottom && placedOne) break;
      if (!image.isNull()) painter.drawImage(r, y, image);
      y += advance;
      placedOne = true;
    }
  } while (row <= rowCount_);
  painter.end();
  return pages;
}

}  // namespace vel
