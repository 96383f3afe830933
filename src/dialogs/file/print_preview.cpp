/*
 * Drives a QPrintPreviewWidget that is given only the pages in sight: starting at current_, one
 * page or two side by side, depending on zoom_. Scale, fit and large-figure choices are kept with
 * the sketch, and a change to them goes through SetPreviewPageCount, which counts the pages anew
 * and ends in Refresh. Refresh limits current_ and makes the widget ask for its pages again, which
 * PaintPages answers by printing that range. The same printer serves the real print, so PrintNow
 * and the destructor lift the range again.
 */
#include "dialogs/file/print_preview.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <vector>

#include "dialogs/base/control_id.h"
#include "engine/services/modules.h"
#include "engine/services/notices.h"
#include "render/output_state.h"
#include "view/sketch_view.h"

namespace vel {
namespace {

constexpr int kPreviewIconSize = 20;
constexpr int32_t kScaleWhenTooSmall = 100;
constexpr int32_t kScaleWhenTooLarge = 5000;
constexpr double kLargestZoomStep = 2.0;

// The pages of the preview's scene, left to right, top to bottom.
std::vector<QGraphicsItem*> PageItems(QGraphicsView* view) {
  std::vector<QGraphicsItem*> pages;
  if (view == nullptr || view->scene() == nullptr) return pages;
  // Child items are parts of a page and are left out; only top-level ones count as pages.
  for (QGraphicsItem* item : view->scene()->items()) {
    if (item->parentItem() == nullptr) pages.push_back(item);
  }
  std::sort(pages.begin(), pages.end(), [](QGraphicsItem* a, QGraphicsItem* b) {
    const QPointF pa = a->scenePos();
    const QPointF pb = b->scenePos();
    return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
  });
  return pages;
}

// Drops a sketch's print choices as the sketch is destroyed, so that they do not outlast it.
class PrintChoicesForgetter : public SketchNoticeSubscriber {
 public:
  void OnSketchNotice(Sketch* sketch, SketchNotice notice) override {
    if (notice == SketchNotice::kDestroying) ForgetSketchPrintChoices(sketch);
  }
};

}  // namespace

void InstallPrintPreview(Modules& modules) {
  // Static, since only its address is handed over and the object has to outlive this call.
  static PrintChoicesForgetter forgetter;
  modules.Subscribers<SketchNoticeSubscriber>().Add(&forgetter);
}

QImage PreviewButtonPicture(PreviewPicture which, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = size;
  const QColor ink(40, 70, 130);
  switch (which) {
    case PreviewPicture::kNext:
    case PreviewPicture::kPrevious: {
      const bool next = which == PreviewPicture::kNext;
      QPolygonF arrow;
      const double tip = next ? s * 0.8 : s * 0.2;
      const double back = next ? s * 0.3 : s * 0.7;
      arrow << QPointF(tip, s / 2) << QPointF(back, s * 0.2) << QPointF(back, s * 0.8);
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      p.drawPolygon(arrow);
      break;
    }
    case PreviewPicture::kZoomIn:
    case PreviewPicture::kZoomOut: {
      p.setPen(QPen(ink, s / 10));
      p.setBrush(Qt::white);
      // At size 20 the lens spans 2 to 13, so its centre is at 7.5 and the bars reach 2.8 to
      // either side.
      const QRectF lens(s * 0.1, s * 0.1, s * 0.55, s * 0.55);
      p.drawEllipse(lens);
      p.drawLine(QPointF(s * 0.6, s * 0.6), QPointF(s * 0.9, s * 0.9));
      const QPointF c = lens.center();
      p.setPen(QPen(ink, s / 12));
      p.drawLine(c - QPointF(s * 0.14, 0), c + QPointF(s * 0.14, 0));
      if (which == PreviewPicture::kZoomIn) {
        p.drawLine(c - QPointF(0, s * 0.14), c + QPointF(0, s * 0.14));
      }
      break;
    }
  }
  return image;
}

PrintPreview::PrintPreview(SketchView* view, QPrinter* printer, PrintDialogRunner ask,
                           QWidget* parent)
    : QDialog(parent), view_(view), printer_(printer), ask_(std::move(ask)) {
  setObjectName(QStringLiteral("PrintPreview"));
  setWindowTitle(QStringLiteral("打印预览"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  BuildBar();
  layout->addWidget(findChild<QWidget*>(QStringLiteral("PreviewBar")));
  auto* row = new QHBoxLayout();
  pages_ = new QPrintPreviewWidget(printer_, this);
  // The widget offers no access to its inner view, so it is looked up as a child. When none is
  // found, clicks on the pages do nothing.
  pagesView_ = pages_->findChild<QGraphicsView*>();
  if (pagesView_ != nullptr) pagesView_->viewport()->installEventFilter(this);
  connect(pages_, &QPrintPreviewWidget::paintRequested, this,
          [this](QPrinter* target) { PaintPages(target); });
  row->addWidget(pages_, 1);
  pageBar_ = new QScrollBar(Qt::Vertical, this);
  pageBar_->setPageStep(1);
  pageBar_->setSingleStep(1);
  connect(pageBar_, &QScrollBar::valueChanged, this, [this](int value) {
    if (value == current_) return;
    current_ = value;
    Refresh();
  });
  row->addWidget(pageBar_);
  layout->addLayout(row, 1);

  // The page's own choices show in the bar.
  const PagePrintChoices& choices = SketchPrintChoices(PageSketch());
  // setText emits textChanged; without the flag OnScaleEdited would take this for typing and
  // switch fit to page off.
  settingScale_ = true;
  scale_->setText(QString::number(static_cast<int32_t>(choices.scalePercent)));
  settingScale_ = false;
  {
    const QSignalBlocker quiet(large_);
    large_->setChecked(choices.largeFigure != 0);
  }
  if (parent != nullptr) {
    resize(parent->size());
  } else {
    resize(900, 700);
  }
  SetPreviewPageCount(0);
}

// The printer is not owned and must outlive this dialog. PaintPages leaves it narrowed to the
// pages shown; 0 to 0 stands for no page limits.
PrintPreview::~PrintPreview() {
  // The printer of the run prints every page again.
  printer_->setPrintRange(QPrinter::AllPages);
  printer_->setFromTo(0, 0);
}

Sketch* PrintPreview::PageSketch() const {
  return view_ != nullptr ? view_->ViewSketch() : nullptr;
}

void PrintPreview::BuildBar() {
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("PreviewBar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  auto button = [this, bar, row](const QString& text, uint16_t id, auto slot) {
    auto* b = new QPushButton(text, bar);
    SetControlId(b, id);
    // Push buttons in a dialog are auto-default, so Enter in the scale field would otherwise press
    // one of them.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, slot);
    row->addWidget(b);
    return b;
  };
  auto picture = [](QPushButton* b, PreviewPicture which) {
    b->setIcon(QIcon(QPixmap::fromImage(PreviewButtonPicture(which, kPreviewIconSize))));
  };
  button(QStringLiteral("打印(&P)..."), kPreviewPrintId, [this] { PrintNow(); });
  picture(button(QStringLiteral("下一页(&N)"), kPreviewNextId, [this] { NextPage(); }),
          PreviewPicture::kNext);
  picture(button(QStringLiteral("上一页(&V)"), kPreviewPreviousId, [this] { PreviousPage(); }),
          PreviewPicture::kPrevious);
  picture(button(QStringLiteral("缩小(&I)"), kPreviewZoomInId, [this] { ZoomIn(); }),
          PreviewPicture::kZoomIn);
  picture(button(QStringLiteral("放大(&O)"), kPreviewZoomOutId, [this] { ZoomOut(); }),
          PreviewPicture::kZoomOut);
  row->addWidget(new QLabel(QStringLiteral("比例："), bar));
  scale_ = new QLineEdit(bar);
  SetControlId(scale_, kPreviewScaleId);
  // Empty text passes, as do up to six digits, so values over 5000 reach OnScaleEdited and are
  // corrected there.
  scale_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), scale_));
  scale_->setMaximumWidth(70);
  connect(scale_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!settingScale_) OnScaleEdited(text);
  });
  row->addWidget(scale_);
  button(QStringLiteral("关闭(&C)"), kPreviewCloseId, [this] { reject(); });
  large_ = new QCheckBox(QStringLiteral("打印大图表(&L)"), bar);
  SetControlId(large_, kPreviewLargeId);
  connect(large_, &QCheckBox::toggled, this, [this](bool on) { SetLargeFigure(on); });
  row->addWidget(large_);
  button(QStringLiteral("调整到页面大小(&F)"), kPreviewFitId, [this] { FitToPage(); });
  row->addStretch(1);
}

