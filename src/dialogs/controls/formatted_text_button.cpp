/*
 * Draws an owned tree of formatted text inside a button, wrapping, aligning and shrinking it to
 * fit, and turns mouse positions into links in the text. Sizing, painting and hit testing share
 * one route: BaseState makes the text state, LayOutContent flows the tree at a given width, and
 * ContentOrigin places the result. The flow is kept in the tree itself, so each of them flows it
 * again for its own width before reading a position. A change of content, wrapping or size also
 * queues a later check that may make the window taller. The object field builds its tree from a
 * sketch object and hands it to the same code.
 */
#include "dialogs/controls/formatted_text_button.h"

#include <QFocusEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <algorithm>

#include "engine/services/text_node_services.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "render/device_context.h"
#include "render/render_context.h"
#include "render/style_fonts.h"
#include "text/text_builders.h"
#include "text/text_layout.h"
#include "text/text_node.h"
#include "text/text_node_types.h"
#include "text/text_references.h"
#include "values/value_object.h"

namespace vel {
namespace {

// Centred, 1, lies between these two. SetAlignment clamps to the range they span, so 5 becomes 2
// and -1 becomes 0.
constexpr int32_t kAlignLeft = 0;
constexpr int32_t kAlignRight = 2;
// The focus mark reaches this far beyond the content on each side, and
// stays this far inside the top and bottom.
constexpr int kFocusMarkSpread = 2;
constexpr int kFocusMarkInset = 3;
// Genera above this are unions, named as a whole; a value's name comes
// from the value itself.
constexpr int32_t kLastTreeGenus = 76;

// Wide enough for any line: the paragraph then keeps every line whole.
constexpr int32_t kUnwrappedWidth = 0x3FFF;

int32_t ContentHeight(const TextNode* node) {
  return std::max(node->ascent + node->descent, 0);
}

// A wrapping paragraph is as wide as its wrap width; what shows is its
// widest line.
int32_t ContentWidth(TextNode* node) {
  if (TextNode* paragraph = FindParagraph(node)) {
    const TextParagraphNode* p = AsParagraph(paragraph);
    if (p != nullptr && p->wrapWidth > 0) {
      int32_t widest = 0;
      for (const TextNode* line = paragraph->firstChild; line != nullptr; line = line->next) {
        widest = std::max(widest, line->width + line->overhang);
      }
      return widest;
    }
  }
  return std::max(node->width + node->overhang, 0);
}

}  // namespace

FormattedTextButton::FormattedTextButton(bool framed, QWidget* parent)
    : QAbstractButton(parent), framed_(framed) {
  // Only the framed look paints a focus mark, so an unframed control takes no focus.
  setFocusPolicy(framed ? Qt::StrongFocus : Qt::NoFocus);
  ApplySizePolicy();
}

void FormattedTextButton::ApplySizePolicy() {
  // A button's own policy fixes its height; wrapped lines need the layout
  // to give them the height of the width they get.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  policy.setHeightForWidth(wrap_);
  setSizePolicy(policy);
}

FormattedTextButton::~FormattedTextButton() {
  FreeLinks();
  FreeTextNode(content_);
}

void FormattedTextButton::FreeLinks() {
  // hover_ points into the list freed next, so it is cleared with it.
  hover_ = nullptr;
  FreeReferenceLinks(&links_);
}

// The old tree is freed before the new one is stored, so the tree passed in must not be the one
// already held. The new paragraph is made only here, while wrapping is on and the tree has none of
// its own.
void FormattedTextButton::SetContent(TextNode* tree) {
  FreeTextNode(content_);
  content_ = tree;
  ownParagraph_ = false;
  if (content_ != nullptr && wrap_ && FindParagraph(content_) == nullptr) {
    // The lines wrap inside a paragraph of the control's; its lines are
    // placed by the control's alignment. Without memory it stays one line.
    TextNode* wrapped = content_;
    // The call may put a new root above the tree, so the pointer it leaves in `wrapped` becomes
    // content_. On 0 content_ stays as it was.
    if (SetParagraphWrap(&wrapped, 1, 0) != 0) {
      content_ = wrapped;
      ownParagraph_ = true;
      SetParagraphAlignment(FindParagraph(content_), alignment_);
    }
  }
  updateGeometry();
  update();
  ScheduleWindowGrowth();
}

void FormattedTextButton::SetWrap(bool wrap) {
  if (wrap == wrap_) return;
  wrap_ = wrap;
  ApplySizePolicy();
  updateGeometry();
  update();
  ScheduleWindowGrowth();
}

// ownParagraph_ keeps this true after wrapping is turned off: the control's paragraph still holds
// its last wrap width, and LayOutContent has to widen it again. A paragraph that came with the
// content is left alone while wrapping is off.
bool FormattedTextButton::Wrapping() const {
  return content_ != nullptr && (wrap_ || ownParagraph_) && FindParagraph(content_) != nullptr;
}

// Flows the tree in place although the method is const, and sets spanning_, which ContentOrigin
// reads. The two must therefore run as a pair, with no other layout between them. A box of zero or
// negative width, as in a control no wider than its margins, is laid out unwrapped.
QSize FormattedTextButton::LayOutContent(TextDrawState* state, int boxWidth) const {
  spanning_ = false;
  if (Wrapping()) {
    spanning_ = wrap_ && boxWidth > 0 && boxWidth < kUnwrappedWidth;
    TextNode* text = content_;
    SetParagraphWrap(&text, 1, spanning_ ? boxWidth : kUnwrappedWidth);
    // Unwrapped, the lines start at the paragraph's left; the control
    // places the whole.
    if (ownParagraph_) SetParagraphAlignment(FindParagraph(content_), spanning_ ? alignment_ : 0);
  }
  // The width or the size step may differ from the last call's, so nothing from the earlier layout
  // is kept.
  MarkTextSubtreeDirty(content_);
  LayoutText(state, content_);
  if (links_ != nullptr) {
    // Re-flowing may have rebuilt the lines the references sit in.
    const int32_t hoverId = hover_ != nullptr ? hover_->id : 0;
    // hover_ points into the old list, so its id is saved first and the link is looked up again
    // afterwards. An id of 0 stands for no hover, and if several links share the id the last one
    // wins.
    CollectReferenceLinks(content_, &links_);
    hover_ = nullptr;
    for (TextReferenceLink* l = links_; l != nullptr && hoverId != 0; l = l->next) {
      if (l->id == hoverId) hover_ = l;
    }
  }
  return QSize(ContentWidth(content_), ContentHeight(content_));
}

void FormattedTextButton::SetLinkedContent(LinkHandler handler, TextNode* tree,
                                           TextReferenceLink* links) {
  // The hover look is taken off while the old link and its tree still exist. content_ is set to
  // null after the tree is freed, because SetContent frees content_ again.
  SetHover(nullptr);
  FreeLinks();
  FreeTextNode(content_);
  content_ = nullptr;
  handler_ = std::move(handler);
  setEnabled(static_cast<bool>(handler_));
  links_ = links;
  setMouseTracking(links_ != nullptr && handler_);
  SetContent(tree);
}

// No new layout is needed here: LayOutContent gives the alignment to the control's own paragraph
// at the next painting, and ContentOrigin applies it to text that does not span the box.
void FormattedTextButton::SetAlignment(int32_t alignment) {
  alignment_ = std::clamp(alignment, kAlignLeft, kAlignRight);
  update();
}

void FormattedTextButton::SetBackground(const QColor& colour) {
  background_ = colour;
  update();
}

void FormattedTextButton::SetFixedFont(int32_t face, int32_t size) {
  face_ = face;
  size_ = size;
  updateGeometry();
  update();
}

TextDrawState FormattedTextButton::BaseState() const {
  TextDrawState state;
  // A family that FindFace answers with -1 gives 0 after the addition, which is raised to face 1.
  const int32_t face = face_ >= 0 ? face_ : std::max(FindFace(font().family()) + 1, 1);
  const int32_t size = size_ >= 0 ? size_ : QFontInfo(font()).pixelSize();
  state.style.font = static_cast<int16_t>(face);
  state.style.size = static_cast<int16_t>(size);
  state.style.weight = state.style.slant = state.style.underline = 1;
  state.style.decoration = state.style.width = 1;
  state.style.red = state.style.green = state.style.blue = 1;
  // The step the last painting settled on goes into the state, so measuring and link hits use the
  // size that is on the screen.
  state.style.sizeSteps = static_cast<int16_t>(sizeSteps_);
  return state;
}

QSize FormattedTextButton::ContentSize() const {
  if (content_ == nullptr) return QSize(2 * kMargin, 2 * kMargin);
  TextDrawState state = BaseState();
  // A control 300 wide wraps its text at 292, and the margins are added back to the result.
  return LayOutContent(&state, width() - 2 * kMargin) + QSize(2 * kMargin, 2 * kMargin);
}

QSize FormattedTextButton::NaturalSize() const {
  if (content_ == nullptr) return QSize(2 * kMargin, 2 * kMargin);
  TextDrawState state = BaseState();
  return LayOutContent(&state, kUnwrappedWidth) + QSize(2 * kMargin, 2 * kMargin);
}

// Text with a natural width of 300 asks for just that. Text 900 wide asks for 400 and for the
// height its lines take when wrapped at 392.
QSize FormattedTextButton::sizeHint() const {
  const QSize natural = NaturalSize();
  if (!wrap_ || natural.width() <= kPreferredWrapWidth) return natural;
  return QSize(kPreferredWrapWidth, heightForWidth(kPreferredWrapWidth));
}

QSize FormattedTextButton::minimumSizeHint() const {
  // A wrapping content narrows with its window and asks for height instead.
  if (!wrap_) return NaturalSize();
  const QSize preferred = sizeHint();
  // The width may go down to 200, or less for shorter text. The height is that of the unwrapped
  // text, since heightForWidth tells the layout how much more a narrow width needs.
  return QSize(std::min(preferred.width(), kPreferredWrapWidth / 2), NaturalSize().height());
}

bool FormattedTextButton::hasHeightForWidth() const {
  return wrap_ && content_ != nullptr;
}

int FormattedTextButton::heightForWidth(int width) const {
  if (content_ == nullptr) return 2 * kMargin;
  TextDrawState state = BaseState();
  return LayOutContent(&state, width - 2 * kMargin).height() + 2 * kMargin;
}

// Several changes in one turn of the event loop lead to a single check. The timer is bound to this
// control, so the call is dropped if the control is destroyed first.
void FormattedTextButton::ScheduleWindowGrowth() {
  if (!wrap_ || growthPending_) return;
  growthPending_ = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before growing, because the resize can reach resizeEvent, which must be able to
    // queue another check.
    growthPending_ = false;
    GrowWindow();
  });
}

