#pragma once
// A picture inside formatted text (its label): a custom node that shows the
// picture's image at the height of the text around it, keeping the image's
// aspect ratio, and keeps the picture's name for the text's plain form.
#include <cstdint>

#include "text/text_node.h"

namespace vel {

struct GObj;
struct Sketch;

// Label kinds of pictures: 11 the name as text, 17 the picture inline.
inline constexpr int32_t kPictureLabelName = 11;
inline constexpr int32_t kPictureLabelInline = 17;
// The least height of an inline picture, in pixels (times the output scale
// while printing).
inline constexpr int32_t kInlinePictureMinHeight = 20;

// 0 becomes 17; 11 and 17 stay; anything else becomes 11.
int32_t NormalizePictureLabelKind(int32_t kind);
// (1, 0, 0) for the inline kind, (0, 1, 0) for the name.
void PictureLabelKindFlags(int32_t kind, int32_t* a, int32_t* b, int32_t* c);

// Kind 11: the name text itself; kind 17: a new inline node holding the
// picture (of the sketch) and the name. Takes the name text; null (the name
// freed) when the node cannot be made.
TextNode* BuildPictureLabel(GObj* picture, Sketch* sketch, int32_t kind, TextNode* name);

// The inline node's picture and name; null for another node.
GObj* InlinePictureObject(const TextNode* node);
const TextNode* InlinePictureName(const TextNode* node);

}  // namespace vel
