/*
 * Paints and runs the splash window in its startup and about forms: a drawn card with the about
 * pages laid over it as faded text. Construction starts the close timer; when it fires, the
 * startup form queues its close and the about form begins to scroll. Every paint goes through
 * Compose, which also places the pages and turns to the next one. A filter on the whole
 * application ends the window at the first key or mouse press. Permission to show and the window
 * shown are kept in the current workspace.
 */
#include "app/shell/splash_window.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <array>
#include <cstring>

#include "app/shell/idle_work.h"
#include "commands/string_lists.h"
#include "dialogs/base/vel_dialog.h"
#include "engine/services/modules.h"
#include "engine/sketch/workspace.h"
#include "render/device_context.h"
#include "render/render_context.h"
#include "render/text_draw_state.h"
#include "text/text_layout.h"
#include "text/text_node_types.h"
#include "text/text_template.h"

namespace vel {
namespace {

// StringList::ProductText: page i is entries 2i and 2i + 1; entry 13 the
// product name with its version.
constexpr int32_t kProductVersionEntry = 13;
constexpr int32_t kTextInset = 10;
constexpr int32_t kPictureWidth = 600;
constexpr int32_t kPictureHeight = 360;

// Whether the splash window may show, and the one shown.
struct SplashPermission {
  // Starts out false, so ShowSplash refuses until SetSplashAllowed(true) was called in this
  // workspace.
  bool splashAllowed = false;
  // Becomes null by itself when the window is deleted after its close, which lets ShowSplash open
  // another.
  QPointer<SplashWindow> shown;
};

SplashPermission& SplashAllowedState() {
  return CurrentWorkspace().Part<SplashPermission>();
}

// "%1" the product and version, "%2" the build, "%3" the version.
int32_t SubstituteAboutKey(TextNode** out, const void* key, int32_t length, TextNode* parent,
                           TemplateParseContext* context) {
  const auto* k = static_cast<const char16_t*>(key);
  if (length != 1) return kTemplateSyntax;
  switch (k[0]) {
    case u'1': {
      const char16_t* product = ListStringText(StringList::ProductText, kProductVersionEntry);
      if (product == nullptr) return kTemplateSyntax;
      // The product text is itself a template parsed with the same substitution, so a "%1" inside
      // it would lead back here. The copy counts the nesting without touching the caller's
      // context, and a depth above 4 ends the recursion.
      TemplateParseContext nested = *context;
      ++nested.depth;
      if (nested.depth > 4) return kTemplateSyntax;
      TextNode* tree = nullptr;
      const int32_t result =
          ParseTextTemplate(&nested, &tree, product,
                            static_cast<int32_t>(std::char_traits<char16_t>::length(product)));
      if (result >= kTemplateNoMemory) return result;
      *out = tree;
      return kTemplateOk;
    }
    // std::size counts the terminating null too, hence the one taken off the length here and
    // below.
    case u'2':
      *out = NewTextRun(parent, kAboutBuild, static_cast<int32_t>(std::size(kAboutBuild)) - 1);
      return *out != nullptr ? kTemplateOk : kTemplateNoMemory;
    case u'3':
      *out = NewTextRun(parent, kAboutVersion, static_cast<int32_t>(std::size(kAboutVersion)) - 1);
      return *out != nullptr ? kTemplateOk : kTemplateNoMemory;
    default:
      return kTemplateSyntax;
  }
}

TextStyle AboutTextStyle() {
  TextStyle style;
  style.size = 12;
  return style;
}

// The alignment of the first paragraph of the tree (centred without one).
int32_t FirstParagraphAlignment(const TextNode* node) {
  if (node == nullptr) return 1;
  if (node->type == TextNodeKind::Paragraph)
    return static_cast<const TextParagraphNode*>(node)->alignment;
  // Goes down into the first child that is a paragraph or has children, and takes its answer as
  // final; later siblings are not searched.
  for (const TextNode* child = node->firstChild; child != nullptr; child = child->next) {
    if (child->type == TextNodeKind::Paragraph || child->firstChild != nullptr) {
      return FirstParagraphAlignment(child);
    }
  }
  return 1;
}

void PaintFigure(QPainter& p, const QPointF& centre, double r, const QColor& ink) {
  // A triangle with its circumcircle and one median: the program's subject.
  const QPointF a = centre + QPointF(0, -r);
  // The factors are the cosine and sine of 30 degrees, which puts the three corners 120 degrees
  // apart on the circle: with r = 95, b lies about 82.3 left of the centre and 47.5 below it.
  const QPointF b = centre + QPointF(-r * 0.866, r * 0.5);
  const QPointF c = centre + QPointF(r * 0.866, r * 0.5);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(ink, 2));
  p.drawEllipse(centre, r, r);
  QColor fill = ink;
  fill.setAlpha(60);
  p.setBrush(fill);
  p.drawPolygon(QPolygonF({a, b, c}));
  p.setPen(QPen(ink, 1.5, Qt::DashLine));
  p.drawLine(a, (b + c) / 2);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 40, 40));
  for (const QPointF& pt : {a, b, c, (b + c) / 2}) p.drawEllipse(pt, 5, 5);
}

}  // namespace