void FormattedTextButton::GrowWindow() {
  QWidget* win = window();
  // A control that is its own window, or one whose window has no layout, has nothing to make room
  // in.
  if (win == this || win->layout() == nullptr || !hasHeightForWidth()) return;
  // Lines that no longer fit the control's height make the window taller,
  // keeping its width; it never shrinks here.
  const int need = heightForWidth(width()) - height();
  if (need <= 0) return;
  // The layout has to drop its cached sizes before it is asked for a total height. With a control
  // 40 high that needs 64, `need` is 24, so a window 300 high becomes at least 324 even if the
  // layout asks for less.
  updateGeometry();
  win->layout()->activate();
  const int total =
      std::max(win->layout()->totalHeightForWidth(win->width()), win->height() + need);
  win->resize(win->width(), total);
}

void FormattedTextButton::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  ScheduleWindowGrowth();
}

// Answers the left end of the baseline, not the top left corner. It reads spanning_ and the sizes
// in content_, so it holds only for the layout that gave the extent.
QPoint FormattedTextButton::ContentOrigin(const QRect& box, const QSize& extent) const {
  const int32_t w = extent.width();
  int x = box.left();
  if (spanning_) {
    // The paragraph spans the box and aligns its own lines; only a line
    // too long to break makes it wider.
    if (alignment_ == kAlignRight) x = std::min(box.left(), box.right() + 1 - content_->width);
  } else if (alignment_ == 1 && w <= box.width()) {
    // In a box 292 wide that starts at 4, text 100 wide starts at 100. Text wider than the box
    // skips this branch and starts at the box's left.
    x = box.left() + (box.width() - w) / 2;
  } else if (alignment_ == kAlignRight) {
    x = box.right() + 1 - w;
  }
  // The height is centred in the whole control, not in the box. With a control 40 high, text 20
  // high and an ascent of 15, the baseline lies at 25.
  const int y = rect().top() + (rect().height() - extent.height()) / 2 + content_->ascent;
  return QPoint(x, y);
}

