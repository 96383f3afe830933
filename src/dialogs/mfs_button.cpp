/*
 * Draws a formatted text tree inside a Qt button, shrinking it step by step until it fits, and
 * lets clicks reach reference links within the text. The button owns the tree and the link list.
 * Size hints, painting and hit testing each lay the same tree out again, so its measurements
 * belong to whichever layout ran last. The step found by a paint is kept in sizeSteps_ and starts
 * the next layout, so hit testing works on the text at its painted size. The object field at the
 * end chooses which text to build for a sketch object and hands it to this button.
 */
#include "dialogs/mfs_button.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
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
#include "text/text_references.h"
#include "values/value_object.h"

namespace vel {
namespace {

constexpr int32_t kAlignLeft = 0;
constexpr int32_t kAlignRight = 2;
// The focus mark reaches this far beyond the content on each side, and
// stays this far inside the top and bottom.
constexpr int kFocusMarkSpread = 2;
constexpr int kFocusMarkInset = 3;
// Genera above this are unions, named as a whole; a value's name comes
// from the value itself.
constexpr int32_t kLastTreeGenus = 76;

// Both helpers read the figures left by the last LayoutText, so the node must be laid out first; a
// negative sum counts as zero.
int32_t ContentWidth(const TextNode* node) {
  return std::max(node->width + node->overhang, 0);
}
int32_t ContentHeight(const TextNode* node) {
  return std::max(node->ascent + node->descent, 0);
}

}  // namespace

MfsButton::MfsButton(bool framed, QWidget* parent) : QAbstractButton(parent), framed_(framed) {
  setFocusPolicy(framed ? Qt::StrongFocus : Qt::NoFocus);
}

MfsButton::~MfsButton() {
  FreeLinks();
  FreeTextNode(content_);
}

// hover_ points into the link list, so it is cleared before the list is freed.
void MfsButton::FreeLinks() {
  hover_ = nullptr;
  FreeReferenceLinks(&links_);
}

// Takes ownership of the tree and frees the one held before, so the caller must not free it or
// pass the current one again. Null leaves the button empty.
void MfsButton::SetContent(TextNode* tree) {
  FreeTextNode(content_);
  content_ = tree;
  updateGeometry();
  update();
}

void MfsButton::SetLinkedContent(LinkHandler handler, TextNode* tree, TextReferenceLink* links) {
  // The hovered link is given its normal look back while it still exists; only then are the links
  // and the old text freed.
  SetHover(nullptr);
  FreeLinks();
  FreeTextNode(content_);
  // Cleared so that SetContent below does not free the old tree a second time.
  content_ = nullptr;
  handler_ = std::move(handler);
  // Without a handler the button is disabled.
  setEnabled(static_cast<bool>(handler_));
  links_ = links;
  // Tracking makes move events arrive with no mouse button held, which the hover look depends on.
  setMouseTracking(links_ != nullptr && handler_);
  SetContent(tree);
}

void MfsButton::SetAlignment(int32_t alignment) {
  alignment_ = std::clamp(alignment, kAlignLeft, kAlignRight);
  update();
}

void MfsButton::SetBackground(const QColor& colour) {
  background_ = colour;
  update();
}

void MfsButton::SetFixedFont(int32_t face, int32_t size) {
  face_ = face;
  size_ = size;
  updateGeometry();
  update();
}

TextDrawState MfsButton::BaseState() const {
  TextDrawState state;
  // A negative face_ follows the widget's own font. Style faces count from 1, so a table index of
  // 3 gives face 4, and a result of -1 still gives face 1.
  const int32_t face = face_ >= 0 ? face_ : std::max(FindFace(font().family()) + 1, 1);
  // QFontInfo reports the pixel size really used, even when the font was set in points, where
  // QFont::pixelSize() would give -1.
  const int32_t size = size_ >= 0 ? size_ : QFontInfo(font()).pixelSize();
  state.style.font = static_cast<int16_t>(face);
  state.style.size = static_cast<int16_t>(size);
  state.style.weight = state.style.slant = state.style.underline = 1;
  state.style.decoration = state.style.width = 1;
  state.style.red = state.style.green = state.style.blue = 1;
  state.style.sizeSteps = static_cast<int16_t>(sizeSteps_);
  return state;
}

QSize MfsButton::ContentSize() const {
  if (content_ == nullptr) return QSize(2 * kMargin, 2 * kMargin);
  TextDrawState state = BaseState();
  MarkTextSubtreeDirty(content_);
  LayoutText(&state, content_);
  return QSize(ContentWidth(content_) + 2 * kMargin, ContentHeight(content_) + 2 * kMargin);
}

// Returns the text's left edge and its baseline, not its top left corner. The content must be
// non-null and already laid out.
QPoint MfsButton::ContentOrigin(const QRect& box) const {
  const int32_t w = ContentWidth(content_);
  int x = box.left();
  // Text wider than the box is not centred but starts at the left edge, so its beginning stays
  // visible. In a box 100 wide starting at 4, a text of 60 starts at 4 + 20 = 24.
  if (alignment_ == 1 && w <= box.width()) {
    x = box.left() + (box.width() - w) / 2;
  } else if (alignment_ == kAlignRight) {
    // QRect::right() is the last pixel inside, so one is added to get the edge.
    x = box.right() + 1 - w;
  }
  // With a height of 40, ascent 10 and descent 4, the top is (40 - 14) / 2 = 13 and the baseline
  // 23.
  const int y = rect().top() + (rect().height() - ContentHeight(content_)) / 2 + content_->ascent;
  return QPoint(x, y);
}

void MfsButton::paintEvent(QPaintEvent* /*event*/) {
  const QRect item = rect();
  const QRect box = item.adjusted(kMargin, kMargin, -kMargin, -kMargin);
  TextDrawState fit = BaseState();
  if (content_ != nullptr) {
    // Smaller size steps until it fits, never more than the few allowed; the
    // last one tried stays even when it still does not fit.
    for (;;) {
      MarkTextSubtreeDirty(content_);
      LayoutText(&fit, content_);
      const bool fits =
          ContentWidth(content_) <= box.width() && ContentHeight(content_) <= box.height();
      if (fits || fit.style.sizeSteps >= kMaxSizeSteps) break;
      fit.style.sizeSteps = static_cast<int16_t>(fit.style.sizeSteps + 1);
    }
    sizeSteps_ = fit.style.sizeSteps;
  }
  {
    // The inner block ends this painter before a DeviceContext is opened on the same widget, as Qt
    // allows one active painter per device.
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
        // One pixel in on each side, so the frame line stays visible.
        painter.fillRect(item.adjusted(1, 1, -1, -1), background_);
        if (content_ != nullptr && ContentWidth(content_) > 0) {
          // For an item 100 by 24 and a text 60 wide, the mark is 64 wide, starts at 18 and is 18
          // high.
          const int w = ContentWidth(content_) + 2 * kFocusMarkSpread;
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
  const QPoint origin = ContentOrigin(box);
  state.x = static_cast<int16_t>(origin.x());
  state.baseline = static_cast<int16_t>(origin.y());
  // The clip holds 16-bit edges, so sizes are capped at 32767, beyond which they would wrap to
  // negative.
  const ShortRect clip{0, 0, static_cast<int16_t>(std::min(item.width(), 0x7FFF)),
                       static_cast<int16_t>(std::min(item.height(), 0x7FFF))};
  DrawText(content_, &state, &clip);
  dc.Finish();
  FreeDrawContextSurface(&context);
}

// Gives null without content, links or handler, so callers need not check first. The point is
// passed relative to the text's left edge and baseline, so y is negative above the baseline.
TextReferenceLink* MfsButton::LinkAt(const QPoint& point) {
  if (content_ == nullptr || links_ == nullptr || !handler_) return nullptr;
  TextDrawState state = BaseState();
  MarkTextSubtreeDirty(content_);
  LayoutText(&state, content_);
  const QPoint origin = ContentOrigin(rect().adjusted(kMargin, kMargin, -kMargin, -kMargin));
  return FindReferenceAtPoint(content_, point.x() - origin.x(), point.y() - origin.y(), links_);
}

// Null ends the hover. The early return keeps mouse moves within one link from repainting each
// time.
void MfsButton::SetHover(TextReferenceLink* link) {
  if (link == hover_) return;
  if (hover_ != nullptr) SetReferenceLinkLook(hover_, 0);
  hover_ = link;
  if (hover_ != nullptr) SetReferenceLinkLook(hover_, 1);
  update();
}

void MfsButton::mousePressEvent(QMouseEvent* event) {
  if (links_ != nullptr && handler_) SetHover(LinkAt(event->position().toPoint()));
  QAbstractButton::mousePressEvent(event);
}

void MfsButton::mouseReleaseEvent(QMouseEvent* event) {
  TextReferenceLink* link = LinkAt(event->position().toPoint());
  QAbstractButton::mouseReleaseEvent(event);
  if (link == nullptr) return;
  // The highlight is dropped before the handler runs, so the handler finds the button with no link
  // marked.
  SetHover(nullptr);
  handler_(link);
}

void MfsButton::mouseMoveEvent(QMouseEvent* event) {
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

void MfsButton::focusInEvent(QFocusEvent* event) {
  QAbstractButton::focusInEvent(event);
  // A framed button's fill and mark depend on hasFocus(), so a focus change needs a repaint.
  update();
}

void MfsButton::focusOutEvent(QFocusEvent* event) {
  QAbstractButton::focusOutEvent(event);
  update();
}

// The object field.

MfsObjectField::MfsObjectField(Sketch* sketch, ObjRef* slot, int32_t mode, bool framed,
                               QWidget* parent)
    : MfsButton(framed, parent), sketch_(sketch), slot_(slot), mode_(mode) {
  // The field keeps the pointer to the caller's slot, which must outlive it, and shows nothing
  // until SetObject is called.
  SetBackground(LightRed());
  SetFixedFont(kFace, kSize);
}

TextNode* MfsObjectField::BuildNameOf(GObj* obj) {
  // A value (not a union of genera) is named by its value's own name.
  if (obj->genus <= kLastTreeGenus && GenusIsA(obj->genus, Genus::Value) != 0 &&
      IsValueObject(obj)) {
    return ValueObject::NameNode(*sketch_, obj, nullptr);
  }
  return TextNodeSvc().BuildNameText(*sketch_, obj, nullptr, 3, 0);
}

// Reads the slot afresh, so it is to be called again whenever the slot changes. A missing sketch,
// slot or object empties the field.
void MfsObjectField::SetObject() {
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

void MfsObjectField::ClearObject() {
  // Written through to the caller's slot, so the caller sees the object gone as well.
  if (slot_ != nullptr) *slot_ = kNoObject;
  SetContent(nullptr);
}

// A minimum size set on the widget is a floor for the hint: a text of 30 by 16 with a minimum of
// 80 by 20 gives 80 by 20, and an empty field keeps that size too.
QSize MfsObjectField::ContentSize() const {
  return MfsButton::ContentSize().expandedTo(minimumSize());
}

}  // namespace vel