// With 5 pages in pairs, current_ 4 gives min(2, 2), that is pages 4 and 5. A zoomed view holds
// one page, an empty sketch none.
int32_t PrintPreview::PagesShown() const {
  if (pageCount_ <= 0) return 0;
  if (zoom_ != kPreviewZoomWhole) return 1;
  return std::min(sideBySide_, pageCount_ - current_ + 1);
}

void PrintPreview::SetPreviewPageCount(int32_t n) {
  if (n == 0) {
    // The layouts on one sheet and spread over several, at the page's
    // scale: the switch is of use only when they differ.
    int16_t across[2] = {0, 0};
    int16_t down[2] = {0, 0};
    // Both layouts are measured whichever is chosen, because largeUseful_ compares them; one
    // restore of the screen scaling follows the two.
    for (int large = 0; large < 2; ++large) {
      PrepareSketchOutput(view_, printer_, large != 0, &across[large], &down[large]);
    }
    RestoreScreenScaling(PageSketch());
    largeUseful_ = across[0] != across[1] || down[0] != down[1];
    large_->setEnabled(largeUseful_);
    const int chosen = SketchPrintChoices(PageSketch()).largeFigure != 0 ? 1 : 0;
    // A layout 3 across and 2 down gives 6 pages; if either count is not positive, the preview
    // stays empty.
    n = across[chosen] > 0 && down[chosen] > 0 ? across[chosen] * down[chosen] : 0;
  }
  pageCount_ = n;
  sideBySide_ = n > 1 ? 2 : 1;
  Refresh();
}