void FormattedTextButton::paintEvent(QPaintEvent* /*event*/) {
  const QRect item = rect();
  const QRect box = item.adjusted(kMargin, kMargin, -kMargin, -kMargin);
  TextDrawState fit = BaseState();
  QSize extent;
  if (content_ != nullptr) {
    // Smaller size steps until it fits, never more than the few allowed; the
    // last one tried stays even when it still does not fit.
    for (;;) {
      // Starting from step 0 this lays the text out at most four times, for steps 0 to 3. The tree
      // keeps the last layout, which is the one drawn below.
      extent = LayOutContent(&fit, box.width());
      const bool fits = extent.width() <= box.width() && extent.height() <= box.height();
      if (fits || fit.style.sizeSteps >= kMaxSizeSteps) break;
      fit.style.sizeSteps = static_cast<int16_t>(fit.style.sizeSteps + 1);
    }
    sizeSteps_ = fit.style.sizeSteps;
  }
  {
    // This painter must end before the text is drawn, since a widget takes only one active painter
    // at a time and the text goes through a device context of its own.
    QPainter painter(this);
    if (framed_) {
      QStyleOptionFrame frame;
      frame.initFrom(this);
      frame.rect = item;
      frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
      frame.midLineWidth = 0;
      frame.state |= QStyle::State_Sunken;
      painter.fillRect(item, Qt::white);
      style()->drawPrimitive(QStyle::PE_FrameLineEdit, &frame, &painter, this);
      if (hasFocus()) {
        // The ground colour covers the white inside the frame's outermost pixel, and the mark goes
        // on top of it, so the order of the fills matters.
        painter.fillRect(item.adjusted(1, 1, -1, -1), background_);
        if (content_ != nullptr && extent.width() > 0) {
          const int w = extent.width() + 2 * kFocusMarkSpread;
          // Text 100 wide in a control 200 by 40 gets a mark 104 wide from x 48, and 34 high from
          // y 3.
          const QRect mark((item.width() - w) / 2, item.top() + kFocusMarkInset, w,
                           item.height() - 2 * kFocusMarkInset);
          painter.fillRect(mark, palette().color(QPalette::Highlight));
        }
      }
    } else {
      painter.fillRect(item, background_);
    }
  }
  if (content_ == nullptr) return;
  DeviceContext dc(this);
  RenderContext context;
  InitDrawContext(&context, &dc);
  TextDrawState state = fit;
  state.context = &context;
  const QPoint origin = ContentOrigin(box, extent);
  state.x = static_cast<int16_t>(origin.x());
  state.baseline = static_cast<int16_t>(origin.y());
  // The clip's fields are 16 bits wide, so larger sizes are held at 32767 instead of turning
  // negative.
  const ShortRect clip{0, 0, static_cast<int16_t>(std::min(item.width(), 0x7FFF)),
                       static_cast<int16_t>(std::min(item.height(), 0x7FFF))};
  DrawText(content_, &state, &clip);
  dc.Finish();
  FreeDrawContextSurface(&context);
}

