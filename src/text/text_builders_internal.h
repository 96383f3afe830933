#pragma once
// Helpers shared by the text builders' files.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/services/sketch_defaults.h"
#include "text/text_node.h"

namespace vel {

struct GObj;
struct Sketch;

// The label level names are built at.
inline constexpr int32_t kNameLevel = 3;

// What an object-list item builder receives as its data: the object of the
// item, the sketch it belongs to and the list's own data.
struct ObjectListItem {
  GObj* object = nullptr;
  Sketch* sketch = nullptr;
  void* data = nullptr;
};
// Item builder naming the item's object.
bool NameItemBuilder(void* data, int32_t index, TextNode* parent);

// Lengths, distances, angles, arc angles and ratios read as one name in an
// expression even when their names hold an operator, while they are named
// by their template (display mode 0).
bool MeasurementNameStandsBare(const GObj* obj);

// An iteration's shape: depth, pre-images, maps, and the index of its first
// pre-image among its parents. False when the rule's class did not answer
// (then one map and half the parents as pre-images).
struct IterationShape {
  int32_t depth = 1;
  int32_t preimages = 0;
  int32_t maps = 1;
  int32_t first = 0;
};
bool ReadIterationShape(const Sketch& sketch, const GObj* obj, IterationShape* out);
// The pre-images (group 0) or the images under map `group` (1, 2, ...).
std::vector<GObj*> IterationParents(const Sketch& sketch, const GObj* obj,
                                    const IterationShape& shape, int32_t group);

namespace builders {

TextNode* NewRun(const std::u16string& text, TextNode* parent);
TextNode* NewEmpty(TextNode* parent);
// Moves the node under the parent unless it is there already.
void Adopt(TextNode* node, TextNode* parent);
std::u16string ReadKey(const void* key, int32_t length, int32_t charset);
// Object facts read in the object's sketch.
bool ReadParamDouble(const Sketch& sketch, const GObj* obj, int32_t offset, double* out);
bool ReadParamInt(const Sketch& sketch, const GObj* obj, int32_t offset, int32_t* out);
int32_t ParamWords(const Sketch& sketch, const GObj* obj);
std::vector<GObj*> Dependents(const Sketch& sketch, const GObj* obj);
std::u16string FormatPlain(double value);
std::u16string LabelOf(Sketch& sketch, GObj* obj, int32_t level);
std::u16string GenusAndLabelOf(Sketch& sketch, GObj* obj, int32_t form);
std::u16string GenusNameOf(int32_t genus, int32_t form, int32_t variant);
TextNode* WrapInStyle(TextNode* node, const TextStyle& style);

}  // namespace builders
}  // namespace vel
