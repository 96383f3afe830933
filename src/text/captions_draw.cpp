#include "text/captions_draw.h"

#include <algorithm>
#include <vector>

#include "engine/objects/caption_record.h"
#include "engine/services/modules.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch/class_table.h"
#include "render/angle_marks.h"
#include "render/object_drawing.h"
#include "render/output_state.h"
#include "render/render_context.h"
#include "render/text_box_frame.h"
#include "render/text_draw_state.h"
#include "text/caption_internal.h"
#include "text/captions.h"
#include "text/text_layout.h"
#include "text/text_node.h"
#include "text/text_node_types.h"
#include "text/text_object_style.h"
#include "values/calculation.h"
#include "values/value_object.h"

namespace vel {
namespace {

bool TextOf(GObj* obj, TextNode** tree, TextStyle* style) {
  if (HasCaptionLayout(obj)) {
    *tree = AsCaption(obj)->text.root;
    *style = AsCaption(obj)->text.style;
    return *tree != nullptr;
  }
  if (IsValueObject(obj)) {
    *tree = AsValueObject(obj)->labelNode;
    *style = AsValueObject(obj)->labelStyle;
    return *tree != nullptr;
  }
  return false;
}

int32_t EdgeClassOf(TextNode* text, bool left) {
  const TextLayoutOps& ops = TextLayoutOpsOf(text->type);
  if (ops.edgeClass == nullptr) return 0;
  int32_t ascent = 0;
  int32_t offset = 0;
  return ops.edgeClass(text, left, &ascent, &offset);
}

int32_t FitParagraph(TextNode* text, const TextStyle& style) {
  TextDrawState state;
  state.style = style;
  return FitParagraphWidth(text, &state, false);
}

bool CaptionRecord(GObj* obj, ObjectTextRecord* out) {
  if (!HasCaptionLayout(obj)) return false;
  out->tree = &AsCaption(obj)->text.root;
  out->style = &AsCaption(obj)->text.style;
  return true;
}

// A parameter's value box is its editable node where the label draws it; a
// parameter that shows no such node has none, so a press on its label
// selects it instead of stepping it. False while the label is not laid out.
bool ParameterValueBoxOfLabel(const GObj* obj, ShortRect* out) {
  if (!IsValueObject(obj)) return false;
  const TextNode* root = AsValueObject(obj)->labelNode;
  const TextNode* node = ValueObject::LabelPart(obj, kLabelPartEditable);
  if (root == nullptr || node == nullptr) {
    *out = ShortRect{};
    return true;
  }
  TextBox box;
  if (GetTextBoxInRoot(node, &box) == 0) return false;
  const int32_t left = obj->screenRect.left + TextNodeSvc().TextMargin(0);
  const int32_t top = obj->screenRect.top + TextNodeSvc().TextMargin(1) + root->ascent;
  const auto clamp = [](int32_t v) { return static_cast<int16_t>(std::clamp(v, -30000, 30000)); };
  *out = ShortRect{clamp(left + box.left), clamp(top + box.top), clamp(left + box.right),
                   clamp(top + box.bottom)};
  return true;
}

// The wrap widths of the tree's paragraphs, in tree order.
void CollectWrapWidths(TextNode* node, std::vector<TextParagraphNode*>* out) {
  for (; node != nullptr; node = node->next) {
    if (node->type == TextNodeKind::Paragraph) out->push_back(AsParagraph(node));
    CollectWrapWidths(node->firstChild, out);
  }
}

// Until the box drawing takes text objects over, they draw as plain text.
void PlainDraw(DrawContext* dc, GObj* obj) {
  RenderContext* context = AsRenderContext(dc);
  if (context == nullptr || obj == nullptr || obj->defined == 0) return;
  DrawCaption(obj, context, obj->opacity, context->paintRect);
}

// At the output's scale: the box moves by the output origin and grows by
// the scale, the text is measured with the output's fonts (the reference
// under the pointer is not framed on paper), and the screen layout comes
// back afterwards.
// Measurements and calculations draw their value text the same way.
void DrawScaled(DrawContext* dc, GObj* obj, OutputRecord*) {
  TextNode* tree = nullptr;
  TextStyle style;
  if (dc == nullptr || obj == nullptr || !TextOf(obj, &tree, &style)) return;
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls == nullptr || cls->Draw == nullptr) return;
  Caption* c = HasCaptionLayout(obj) ? AsCaption(obj) : nullptr;
  const OutputState& output = CurrentOutputState();
  const ShortRect saved = obj->screenRect;
  const int32_t block = c != nullptr ? c->selectedBlock : 0;
  auto mapX = [&output](int32_t x) { return ClampRound16((x + output.offsetX) * output.scale); };
  auto mapY = [&output](int32_t y) { return ClampRound16((y + output.offsetY) * output.scale); };
  obj->screenRect = ShortRect::FromEdges(mapX(saved.left), mapY(saved.top), mapX(saved.right),
                                         mapY(saved.bottom));
  if (c != nullptr) c->selectedBlock = 0;
  // Paragraphs wrap where they do on screen: their widths grow with the
  // scale for this drawing only (a line too long for an unscaled width
  // would widen the paragraph for good).
  std::vector<TextParagraphNode*> paragraphs;
  CollectWrapWidths(tree, &paragraphs);
  std::vector<int32_t> widths;
  widths.reserve(paragraphs.size());
  for (TextParagraphNode* p : paragraphs) {
    widths.push_back(p->wrapWidth);
    if (p->wrapWidth > 0) p->wrapWidth = std::max(1, ClampRound16(p->wrapWidth * output.scale));
  }
  MarkTextSubtreeDirty(tree);
  cls->Draw(dc, obj);
  obj->screenRect = saved;
  if (c != nullptr) c->selectedBlock = block;
  for (size_t i = 0; i < paragraphs.size(); ++i) paragraphs[i]->wrapWidth = widths[i];
  MarkTextSubtreeDirty(tree);
}

}  // namespace