// Lays the text out for the painted box again, because a size query may have flowed the tree at
// another width since the painting. That layout collects the links anew, so use the answer before
// the next layout.
TextReferenceLink* FormattedTextButton::LinkAt(const QPoint& point) {
  if (content_ == nullptr || links_ == nullptr || !handler_) return nullptr;
  TextDrawState state = BaseState();
  const QRect box = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
  const QSize extent = LayOutContent(&state, box.width());
  const QPoint origin = ContentOrigin(box, extent);
  return FindReferenceAtPoint(content_, point.x() - origin.x(), point.y() - origin.y(), links_);
}

// Passing null takes the hover look off. The same link again returns early, which spares a repaint
// on each mouse move within it.
void FormattedTextButton::SetHover(TextReferenceLink* link) {
  if (link == hover_) return;
  if (hover_ != nullptr) SetReferenceLinkLook(hover_, 0);
  hover_ = link;
  if (hover_ != nullptr) SetReferenceLinkLook(hover_, 1);
  update();
}

void FormattedTextButton::mousePressEvent(QMouseEvent* event) {
  if (links_ != nullptr && handler_) SetHover(LinkAt(event->position().toPoint()));
  QAbstractButton::mousePressEvent(event);
}

// The link is looked up where the button is released. LinkAt answers null without a handler, so an
// ordinary click ends at the null check.
void FormattedTextButton::mouseReleaseEvent(QMouseEvent* event) {
  TextReferenceLink* link = LinkAt(event->position().toPoint());
  QAbstractButton::mouseReleaseEvent(event);
  if (link == nullptr) return;
  SetHover(nullptr);
  handler_(link);
}