// Reads count signed decimal numbers with optional blanks or tabs before each; anything after the
// last one is ignored. On false, out may already hold the numbers read so far, so callers use it
// only after true.
bool ReadLayoutNumbers(const char16_t* text, int32_t count, int32_t* out) {
  if (text == nullptr) return false;
  const char16_t* p = text;
  for (int32_t i = 0; i < count; ++i) {
    while (*p == u' ' || *p == u'\t') ++p;
    bool negative = false;
    if (*p == u'-') {
      negative = true;
      ++p;
    }
    if (*p < u'0' || *p > u'9') return false;
    int64_t value = 0;
    while (*p >= u'0' && *p <= u'9') {
      value = value * 10 + (*p - u'0');
      // Tested after each digit, so a long run of digits can overflow neither value nor the cast
      // below. 1000000 itself still passes.
      if (value > 1000000) return false;
      ++p;
    }
    out[i] = static_cast<int32_t>(negative ? -value : value);
  }
  return true;
}

SplashLayout ComputeSplashLayout(SplashMode mode, QSize client, const char16_t* textLayout,
                                 const char16_t* hotArea) {
  SplashLayout layout;
  std::array<int32_t, 8> n{};
  if (ReadLayoutNumbers(textLayout, 8, n.data())) {
    // The string gives top, left, bottom, right, while QPoint takes x first: "10 20 300 500 ..."
    // becomes left 20, top 10, right 500, bottom 300. A QRect made from two corners includes both,
    // so right() and bottom() return these same numbers.
    layout.text = QRect(QPoint(n[1], n[0]), QPoint(n[3], n[2]));
    layout.scrollTop = n[4];
    layout.fadeHeight = n[5];
    layout.fadeRight = mode == SplashMode::kAbout ? n[6] : n[7];
  } else {
    // Without a readable layout string the text fills the client area less the inset: for 600 by
    // 360 it runs from (10, 10) to (590, 350). The fade height of 0 switches the soft edges off.
    layout.text = QRect(QPoint(kTextInset, kTextInset),
                        QPoint(client.width() - kTextInset, client.height() - kTextInset));
    layout.scrollTop = client.height() - kTextInset;
    layout.fadeHeight = 0;
    layout.fadeRight = client.width();
  }
  std::array<int32_t, 4> h{};
  // Only the startup form reads the hot area; a missing or malformed string leaves hotValid at its
  // default.
  if (mode == SplashMode::kStartup && ReadLayoutNumbers(hotArea, 4, h.data())) {
    layout.hot = QRect(QPoint(h[1], h[0]), QPoint(h[3], h[2]));
    layout.hotValid = true;
  }
  return layout;
}

// Strength from 0 to 255 of a row counted from the top of the fade area, rising over the first
// fade rows and falling over the last. With height 100 and fade 10, row 0 gives 0, row 5 gives
// 127, rows 10 to 89 give 255, row 90 gives 229 and row 99 gives 0.
int32_t FadeRowFactor(int32_t row, int32_t height, int32_t fade) {
  if (fade <= 0) return 255;
  if (row < fade) return 255 * row / fade;
  if (row >= height - fade) return (255 * height - 255 * row - 255) / fade;
  return 255;
}

// Turns dark text on a white page into black with varying alpha: white becomes fully transparent,
// black gets the full strength of its row, and colours count only by their mean brightness. Black
// with any alpha is a valid premultiplied pixel, so no further scaling is needed.
QImage FadeMask(const QImage& page, const QRect& fade, int32_t fadeHeight) {
  QImage mask(page.size(), QImage::Format_ARGB32_Premultiplied);
  mask.fill(Qt::transparent);
  // Clipped to the page because the layout string may reach beyond it and scan lines are addressed
  // directly. The row factor still counts from fade.top(), so clipping does not shift the fade.
  const QRect area = fade.intersected(page.rect());
  // Makes sure that each source pixel can be read as a QRgb, whatever format the page came in.
  const QImage source = page.convertToFormat(QImage::Format_RGB32);
  const int32_t height = fade.height();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const double factor =
        std::clamp(FadeRowFactor(y - fade.top(), height, fadeHeight), 0, 255) * kSplashFadeFactor;
    const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    auto* out = reinterpret_cast<QRgb*>(mask.scanLine(y));
    for (int x = area.left(); x <= area.right(); ++x) {
      const int gray = (qRed(in[x]) + qGreen(in[x]) + qBlue(in[x])) / 3;
      const int alpha = static_cast<int>((255 - gray) * factor / 255.0);
      out[x] = qRgba(0, 0, 0, std::clamp(alpha, 0, 255));
    }
  }
  return mask;
}

