#pragma once
// The part that measurements (ObjectClass::Measurement) and calculations, functions and
// parameters (ObjectClass::Calculation) share after the object header: the value, its
// display settings and the formatted label built from name templates, unit
// texts and number texts.
#include <cstdint>
#include <string>

#include "engine/base/status.h"
#include "engine/base/string_list.h"
#include "engine/base/text_style.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/gobj.h"
#include "values/expression_objects.h"
#include "values/number_display.h"

namespace vel {

struct SketchDefaults;
struct TextNode;
struct TransferContext;

// Label-part slots. The number's own nodes start at kLabelPartNumber (see
// number_display.h); the editable node of a parameter follows them.
inline constexpr int32_t kLabelPartName = 0;
inline constexpr int32_t kLabelPartUnit = 1;
inline constexpr int32_t kLabelPartValueGroup = 2;
inline constexpr int32_t kLabelPartNumber = 4;
inline constexpr int32_t kLabelPartEditable = kLabelPartNumber + kNumberSlotCount;
inline constexpr int32_t kLabelPartCount = kLabelPartEditable + 1;

enum ValueDisplayMode : int32_t {
  kDisplayDescription = 0,  // name from the template
  kDisplayValueOnly = 1,
  kDisplayCustomName = 2,
  kDisplayLabel = 3,
};
inline constexpr uint16_t kNoNameTemplate = 35;
inline constexpr int32_t kMaxPrecision = 5;

struct ValueObject : GObj {
  LabelParts* labelParts;  // owned; null until the label is built
  int32_t busy;
  int32_t refreshPending;
  TextNode* labelNode;
  TextStyle labelStyle;
  int32_t valueDefined;
  int32_t precision;
  int32_t displayMode;
  TextNode* customName;
  int32_t formatLengthUnit;
  int32_t formatAngleUnit;
  int32_t piFormAllowed;
  int32_t piFormShown;
  uint16_t templateIndex;
  double value;

  static UnitPowers GetUnits(const GObj* obj);
  // In the sketch's units and precisions; the object's parents and the
  // texts its template names are the sketch's (naming a parent may give it
  // its label there).
  static void RebuildLabel(Sketch& sketch, GObj* obj);
  static void RefreshValueText(Sketch& sketch, GObj* obj);
  static void UpdateBounds(GObj* obj);
  static void SetDisplayMode(Sketch& sketch, GObj* obj, int32_t mode);
  // The name as other texts show it, appended under the style node.
  static TextNode* NameNode(Sketch& sketch, GObj* obj, TextNode* styleNode);
  static TextNode* BuildNameNode(Sketch& sketch, GObj* obj, TextNode* styleNode);
  static void CopyComputedState(Sketch& sketch, const GObj* source, GObj* destination);
  // Where a calculation's own record begins after the value display record:
  // moves the context's source on past it; status as the transfer's.
  static Status SkipDisplayRecord(TransferContext* context);
  // Frees the label parts, the label node and the custom name.
  static void FreeTextData(GObj* obj);
  static void ClearLabelParts(GObj* obj);
  // The node of a label part, or null.
  static TextNode* LabelPart(const GObj* obj, int32_t slot);
};
static_assert(IsObjectRecord<ValueObject>());

inline ValueObject* AsValueObject(GObj* obj) {
  return static_cast<ValueObject*>(obj);
}
inline const ValueObject* AsValueObject(const GObj* obj) {
  return static_cast<const ValueObject*>(obj);
}
// ObjectClass::Measurement and ObjectClass::Calculation.
bool IsValueObject(const GObj* obj);

// The creation record of a value object.
struct ValueDisplaySettings {
  TextNode* labelNode = nullptr;
  TextStyle style;
  int32_t x = 0;
  int32_t y = 0;
  int32_t precision = 0;
  int32_t displayMode = kDisplayDescription;
  TextNode* customName = nullptr;

  // Fills the record for a measurement kind; 0 when the node cannot be made.
  // Placed and styled for the sketch (the application's defaults without
  // one).
  static int32_t Init(Sketch* sketch, int32_t kind, ValueDisplaySettings* displaySettings);
  // Frees the label node and the custom name the record still holds.
  static void Release(ValueDisplaySettings* displaySettings);
};

// The sketch's default precision for a value of these powers.
int32_t PrecisionForUnits(const Sketch& sketch, int32_t lengthPower, int32_t anglePower);

// What a value object's template is resolved against: the object, and the
// sketch its parents and the objects its texts name are read in.
struct ValueTextScope {
  Sketch* sketch = nullptr;
  GObj* object = nullptr;
};
// The placeholder resolver of value-object templates; data is a
// ValueTextScope. 0 or 1 success, 2 out of memory, 3 unknown placeholder.
int32_t MeasurementValueText(void* data, const char16_t* key, int32_t length, TextNode** out);

// Texts of StringList::ValueTemplate (name templates) and StringList::ValueWord (value vocabulary):
// the catalogue's, or the built-in copy when the catalogue has none.
std::u16string ValueListString(StringList list, int32_t item);

// The live-reference operations of value labels (the label-parts slot).
struct LabelPartEntry {
  int32_t kind;
  int32_t captionList;
  int32_t captionItem;
};
inline constexpr int32_t kValueLabelCapabilities = 39;
int32_t LabelLayout(const GObj* obj, LabelPartEntry* out, int32_t capacity);
int32_t LabelPartKind(const GObj* obj, int32_t kind);
void LabelPartFlags(const GObj* obj, int32_t kind, int32_t* a, int32_t* b, int32_t* c);
TextNode* BuildLabelPart(Sketch& sketch, GObj* obj, int32_t kind);
// The class slot: the capability word of the table above.
int32_t ValueLabelCapabilities(GObj* obj);

}  // namespace vel
