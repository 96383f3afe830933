/*
 * Puts a picture into formatted text as a custom node driven by callbacks. The maker stores three
 * data words: the picture's reference, its sketch and the name text, which the node then owns.
 * Measuring and drawing both look the image up afresh through the reference, so a changed image
 * shows without rebuilding the node. Measuring must come before drawing, which scales the image
 * into the box left on the node. The sketch is held as a plain pointer and must outlive those
 * lookups.
 */
#include "text/picture_text_node.h"

#include <cmath>

#include "constructions/picture.h"
#include "constructions/picture_store.h"
#include "engine/sketch/sketch.h"
#include "render/output_state.h"
#include "render/picture_image.h"
#include "render/text_draw_state.h"
#include "render/text_fills.h"
#include "text/text_layout.h"
#include "text/text_node_types.h"

namespace vel {
namespace {

// Data words of the node.
constexpr int32_t kPictureWord = 0;
constexpr int32_t kSketchWord = 1;
constexpr int32_t kNameWord = 2;

// With no image to show, all fields stay at zero; with one, both sizes are above zero, which the
// divisions in Measure and Draw rely on.
struct Shown {
  const PictureImage* image = nullptr;
  int32_t width = 0;
  int32_t height = 0;
};

// The image the node's picture shows now, read in the picture's sketch.
Shown ShownImage(const TextCustomNode* node) {
  Shown shown;
  auto* sketch = reinterpret_cast<Sketch*>(node->data[kSketchWord]);
  if (sketch == nullptr) return shown;
  GObj* obj = sketch->At(static_cast<ObjRef>(node->data[kPictureWord]));
  if (!IsPicture(obj)) return shown;
  const PictureEntry* entry = PictureStore::Get(AsPicture(obj)->imageId);
  if (entry == nullptr || entry->handle == nullptr || entry->width <= 0 || entry->height <= 0) {
    return shown;
  }
  shown.image = entry->handle;
  shown.width = entry->width;
  shown.height = entry->height;
  return shown;
}

int32_t Measure(TextCustomNode* node, TextDrawState* state) {
  const OutputState& output = CurrentOutputState();
  int32_t least = kInlinePictureMinHeight;
  if (output.printing != 0) {
    least = static_cast<int32_t>(kInlinePictureMinHeight * output.scale);
  }
  TextMetricsInfo metrics;
  if (state != nullptr && state->context != nullptr) metrics = GetTextMetricsOf(state->context);
  // Ascent 12, descent 4 and no internal leading give 1.5 * 16 = 24; a 200 by 100 image then
  // becomes 48 wide.
  int32_t height = static_cast<int32_t>(
      std::trunc(1.5 * (metrics.ascent + metrics.descent + metrics.internalLeading)));
  if (height < least) height = least;
  const Shown shown = ShownImage(node);
  // Without an image the node takes a square of that height, so the line keeps room for it.
  const int32_t width =
      shown.height > 0 ? static_cast<int32_t>(
                             std::trunc(static_cast<double>(height) * shown.width / shown.height))
                       : height;
  // Centres the box half the text's ascent above the baseline: with ascent 12 and height 24, 6 +
  // 12 = 18 lie above it and 6 below.
  const int32_t ascent = metrics.ascent / 2 + height / 2;
  return SetTextGeometry(node, width, 0, ascent, ascent, height - ascent, 1);
}

void Draw(TextCustomNode* node, TextDrawState* state) {
  if (state == nullptr || state->context == nullptr) return;
  const Shown shown = ShownImage(node);
  if (shown.image == nullptr) return;
  PicturePlacement at;
  at.a = static_cast<double>(node->width) / shown.width;
  at.d = static_cast<double>(node->ascent + node->descent) / shown.height;
  at.tx = state->x;
  at.ty = state->baseline - node->ascent;
  DrawPictureImage(state->context, at, state->opacity, shown.image);
}

void Free(TextCustomNode* node) {
  FreeTextNode(reinterpret_cast<TextNode*>(node->data[kNameWord]));
  // Cleared so that the node keeps no pointer to the freed name.
  node->data[kNameWord] = 0;
}

// The copy's own clone of the name; 0 refuses the copy.
int32_t Copy(TextCustomNode* copy, const TextCustomNode* original) {
  const auto* name = reinterpret_cast<const TextNode*>(original->data[kNameWord]);
  // Cleared before cloning: a refused copy must not hold the original's name, or Free on the copy
  // would release it under the original.
  copy->data[kNameWord] = 0;
  if (name == nullptr) return 1;
  TextNode* clone = CloneTextNode(name);
  if (clone == nullptr) return 0;
  copy->data[kNameWord] = reinterpret_cast<intptr_t>(clone);
  return 1;
}

TextNode* CloneName(TextCustomNode* node) {
  const auto* name = reinterpret_cast<const TextNode*>(node->data[kNameWord]);
  return name != nullptr ? CloneTextNode(name) : nullptr;
}

const TextCustomNode* AsInline(const TextNode* node) {
  const TextCustomNode* c = AsCustom(const_cast<TextNode*>(node));
  // The address of Measure identifies these nodes, so another custom node's data words are not
  // misread as a reference and pointers.
  return c != nullptr && c->measure == &Measure ? c : nullptr;
}

}  // namespace

TextNode* BuildPictureLabel(GObj* picture, Sketch* sketch, int32_t kind, TextNode* name) {
  // Here the name itself goes back to the caller, uncopied, and the picture and sketch are not
  // looked at.
  if (NormalizePictureLabelKind(kind) == kPictureLabelName) return name;
  return MakeInlinePicture(picture, sketch, name);
}

TextNode* MakeInlinePicture(GObj* picture, Sketch* sketch, TextNode* name) {
  TextNode* node = IsPicture(picture) ? CreateTextNode(TextNodeKind::Custom, nullptr, 0) : nullptr;
  if (node == nullptr) {
    FreeTextNode(name);
    return nullptr;
  }
  SetCustomMeasureCallback(node, &Measure);
  SetCustomDrawCallback(node, &Draw);
  SetCustomContentCallback(node, &CloneName);
  SetCustomLifetimeCallbacks(node, &Free, &Copy);
  SetCustomData(node, kPictureWord, static_cast<intptr_t>(picture->self));
  SetCustomData(node, kSketchWord, reinterpret_cast<intptr_t>(sketch));
  SetCustomData(node, kNameWord, reinterpret_cast<intptr_t>(name));
  return node;
}

GObj* InlinePictureObject(const TextNode* node) {
  const TextCustomNode* c = AsInline(node);
  if (c == nullptr) return nullptr;
  auto* sketch = reinterpret_cast<Sketch*>(c->data[kSketchWord]);
  return sketch != nullptr ? sketch->At(static_cast<ObjRef>(c->data[kPictureWord])) : nullptr;
}

const TextNode* InlinePictureName(const TextNode* node) {
  const TextCustomNode* c = AsInline(node);
  // The name stays the node's own; a caller that needs it longer than the node must clone it.
  return c != nullptr ? reinterpret_cast<const TextNode*>(c->data[kNameWord]) : nullptr;
}

}  // namespace vel