QImage SplashPicture(SplashMode mode) {
  QImage image(kPictureWidth, kPictureHeight, QImage::Format_ARGB32_Premultiplied);
  // The corners outside the rounded card stay transparent and let the desktop through when the
  // window is translucent.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath card;
  card.addRoundedRect(QRectF(0.5, 0.5, kPictureWidth - 1, kPictureHeight - 1), 18, 18);
  QLinearGradient sky(0, 0, 0, kPictureHeight);
  const bool about = mode == SplashMode::kAbout;
  sky.setColorAt(0, about ? QColor(250, 246, 232) : QColor(236, 244, 252));
  sky.setColorAt(1, about ? QColor(232, 222, 196) : QColor(196, 218, 242));
  p.fillPath(card, sky);
  p.setPen(QPen(QColor(90, 110, 140), 1.5));
  p.drawPath(card);
  const QColor ink = about ? QColor(150, 100, 30) : QColor(30, 80, 160);
  PaintFigure(p, QPointF(445, 200), 95, ink);
  QFont title = QApplication::font();
  title.setPixelSize(40);
  title.setBold(true);
  p.setFont(title);
  p.setPen(ink.darker(140));
  p.drawText(QRect(30, 28, 400, 56), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("维创绘图 5"));
  QFont sub = QApplication::font();
  sub.setPixelSize(15);
  p.setFont(sub);
  p.setPen(QColor(70, 70, 80));
  p.drawText(QRect(32, 86, 400, 24), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("动态几何绘图"));
  if (!about) {
    // The learning pages' hot area, as the layout string places it.
    QRectF hot(30, 316, 178, 22);
    p.setPen(QPen(ink, 1));
    p.setBrush(QColor(255, 255, 255, 170));
    p.drawRoundedRect(hot, 6, 6);
    p.setPen(ink.darker(130));
    p.drawText(hot, Qt::AlignCenter, QStringLiteral("开始学习 ▸"));
  }
  return image;
}

// Joins two entries of the product text and parses them as one template; page 2 uses entries 4 and
// 5. The caller owns the tree and releases it with FreeTextNode. Null for a page out of range, a
// missing entry or a failed parse.
TextNode* BuildAboutPage(int32_t page) {
  if (page < 0 || page >= kAboutPageCount) return nullptr;
  const char16_t* head = ListStringText(StringList::ProductText, 2 * page);
  const char16_t* tail = ListStringText(StringList::ProductText, 2 * page + 1);
  if (head == nullptr || tail == nullptr) return nullptr;
  std::u16string text(head);
  text += tail;
  TemplateParseContext context;
  context.substitute = &SubstituteAboutKey;
  TextNode* node = nullptr;
  const int32_t result =
      ParseTextTemplate(&context, &node, text.data(), static_cast<int32_t>(text.size()));
  if (result >= kTemplateNoMemory) {
    // A failed parse may still have produced part of a tree, which nobody else would release.
    if (node != nullptr) FreeTextNode(node);
    return nullptr;
  }
  return node;
}

AboutPages::~AboutPages() {
  Free();
}

void AboutPages::Free() {
  if (node_ != nullptr) FreeTextNode(node_);
  // Reset to null so that Start, Advance and the destructor can each call this without releasing a
  // tree twice.
  node_ = nullptr;
}

bool AboutPages::Start() {
  Free();
  node_ = BuildAboutPage(0);
  // Marks the page as not yet placed: its height is known only after a layout, so Place centres it
  // on the first paint.
  position_ = kAboutPageUnplaced;
  height_ = 0;
  page_ = 0;
  return node_ != nullptr;
}