// Runs at each change of the text, so emptying the field fails to parse, counts as 0 and puts in
// 100 at once. 5001 becomes 5000, while 250 is kept.
void PrintPreview::OnScaleEdited(const QString& text) {
  bool ok = false;
  int64_t value = text.toLongLong(&ok);
  if (!ok) value = 0;
  int32_t scale = 0;
  if (value <= 0) {
    scale = kScaleWhenTooSmall;
  } else if (value > kScaleWhenTooLarge) {
    scale = kScaleWhenTooLarge;
  } else {
    scale = static_cast<int32_t>(value);
  }
  if (scale != value) {
    QApplication::beep();
    ++beeps_;
    settingScale_ = true;
    scale_->setText(QString::number(scale));
    settingScale_ = false;
  }
  PagePrintChoices& choices = SketchPrintChoices(PageSketch());
  choices.fitToPage = 0;
  choices.scalePercent = scale;
  SetPreviewPageCount(0);
}

void PrintPreview::FitToPage() {
  PagePrintChoices& choices = SketchPrintChoices(PageSketch());
  // Set before preparing, so that the output is worked out as fitted; the resulting scale is then
  // read from the view's print settings.
  choices.fitToPage = 1;
  PrepareSketchOutput(view_, printer_, choices.largeFigure != 0, nullptr, nullptr);
  RestoreScreenScaling(PageSketch());
  const auto scale = static_cast<int32_t>(view_->PrintSettings().scalePercent);
  // Without the flag OnScaleEdited would clear fitToPage again.
  settingScale_ = true;
  scale_->setText(QString::number(scale));
  settingScale_ = false;
  choices.scalePercent = std::clamp<double>(scale, kMinPrintScale, kMaxPrintScale);
  SetPreviewPageCount(0);
}

void PrintPreview::SetLargeFigure(bool large) {
  SketchPrintChoices(PageSketch()).largeFigure = large ? 1 : 0;
  SetPreviewPageCount(0);
}

void PrintPreview::ZoomIn() {
  if (zoom_ < kPreviewZoomLargest) SetZoom(zoom_ + 1);
}

void PrintPreview::ZoomOut() {
  if (zoom_ > kPreviewZoomWhole) SetZoom(zoom_ - 1);
}

void PrintPreview::SetZoom(int32_t zoom) {
  zoom_ = zoom;
  Refresh();
}

