#pragma once
// A text style applied to an object (GObj::SetTextStyle) and an object's
// text laid out again by its text category (GObj::RelayoutText).
#include <cstdint>

#include "engine/base/text_style.h"

namespace vel {

struct GObj;
struct Sketch;
struct TextNode;

inline constexpr int32_t kTextCategoryLabel = 0;    // geometric objects' labels
inline constexpr int32_t kTextCategoryCaption = 1;  // captions
inline constexpr int32_t kTextCategoryValue = 2;    // measurements and calculations
inline constexpr int32_t kTextCategoryButton = 3;
inline constexpr int32_t kTextCategoryTable = 4;
inline constexpr int32_t kTextCategoryAxis = 5;

// The text record of a text-like object: its tree and its style.
struct ObjectTextRecord {
  TextNode** tree = nullptr;
  TextStyle* style = nullptr;
};
// Captions tell where their record is; measurements and calculations are
// known here.
using TextRecordFn = bool (*)(GObj* obj, ObjectTextRecord* out);
struct CaptionTextRecordHook {
  TextRecordFn record = nullptr;
};
bool GetObjectTextRecord(GObj* obj, ObjectTextRecord* out);

// What the labels of geometric objects and axes answer: the label's
// extent laid out again, and its position updated.
struct LabelLayoutHooks {
  void (*updateExtent)(GObj* obj) = nullptr;
  void (*updatePosition)(GObj* obj) = nullptr;
};

// The object's text category (8 for classes without text).
int32_t ObjectTextCategory(const GObj* obj);
// Merges the style into the object's (stepping its size first when the
// step is not 0), gives captions, measurements and calculations the colour
// and the text-record style that follow from it, and lays the text out.
// The object is the sketch's.
void SetObjectTextStyle(Sketch& sketch, int32_t sizeStep, GObj* obj, const TextStyle& style);
// Lays the object's text out again by its category; with `invalidate` the
// label and the object are repainted before and after. Nothing while the
// object stands as a custom tool's given.
void RelayoutObjectText(Sketch& sketch, bool invalidate, GObj* obj);

}  // namespace vel