void DrawCaption(GObj* obj, RenderContext* context, float opacity, const ShortRect& clip) {
  TextNode* tree = nullptr;
  TextStyle style;
  if (context == nullptr || !TextOf(obj, &tree, &style)) return;
  TextDrawState state;
  state.context = context;
  state.style = style;
  LayoutText(&state, tree);
  // The block the pointer rests on (a reference) is framed under the text.
  ShortRect block;
  if (HasCaptionLayout(obj) && AsCaption(obj)->selectedBlock > 0 && context->sketch != nullptr &&
      TextBlockRect(*context->sketch, AsCaption(obj)->selectedBlock, obj, &block)) {
    DrawTextSelectionFrame(block, context, kTextFrameSelected);
  }
  const int32_t x = obj->screenRect.left + TextNodeSvc().TextMargin(0);
  const int32_t baseline = obj->screenRect.top + TextNodeSvc().TextMargin(1) + tree->ascent;
  DrawTextNodeAt(context, tree, style, x, baseline, opacity, &clip);
}

void InstallCaptionDrawing(Modules& modules) {
  CaptionLayoutHooks hooks;
  hooks.edgeClass = &EdgeClassOf;
  hooks.fitParagraph = &FitParagraph;
  modules.Hooks<CaptionLayoutHooks>().Install(hooks);
  modules.Hooks<CaptionTextRecordHook>().Install({&CaptionRecord});
  modules.Hooks<PulseFadeSetterHook>().Install({&SetFadeLevel});
  modules.Hooks<ValueBoxSourceHook>().Install({&ParameterValueBoxOfLabel});
  GObjClass* cls = MutableClass(ObjectClass::Caption);
  if (cls->Draw == nullptr) cls->Draw = &PlainDraw;
  cls->DrawScaled = &DrawScaled;
  for (int32_t value : {ToIndex(ObjectClass::Measurement), ToIndex(ObjectClass::Calculation)}) {
    if (GObjClass* valueClass = MutableClass(value)) valueClass->DrawScaled = &DrawScaled;
  }
}

}  // namespace vel
