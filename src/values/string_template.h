#pragma once
// User-interface texts assembled from string templates whose placeholders
// "^A" to "^Z" name fields 0 to 25; "^A|b" adds a sub-index (a = 0, b = 1,
// ...) after the list separator. All other text is copied as it is. Every
// buffer size counts characters including the terminator.
#include <cstdint>

#include "engine/base/string_list.h"

namespace vel {

struct GObj;
struct Sketch;

enum TemplateFieldType : int32_t {
  kTemplateInteger = 0,        // value in decimal
  kTemplateListString = 1,     // entry `extra` (16-bit) of string list `value`
  kTemplateGenusName = 2,      // genus `value` in name form `extra`
  kTemplateGenusAndLabel = 3,  // genus name and label of `object` in `sketch`, flags `extra`
  kTemplateLabel = 4,          // label text of `object` in `sketch` at label level `extra`
  kTemplateNarrowText = 5,     // `narrow`, widened character by character
  kTemplateWideText = 6,       // `wide`
};

// One parameter record of FormatTemplate; records fill "^A", "^B", ... in order.
struct TemplateParam {
  int32_t type = kTemplateInteger;
  int32_t value = 0;
  int32_t extra = 0;
  GObj* object = nullptr;
  const char* narrow = nullptr;
  const char16_t* wide = nullptr;
  Sketch* sketch = nullptr;  // the object's
};

inline TemplateParam IntegerParam(int32_t n) {
  return {kTemplateInteger, n, 0, nullptr, nullptr, nullptr, nullptr};
}
inline TemplateParam ListStringParam(StringList list, int32_t entry) {
  return {
      kTemplateListString, static_cast<int32_t>(list), entry, nullptr, nullptr, nullptr, nullptr};
}
inline TemplateParam GenusNameParam(int32_t genus, int32_t form) {
  return {kTemplateGenusName, genus, form, nullptr, nullptr, nullptr, nullptr};
}
inline TemplateParam GenusAndLabelParam(Sketch* sketch, GObj* obj, int32_t flags) {
  return {kTemplateGenusAndLabel, 0, flags, obj, nullptr, nullptr, sketch};
}
inline TemplateParam LabelParam(Sketch* sketch, GObj* obj, int32_t level) {
  return {kTemplateLabel, 0, level, obj, nullptr, nullptr, sketch};
}
inline TemplateParam NarrowTextParam(const char* text) {
  return {kTemplateNarrowText, 0, 0, nullptr, text, nullptr, nullptr};
}
inline TemplateParam WideTextParam(const char16_t* text) {
  return {kTemplateWideText, 0, 0, nullptr, nullptr, text, nullptr};
}

// Longest field text of FormatTemplate.
inline constexpr int32_t kTemplateFieldMax = 255;

// The separator before a sub-index letter ("|" unless the catalogue says
// otherwise); the text library loads it at start-up.
char16_t TemplateListSeparator();
void SetTemplateListSeparator(char16_t separator);
// Reads StringList::ShortText entry 49; keeps the current separator when it is empty.
void LoadTemplateListSeparator();

// The text of one field (at most 255 characters); returns its length.
int32_t FormatTemplateField(const TemplateParam& param, int32_t subIndex, char16_t* out,
                            int32_t capacity);

// Fills the template into out, at most capacity - 1 characters. A field is
// written only when it fits together with the rest of the template, and is
// left out otherwise; a letter beyond the `count` records gives "<?>".
// Returns the length written.
int32_t FormatTemplate(char16_t* out, const TemplateParam* params, const char16_t* templateText,
                       int32_t count, int32_t capacity);

// Field callback of ExpandCaretTemplate: field 0..25, sub-index (0 when the
// placeholder has none), the caller's context; returns the field's length
// and, given a buffer, writes at most capacity - 1 characters and a
// terminator into it.
using CaretFieldFn = int32_t (*)(int32_t field, int32_t subIndex, void* context, int32_t capacity,
                                 char16_t* out);

// Expands `length` characters of a template (a negative length: up to its
// terminator) and returns the length of the result. Without an output
// buffer or without a limit it only counts. With a limit (the buffer's
// capacity) a chunk that would cross it ends the expansion: with `cut` it
// is written as far as it fits and the ellipsis (StringList::ShortText entry 31)
// overwrites the last characters; without `cut` the ellipsis takes its
// place when it fits.
int32_t ExpandCaretTemplate(CaretFieldFn field, void* context, const char16_t* templateText,
                            int32_t length, bool cut, int32_t limit, char16_t* out);

// Appends text (count characters, or all of it for 0) at the terminator of
// out within capacity; returns the characters appended, 0 when out holds no
// terminator within its capacity.
int32_t AppendWideText(char16_t* out, int32_t capacity, const char16_t* text, int32_t count);

}  // namespace vel
