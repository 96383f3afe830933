#pragma once
// A picture inside formatted text (its label): a custom node that shows the
// picture's image at the height of the text around it, keeping the image's
// aspect ratio, and keeps the picture's name for the text's plain form.
#include <cstdint>

#include "constructions/picture_label.h"
#include "text/text_node.h"

namespace vel {

struct GObj;
struct Sketch;

// The least height of an inline picture, in pixels (times the output scale
// while printing).
inline constexpr int32_t kInlinePictureMinHeight = 20;

// kPictureLabelName: the name text itself; kPictureLabelInline: a new inline
// node holding the picture (of the sketch) and the name. Takes the name text; null (the name
// freed) when the node cannot be made.
TextNode* BuildPictureLabel(GObj* picture, Sketch* sketch, int32_t kind, TextNode* name);
// The inline node alone (the label text's maker).
TextNode* MakeInlinePicture(GObj* picture, Sketch* sketch, TextNode* name);

// The inline node's picture and name; null for another node.
GObj* InlinePictureObject(const TextNode* node);
const TextNode* InlinePictureName(const TextNode* node);

}  // namespace vel
