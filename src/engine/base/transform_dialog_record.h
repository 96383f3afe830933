#pragma once
// The transform dialog's state, one per sketch: 14 field records in the
// dialogs' field-record layout, so that the state keeps its values between
// uses of the Translate, Rotate and Dilate dialogs.
#include <array>
#include <cstdint>
#include <cstring>

#include "engine/base/dialog_field.h"

namespace vel {

// {i32 kind, i32 flags, value, i32 upper limit, i32 lower limit}; the value
// is an i32 for choices and options and a double for amounts.
struct FieldRecord {
  int32_t kind = 0;
  int32_t flags = 0;
  union {
    int32_t i;
    double d;
  } value{};
  int32_t upper = 0;
  int32_t lower = 0;
};
static_assert(sizeof(FieldRecord) == 24);
static_assert(sizeof(DialogField) == sizeof(FieldRecord));

// A kept record into the dialogs' field record and back; the value goes as
// its bytes, whichever member it holds.
inline void CopyFieldRecord(DialogField* to, const FieldRecord& from) {
  to->kind = from.kind;
  to->flags = from.flags;
  std::memcpy(&to->value, &from.value, sizeof from.value);
  to->upper = from.upper;
  to->lower = from.lower;
}
inline void CopyFieldRecord(FieldRecord* to, const DialogField& from) {
  to->kind = from.kind;
  to->flags = from.flags;
  std::memcpy(&to->value, &from.value, sizeof to->value);
  to->upper = from.upper;
  to->lower = from.lower;
}

inline constexpr int32_t kTransformDialogFieldCount = 14;

enum TransformDialogField : int32_t {
  kTdKind = 0,              // 0 translate, 1 rotate, 2 dilate
  kTdTranslateMode = 1,     // 0 polar, 1 rectangular, 2 by marked vector
  kTdPolarAngleSource = 2,  // 1 marked, otherwise fixed
  kTdPolarAngle = 3,
  kTdDistanceSource = 4,  // distance (polar) or horizontal amount
  kTdVerticalSource = 5,
  kTdDistance = 6,
  kTdVertical = 7,
  kTdRotationSource = 8,
  kTdRotationAngle = 9,
  kTdRatioSource = 10,
  kTdNumerator = 11,
  kTdDenominator = 12,
  kTdPreviewActive = 13,
};

// All zero until first used (flags 0 mark a record never reset).
struct TransformDialogRecord {
  std::array<FieldRecord, kTransformDialogFieldCount> fields{};
};
static_assert(sizeof(TransformDialogRecord) == 336);

}  // namespace vel
