#pragma once
// What a picture shows when a text refers to it (its label): its name, or
// the picture itself inline in the text. The inline node is made by the
// text library, which installs its maker.
#include <cstdint>

namespace vel {

struct GObj;
struct Sketch;
struct TextNode;
struct TextStyle;

// Label kinds of pictures: 11 the name as text, 17 the picture inline.
inline constexpr int32_t kPictureLabelName = 11;
inline constexpr int32_t kPictureLabelInline = 17;

// The capability word of the pictures' label table: like the default
// table of geometric objects, a reference shows one text.
inline constexpr int32_t kPictureLabelCapabilities = 1;

// 0 becomes 17; 11 and 17 stay; anything else becomes 11.
int32_t NormalizePictureLabelKind(int32_t kind);
// (1, 0, 0) for the inline kind, (0, 1, 0) for the name.
void PictureLabelKindFlags(int32_t kind, int32_t* a, int32_t* b, int32_t* c);

// Makes the inline node of the picture (of the sketch) that holds its name
// text; takes the name, and frees it when no node can be made (null).
// Installed as Modules::Hooks<InlinePictureMakerHook>().
using InlinePictureMaker = TextNode* (*)(GObj* picture, Sketch* sketch, TextNode* name);
struct InlinePictureMakerHook {
  InlinePictureMaker make = nullptr;
};

// The text that stands for the picture (of the sketch) in a label of the kind (normalised
// first): its name text, or the inline node holding the picture and its
// name. The picture's text style goes to *style when one is given. Null
// for no picture or when memory runs out; the name alone while no inline
// maker is installed.
TextNode* BuildPictureLabelText(Sketch& sketch, GObj* picture, int32_t kind, TextStyle* style);

}  // namespace vel