// Lays out and draws the current page; node_ must not be null, which Advance checks. position_ is
// the baseline of the text, not its top.
void AboutPages::Place(RenderContext* context, int32_t left, int32_t right, int32_t scrollTop,
                       int32_t bottom) {
  TextDrawState state;
  state.context = context;
  state.style = AboutTextStyle();
  LayoutText(&state, node_);
  height_ = node_->ascent + node_->descent;
  if (position_ == kAboutPageUnplaced) {
    // Centres the page between scrollTop and bottom, then goes down by the ascent to the baseline.
    // With 20, 220, a height of 60 and an ascent of 45 the baseline is 135, so the text covers 90
    // to 150.
    position_ = scrollTop + (bottom - height_ - scrollTop) / 2 + node_->ascent;
  }
  int32_t x = left;
  // Alignment 1 centres the page and 2 sets it against the right edge; other values leave it at
  // the left.
  switch (FirstParagraphAlignment(node_)) {
    case 1:
      x = left + (right - left - node_->width) / 2;
      break;
    case 2:
      x = right - node_->width;
      break;
    default:
      break;
  }
  DrawTextNodeAt(context, node_, state.style, x, position_, 1.0f, nullptr);
}

void AboutPages::Advance(RenderContext* context, int32_t left, int32_t right, int32_t scrollTop,
                         int32_t bottom) {
  if (node_ == nullptr) return;
  Place(context, left, right, scrollTop, bottom);
  // The lower edge of the text is position_ plus the descent, so adding the whole height means
  // that the page has passed scrollTop completely before it is replaced.
  if (position_ + height_ >= scrollTop) return;
  Free();
  page_ = (page_ + 1) % kAboutPageCount;
  node_ = BuildAboutPage(page_);
  // The next page starts just below the text area and scrolls in from there instead of being
  // centred like the first. If it could not be built, node_ is null and later calls return at
  // once.
  position_ = bottom + 1;
}

void AboutPages::ScrollOne() {
  // An unplaced page must keep its marker; counting it down would make Place take it for a real
  // position and skip the centring.
  if (position_ != kAboutPageUnplaced) --position_;
}

SplashWindow::SplashWindow(QWidget* parent, SplashMode mode, bool translucent,
                           const char16_t* textLayout, const char16_t* hotArea)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::Tool),
      mode_(mode),
      translucent_(translucent),
      picture_(SplashPicture(mode)) {
  setObjectName(QStringLiteral("SplashWindow"));
  // Closing also deletes the window, so the timer, the filter and CloseSplash need only close it.
  setAttribute(Qt::WA_DeleteOnClose);
  if (translucent_) setAttribute(Qt::WA_TranslucentBackground);
  setCursor(Qt::ArrowCursor);
  setFixedSize(picture_.size());
  // Centred on the parent's screen.
  const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
  if (screen != nullptr) move(screen->availableGeometry().center() - rect().center());
  // The static callbacks find their window through data, so it is set before either timer can
  // start.
  closeTimer_.data = this;
  scrollTimer_.data = this;
  StartTimedTask(&closeTimer_, &SplashWindow::OnCloseTimer,
                 mode_ == SplashMode::kAbout ? kSplashAboutMs : kSplashStartupMs, 0);
  pages_.Start();
  // Needs the fixed size set above, since size() is the basis of the layout when the string cannot
  // be read.
  layout_ = ComputeSplashLayout(mode_, size(), textLayout, hotArea);
  qApp->installEventFilter(this);
}

SplashWindow::~SplashWindow() {
  qApp->removeEventFilter(this);
  // Both tasks hold a pointer to this window and must not fire after it is gone.
  StopTimer(&scrollTimer_);
  StopTimer(&closeTimer_);
}

int32_t SplashWindow::OnCloseTimer(TimerTask* task, int32_t /*finishing*/) {
  auto* splash = static_cast<SplashWindow*>(task->data);
  if (splash->mode_ == SplashMode::kAbout) {
    splash->StartScrolling();
  } else {
    // Not from inside the timer pass that runs this task.
    QMetaObject::invokeMethod(splash, &QWidget::close, Qt::QueuedConnection);
  }
  return 0;
}

void SplashWindow::StartScrolling() {
  scrolling_ = true;
  StartTimedTask(&scrollTimer_, &SplashWindow::OnScrollTimer, kSplashScrollMs, kSplashScrollMs);
}

// Moves the page up by one pixel and asks for a repaint; the change to the next page happens in
// Compose, not here.
int32_t SplashWindow::OnScrollTimer(TimerTask* task, int32_t /*finishing*/) {
  auto* splash = static_cast<SplashWindow*>(task->data);
  splash->pages_.ScrollOne();
  splash->update();
  return 1;
}

