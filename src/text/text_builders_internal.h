#pragma once
// Helpers shared by the text builders' files.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/services/sketch_defaults.h"
#include "text/text_node.h"

namespace vel {

struct GObj;

// The label level names are built at.
inline constexpr int32_t kNameLevel = 3;

// What an object-list item builder receives as its data: the object of the
// item and the list's own data.
struct ObjectListItem {
  GObj* object = nullptr;
  void* data = nullptr;
};
// Item builder naming the item's object.
bool NameItemBuilder(void* data, int32_t index, TextNode* parent);

namespace builders {

TextNode* NewRun(const std::u16string& text, TextNode* parent);
TextNode* NewEmpty(TextNode* parent);
// Moves the node under the parent unless it is there already.
void Adopt(TextNode* node, TextNode* parent);
std::u16string ReadKey(const void* key, int32_t length, int32_t charset);
SketchDefaults CurrentDefaults();
bool ReadParamDouble(const GObj* obj, int32_t offset, double* out);
bool ReadParamInt(const GObj* obj, int32_t offset, int32_t* out);
int32_t ParamWords(const GObj* obj);
std::vector<GObj*> Dependents(const GObj* obj);
std::u16string FormatPlain(double value);
std::u16string LabelOf(GObj* obj, int32_t level);
std::u16string GenusAndLabelOf(GObj* obj, int32_t form);
std::u16string GenusNameOf(int32_t genus, int32_t form, int32_t variant);
TextNode* WrapInStyle(TextNode* node, const TextStyle& style);

}  // namespace builders
}  // namespace vel