void FormattedTextButton::mouseMoveEvent(QMouseEvent* event) {
  // Mouse tracking is on only with links and a handler, so otherwise moves arrive only while a
  // button is held.
  TextReferenceLink* link = LinkAt(event->position().toPoint());
  // Without links the cursor stays the default one.
  if (links_ != nullptr && handler_) {
    SetHover(link);
    if (link != nullptr) {
      setCursor(Qt::PointingHandCursor);
    } else {
      unsetCursor();
    }
  }
  QAbstractButton::mouseMoveEvent(event);
}

void FormattedTextButton::focusInEvent(QFocusEvent* event) {
  QAbstractButton::focusInEvent(event);
  // A framed control paints its ground and mark by hasFocus(), so both focus events ask for a
  // repaint.
  update();
}

void FormattedTextButton::focusOutEvent(QFocusEvent* event) {
  QAbstractButton::focusOutEvent(event);
  update();
}

// The object field.

ChosenObjectField::ChosenObjectField(Sketch* sketch, ObjRef* slot, int32_t mode, bool framed,
                                     QWidget* parent)
    : FormattedTextButton(framed, parent), sketch_(sketch), slot_(slot), mode_(mode) {
  // The fixed face and size make BaseState ignore the widget's font. Nothing is shown until
  // SetObject is called.
  SetBackground(LightRed());
  SetFixedFont(kFace, kSize);
}

TextNode* ChosenObjectField::BuildNameOf(GObj* obj) {
  // A value (not a union of genera) is named by its value's own name.
  if (obj->genus <= kLastTreeGenus && GenusIsA(obj->genus, Genus::Value) != 0 &&
      IsValueObject(obj)) {
    return ValueObject::NameNode(*sketch_, obj, nullptr);
  }
  return TextNodeSvc().BuildNameText(*sketch_, obj, nullptr, 3, 0);
}

// Reads the slot afresh on each call, so the owner calls this again after changing it. The
// sentence mode passes an empty handler, which also disables the control. Modes other than label
// and sentence show the name.
void ChosenObjectField::SetObject() {
  GObj* obj = sketch_ != nullptr && slot_ != nullptr ? sketch_->At(*slot_) : nullptr;
  if (obj == nullptr) {
    SetContent(nullptr);
    return;
  }
  switch (mode_) {
    case kObjectFieldLabel:
      SetContent(MakeObjectLabelText(sketch_, obj));
      break;
    case kObjectFieldSentence: {
      TextReferenceLink* links = nullptr;
      TextNode* sentence = BuildObjectInfoText(*sketch_, obj, &links, false, false);
      // No handler: the sentence's links are not followed here.
      FreeReferenceLinks(&links);
      SetLinkedContent(nullptr, sentence, nullptr);
      break;
    }
    default:
      SetContent(BuildNameOf(obj));
      break;
  }
}

void ChosenObjectField::ClearObject() {
  // This writes to the caller's own variable, so the dialog's choice is gone as well as the text.
  if (slot_ != nullptr) *slot_ = kNoObject;
  SetContent(nullptr);
}

QSize ChosenObjectField::ContentSize() const {
  return FormattedTextButton::ContentSize().expandedTo(minimumSize());
}

}  // namespace vel