// More than a drawing step: it lets the pages place themselves and turn over, so the state of
// pages_ changes with each paint.
QImage SplashWindow::Compose() {
  QImage composed(picture_.size(), QImage::Format_ARGB32_Premultiplied);
  composed.fill(Qt::transparent);
  QPainter painter(&composed);
  painter.drawImage(0, 0, picture_);
  if (pages_.Shown()) {
    QImage page(picture_.size(), QImage::Format_ARGB32_Premultiplied);
    // White is what FadeMask makes transparent, so only the text drawn on this page reaches the
    // picture.
    page.fill(Qt::white);
    {
      // Drawing is finished and both contexts are gone at the end of this block, before FadeMask
      // reads the page.
      DeviceContext dc(&page);
      RenderContext context;
      InitDrawContext(&context, &dc);
      pages_.Advance(&context, layout_.text.left(), layout_.text.right(), layout_.scrollTop,
                     layout_.text.bottom());
      FreeDrawContextSurface(&context);
      dc.Finish();
    }
    // Shares the left, top and bottom of the text area but has a right edge of its own, so the
    // visible strip can differ in width from the area the text is aligned in.
    const QRect fade(QPoint(layout_.text.left(), layout_.text.top()),
                     QPoint(layout_.fadeRight, layout_.text.bottom()));
    painter.setClipRect(fade);
    painter.drawImage(0, 0, FadeMask(page, fade, layout_.fadeHeight));
  }
  return composed;
}

void SplashWindow::paintEvent(QPaintEvent* /*event*/) {
  const QImage composed = Compose();
  QPainter painter(this);
  if (translucent_) {
    // Source mode replaces the pixels along with their alpha, so the transparent corners are
    // written as such and not blended over what was there.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
  } else {
    // No compositor: the picture over the window colour.
    painter.fillRect(rect(), palette().window());
  }
  painter.drawImage(0, 0, composed);
}

bool SplashWindow::eventFilter(QObject* watched, QEvent* event) {
  return PreTranslate(watched, event);
}

// Ends the splash at the first key or mouse press sent to any widget of the application. The
// result is true only for input to the splash itself, which is thereby swallowed; other widgets
// still receive theirs.
bool SplashWindow::PreTranslate(QObject* watched, QEvent* event) {
  // Widgets only: the window system's windows see the same input first.
  if (watched == nullptr || !watched->isWidgetType()) return false;
  const QEvent::Type type = event->type();
  const bool key = type == QEvent::KeyPress;
  const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
                     type == QEvent::NonClientAreaMouseButtonPress;
  if (!key && !press) return false;
  const bool mine = watched == this;
  // The type test also makes the cast to QMouseEvent valid. Double clicks and presses on the frame
  // close the window without counting as a click on the hot area.
  if (mine && type == QEvent::MouseButtonPress && layout_.hotValid) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();
    if (mouse->button() == Qt::LeftButton && at.x() >= layout_.hot.left() &&
        at.x() <= layout_.hot.right() && at.y() >= layout_.hot.top() &&
        at.y() <= layout_.hot.bottom()) {
      SetSplashHotAreaClicked(true);
    }
  }
  // Removed at once because the close is only queued: further input before it runs passes through
  // untouched and queues no second close.
  qApp->removeEventFilter(this);
  StopTimer(&scrollTimer_);
  StopTimer(&closeTimer_);
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
  return mine;
}

bool TranslucentWindowsAvailable() {
  bool (*available)() = ProgramModules().Hooks<TranslucentWindowsProbe>().Get().available;
  // Without a probe the answer is false, and the splash is then painted over the window colour.
  return available != nullptr && available();
}

bool SplashAllowed() {
  return SplashAllowedState().splashAllowed;
}

void SetSplashAllowed(bool allowed) {
  SplashAllowedState().splashAllowed = allowed;
}

bool ShowSplash(QWidget* parent, SplashMode mode) {
  SplashPermission& state = SplashAllowedState();
  // One splash at a time. After a close by timer or key press the pointer stays set until the
  // window is really deleted, and until then a new one is refused.
  if (!state.splashAllowed || !state.shown.isNull()) return false;
  auto* splash = new SplashWindow(parent, mode, TranslucentWindowsAvailable());
  state.shown = splash;
  splash->show();
  return true;
}

void CloseSplash() {
  QPointer<SplashWindow>& shown = SplashAllowedState().shown;
  if (shown.isNull()) return;
  SplashWindow* splash = shown.data();
  // Cleared before the close, so CurrentSplash no longer returns a window that is on its way out.
  shown.clear();
  splash->close();
  if (QWidget* main = VelDialog::MainWindow()) main->update();
}

SplashWindow* CurrentSplash() {
  return SplashAllowedState().shown.data();
}

}  // namespace vel
