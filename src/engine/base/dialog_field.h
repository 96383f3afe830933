#pragma once
// One bound value of a dialog: what kind of control shows it, whether the
// control is enabled and shown, the value itself and its integer limits.
// Callers copy arrays of these records from templates and edit them.
#include <cstdint>

namespace vel {

enum FieldKind : int32_t {
  kFieldRadioGroup = 0,  // value = index of the checked button, upper = last index
  kFieldCheckBox = 1,    // value = 0 or 1
  kFieldSelection = 2,   // list or combo box selection, -1 when none
  kFieldNone = 3,
  kFieldLabel = 4,          // pointer to a UTF-16 string shown in a label
  kFieldInteger = 5,        // unsigned integer in an edit, or a slider, within lower .. upper
  kFieldReal = 6,           // real number in an expression field or a plain edit
  kFieldFormattedText = 7,  // text node shown (as a copy) by a formatted-text control
  kFieldStringBuffer = 8,   // the caller's UTF-16 buffer of upper characters
  kFieldSelectionAlt = 12,
  kFieldOwnedString = 15,  // a UTF-16 string from AllocWithReserve that the exchange replaces
};
// The kinds below kFieldOwnedString not named here belong to controls that
// their page exchanges itself; kinds past kFieldOwnedString are treated as
// kFieldNone.

enum FieldFlags : int32_t {
  kFieldEnabled = 0x1,
  kFieldShown = 0x2,
  kFieldOwnerBit = 0x4,  // the owner's; the exchange never reads it
};

struct DialogField {
  int32_t kind = kFieldNone;
  int32_t flags = kFieldEnabled | kFieldShown;
  union {
    int32_t i;
    double d;
    const void* p;
    char16_t* text;  // kFieldStringBuffer and kFieldOwnedString
  } value{};
  int32_t upper = 0;  // last radio index, integer maximum, buffer capacity
  int32_t lower = 0;  // integer minimum
};
static_assert(sizeof(DialogField) == 24, "the record is shared with callers as 24 bytes");

}  // namespace vel
