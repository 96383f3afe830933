/*
 * Builds the text node that labels a picture: its name alone, or whatever the installed inline
 * picture maker returns when given that name.
 */
#include "constructions/picture_label.h"

#include "constructions/picture.h"
#include "engine/services/modules.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// The level a label is raised to before its name is shown.
constexpr int32_t kNameLevel = 3;

}  // namespace

// Kind 0 counts as inline, while an unknown value falls back to the name.
int32_t NormalizePictureLabelKind(int32_t kind) {
  if (kind == 0) return kPictureLabelInline;
  if (kind == kPictureLabelName || kind == kPictureLabelInline) return kind;
  return kPictureLabelName;
}

void PictureLabelKindFlags(int32_t kind, int32_t* a, int32_t* b, int32_t* c) {
  *c = 0;
  const bool inlined = kind == kPictureLabelInline;
  *a = inlined ? 1 : 0;
  *b = inlined ? 0 : 1;
}

TextNode* BuildPictureLabelText(Sketch& sketch, GObj* picture, int32_t kind, TextStyle* style) {
  if (!IsPicture(picture)) return nullptr;
  if (style != nullptr) *style = picture->textStyle;
  // Built for both kinds, because the maker takes the name node as input and the name is also the
  // answer when no maker is installed.
  TextNode* name = TextNodeSvc().BuildNameText(sketch, picture, nullptr, kNameLevel, 0);
  const InlinePictureMaker maker = sketch.modules.Hooks<InlinePictureMakerHook>().Get().make;
  if (NormalizePictureLabelKind(kind) == kPictureLabelName || maker == nullptr) return name;
  return maker(picture, &sketch, name);
}

}  // namespace vel
