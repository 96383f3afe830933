/*
 * Supplies two kinds of custom text node and the frame painter that one of them uses. A check-box
 * node is measured from the font and keeps its state and frame kind in data words, which its draw
 * callback hands to DrawCheckFrame. Its measure callback is also the mark by which the state
 * functions recognise it. A callback node has a fixed size instead, and its data words hold a
 * function pointer and two values for DrawByCallback, so word 0 means different things in the two
 * nodes.
 */
#include "text/text_checkbox.h"

#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <algorithm>

#include "render/colors.h"
#include "render/text_fills.h"
#include "text/text_layout_internal.h"
#include "text/text_node_types.h"

namespace vel {
namespace {

// Data words of the check-box node.
constexpr int32_t kCheckedWord = 0;
constexpr int32_t kKindWord = 1;
// Data words of the callback node.
constexpr int32_t kCallbackWord = 0;
constexpr int32_t kUserWord = 1;
constexpr int32_t kExtraWord = 2;

constexpr ColorRef kFrameColour = Rgb(0x70, 0x70, 0x70);
constexpr ColorRef kMarkColour = Rgb(0x20, 0x20, 0x20);
constexpr ColorRef kFaceColour = Rgb(0xFF, 0xFF, 0xFF);
constexpr ColorRef kGreyFaceColour = Rgb(0xC0, 0xC0, 0xC0);

// Rounding the ascent up to an even number, at least 2, gives the side of the square. An ascent of
// 13 gives 14: 10 above the baseline, 4 below, and a width of 18 with the margin.
int32_t MeasureCheckbox(TextCustomNode* node, TextDrawState* state) {
  int32_t a = GetTextMetricsOf(state->context).ascent;
  a = std::max(a + (a & 1), 2);
  const int32_t above = 3 * a / 4;
  return SetTextGeometry(node, a + kCheckboxTextMargin, 0, above, above, a - above, 1);
}

void DrawCheckbox(TextCustomNode* node, TextDrawState* state) {
  // Ascent plus descent gives the side back without the margin, which therefore stays blank to the
  // right of the frame.
  const int32_t side = node->ascent + node->descent;
  const ShortRect box = ShortRect::FromEdges(state->x, state->baseline - node->ascent,
                                             state->x + side, state->baseline + node->descent);
  DrawCheckFrame(state->context, box, static_cast<int32_t>(node->data[kCheckedWord]),
                 static_cast<CheckFrame>(node->data[kKindWord]));
}

void DrawByCallback(TextCustomNode* node, TextDrawState* state) {
  auto callback = reinterpret_cast<TextNodeCallback>(node->data[kCallbackWord]);
  if (callback != nullptr) callback(node, state, node->data[kUserWord], node->data[kExtraWord]);
}

}  // namespace

TextNode* CheckboxTextNode() {
  TextNode* node = CreateTextNode(TextNodeKind::Custom, nullptr, 0);
  if (node == nullptr) return nullptr;
  SetCustomMeasureCallback(node, &MeasureCheckbox);
  SetCustomDrawCallback(node, &DrawCheckbox);
  SetCustomData(node, kCheckedWord, kCheckChecked);
  SetCustomData(node, kKindWord, ToIndex(CheckFrame::CheckBox));
  return node;
}

void SetCheckboxState(TextNode* node, int32_t checked) {
  TextCustomNode* c = AsCustom(node);
  // Comparing the measure callback keeps callback nodes out. Their word 0 is a function pointer,
  // and writing a check state over it would make the next drawing call a bad address.
  if (c == nullptr || c->measure != &MeasureCheckbox) return;
  SetCustomData(node, kCheckedWord, checked);
}

int32_t CheckboxState(const TextNode* node) {
  const TextCustomNode* c = AsCustom(const_cast<TextNode*>(node));
  if (c == nullptr || c->measure != &MeasureCheckbox) return kCheckUnchecked;
  return static_cast<int32_t>(c->data[kCheckedWord]);
}

void DrawCheckFrame(RenderContext* context, const ShortRect& rect, int32_t checked,
                    CheckFrame kind) {
  DeviceContext* dc = context != nullptr ? context->hdc : nullptr;
  QPainter* p = dc != nullptr ? dc->Prepared(false) : nullptr;
  if (p == nullptr || rect.IsEmpty()) return;
  // The half-pixel inset puts the centre of the one-pixel pen on pixel centres: a box from 0 to 14
  // is outlined from 0.5 to 13.5 and stays inside its rectangle.
  const QRectF r(rect.left + 0.5, rect.top + 0.5, rect.right - rect.left - 1.0,
                 rect.bottom - rect.top - 1.0);
  p->save();
  p->setRenderHint(QPainter::Antialiasing, true);
  p->setPen(QPen(ToQColor(kFrameColour), 1.0));
  p->setBrush(ToQColor(checked == kCheckIndeterminate ? kGreyFaceColour : kFaceColour));
  if (kind == CheckFrame::Radio) {
    p->drawEllipse(r);
  } else {
    p->drawRect(r);
  }
  if (checked == kCheckChecked) {
    const double w = r.width();
    const double h = r.height();
    if (kind == CheckFrame::Radio) {
      p->setPen(Qt::NoPen);
      p->setBrush(ToQColor(kMarkColour));
      // Taking 30% off each side leaves a dot two fifths of the circle wide, for example 5.2 in a
      // circle of 13.
      p->drawEllipse(r.adjusted(w * 0.3, h * 0.3, -w * 0.3, -h * 0.3));
    } else {
      QPen tick(ToQColor(kMarkColour), std::max(1.5, w / 7.0));
      tick.setCapStyle(Qt::RoundCap);
      tick.setJoinStyle(Qt::RoundJoin);
      p->setPen(tick);
      p->setBrush(Qt::NoBrush);
      const QPolygonF mark({QPointF(r.left() + w * 0.22, r.top() + h * 0.52),
                            QPointF(r.left() + w * 0.42, r.top() + h * 0.72),
                            QPointF(r.left() + w * 0.78, r.top() + h * 0.28)});
      p->drawPolyline(mark);
    }
  }
  p->restore();
}

TextNode* CallbackTextNode(TextNodeCallback callback, intptr_t userData, intptr_t extra,
                           int32_t size) {
  TextNode* node = CreateTextNode(TextNodeKind::Custom, nullptr, 0);
  if (node == nullptr) return nullptr;
  SetCustomDrawCallback(node, &DrawByCallback);
  // The words are stored as given and nothing is copied, so whatever the user data points at must
  // outlive the last drawing of the node.
  SetCustomData(node, kCallbackWord, reinterpret_cast<intptr_t>(callback));
  SetCustomData(node, kUserWord, userData);
  SetCustomData(node, kExtraWord, extra);
  const int32_t side = std::max(size, 0);
  SetCustomFixedSize(node, side, side, 0);
  return node;
}

}  // namespace vel