void PrintPreview::ClickAt(QPoint viewportPoint) {
  if (pagesView_ == nullptr) return;
  QGraphicsItem* hit = pagesView_->itemAt(viewportPoint);
  if (hit == nullptr) return;  // beside the pages
  hit = hit->topLevelItem();
  const std::vector<QGraphicsItem*> before = PageItems(pagesView_);
  const auto index = std::find(before.begin(), before.end(), hit) - before.begin();
  const QRectF box = hit->boundingRect();
  const QPointF local = hit->mapFromScene(pagesView_->mapToScene(viewportPoint));
  // The point as a share of the page, taken now because SetZoom has the preview rebuilt and hit
  // must not be used after that. A page without extent counts as clicked in its middle.
  const QPointF relative(box.width() > 0 ? (local.x() - box.left()) / box.width() : 0.5,
                         box.height() > 0 ? (local.y() - box.top()) / box.height() : 0.5);
  // Only the whole-page view can show two pages: with 4 and 5 in sight, a click on the second has
  // index 1 and makes 5 the current page.
  if (zoom_ == kPreviewZoomWhole) current_ += static_cast<int32_t>(index);
  SetZoom((zoom_ + 1) % (kPreviewZoomLargest + 1));
  // Around the point clicked.
  const std::vector<QGraphicsItem*> after = PageItems(pagesView_);
  if (zoom_ != kPreviewZoomWhole && !after.empty()) {
    const QRectF page = after.front()->boundingRect();
    pagesView_->centerOn(after.front()->mapToScene(QPointF(
        page.left() + relative.x() * page.width(), page.top() + relative.y() * page.height())));
  }
}

void PrintPreview::NextPage() {
  // The highest page that can come first: with 5 pages in pairs it is 4, in a zoomed view 5.
  const int32_t last = zoom_ == kPreviewZoomWhole ? pageCount_ - sideBySide_ + 1 : pageCount_;
  if (current_ < last) {
    ++current_;
    Refresh();
  }
}

void PrintPreview::PreviousPage() {
  if (current_ > 1) {
    --current_;
    Refresh();
  }
}

void PrintPreview::UpdatePageBar() {
  const int32_t last = pageCount_ - sideBySide_ + 1;
  const bool shown = zoom_ == kPreviewZoomWhole && last > 1;
  // setRange can move the value by itself; unblocked, that would change current_ and start another
  // refresh.
  const QSignalBlocker quiet(pageBar_);
  if (shown) {
    pageBar_->setRange(1, last);
    pageBar_->setValue(current_);
  }
  pageBar_->setVisible(shown);
}

void PrintPreview::Refresh() {
  const int32_t last = zoom_ == kPreviewZoomWhole ? pageCount_ - sideBySide_ + 1 : pageCount_;
  // For an empty sketch last is 0, and clamp needs an upper bound not below the lower one, hence
  // the max. Going back from page 5 of 5 to whole pages moves to 4, so the pair stays full.
  current_ = std::clamp(current_, 1, std::max(1, last));
  pages_->setViewMode(PagesShown() > 1 ? QPrintPreviewWidget::AllPagesView
                                       : QPrintPreviewWidget::SinglePageView);
  // This emits paintRequested, and PaintPages reads current_ and zoom_, so both must be settled by
  // now.
  pages_->updatePreview();
  if (zoom_ == kPreviewZoomWhole) {
    pages_->setZoomMode(QPrintPreviewWidget::FitInView);
  } else {
    // Each refresh starts from the width fit, so the doubling does not build up: a fit of 0.6
    // gives 1.2 every time.
    pages_->setZoomMode(QPrintPreviewWidget::FitToWidth);
    if (zoom_ == kPreviewZoomLargest)
      pages_->setZoomFactor(pages_->zoomFactor() * kLargestZoomStep);
  }
  UpdatePageBar();
}

void PrintPreview::PaintPages(QPrinter* printer) {
  const int32_t shown = PagesShown();
  if (shown <= 0) return;
  printer->setPrintRange(QPrinter::PageRange);
  printer->setFromTo(current_, current_ + shown - 1);
  PrintSketchView(view_, printer);
}

void PrintPreview::PrintNow() {
  // Lifts the preview's page limits before asking, so that a range chosen in the dialog stands.
  // Without ask_ printing starts at once; a cancel leaves the preview open.
  printer_->setPrintRange(QPrinter::AllPages);
  printer_->setFromTo(0, 0);
  if (ask_ && !ask_(printer_)) return;
  PrintSketchView(view_, printer_);
  accept();
}

bool PrintPreview::eventFilter(QObject* watched, QEvent* event) {
  // Mouse presses go to the view's viewport, not to the view. A left press is consumed here, so
  // the view does not act on it as well; other events pass on.
  if (pagesView_ != nullptr && watched == pagesView_->viewport() &&
      event->type() == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) {
      ClickAt(mouse->position().toPoint());
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace vel
