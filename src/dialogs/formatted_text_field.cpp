/*
 * Shows one text node, which the widget owns. SetText lays the node out and derives the widget's
 * size from it; paintEvent then draws it with the same style and margin, so the drawing fits the
 * size measured.
 */
#include "dialogs/formatted_text_field.h"

#include <QPaintEvent>
#include <algorithm>

#include "engine/base/text_style.h"
#include "render/device_context.h"
#include "render/render_context.h"
#include "text/text_layout.h"
#include "text/text_node.h"

namespace vel {
namespace {

constexpr int kTextMargin = 4;

TextStyle DialogTextStyle() {
  TextStyle style;
  style.font = 1;  // the font table's default face
  style.size = 13;
  style.red = style.green = style.blue = 1;  // black (channels stored plus one)
  return style;
}

}  // namespace

FormattedTextField::FormattedTextField(const TextNode* text, QWidget* parent) : QWidget(parent) {
  SetText(text != nullptr ? CloneTextNode(text) : nullptr);
}

// Takes ownership and frees the node held before, so that same node must not be passed in again.
// The constructor clones because its text stays the caller's.
void FormattedTextField::SetText(TextNode* text) {
  FreeTextNode(text_);
  text_ = text;
  int width = 0;
  int height = 0;
  if (text_ != nullptr) {
    TextDrawState state;
    state.style = DialogTextStyle();
    MarkTextDirty(text_);
    LayoutText(&state, text_);
    width = std::max(text_->width + text_->overhang, 0);
    height = std::max(text_->ascent + text_->descent, 0);
  }
  // Without a text this leaves the margins alone, 8 by 8.
  textSize_ = QSize(width + 2 * kTextMargin, height + 2 * kTextMargin);
  updateGeometry();
  update();
}

FormattedTextField::~FormattedTextField() {
  FreeTextNode(text_);
}

void FormattedTextField::paintEvent(QPaintEvent* event) {
  if (text_ == nullptr) return;
  DeviceContext dc(this);
  RenderContext context;
  InitDrawContext(&context, &dc);
  TextDrawState state;
  state.context = &context;
  state.style = DialogTextStyle();
  state.x = kTextMargin;
  state.baseline = static_cast<int16_t>(kTextMargin + text_->ascent);
  const QRect r = event->rect();
  // QRect::right is the last pixel inside, so plus one gives the edge past it: left 0 and width
  // 100 give 99, then 100.
  const ShortRect clip{static_cast<int16_t>(r.left()), static_cast<int16_t>(r.top()),
                       static_cast<int16_t>(r.right() + 1), static_cast<int16_t>(r.bottom() + 1)};
  DrawText(text_, &state, &clip);
  dc.Finish();
  FreeDrawContextSurface(&context);
}

}  // namespace vel
