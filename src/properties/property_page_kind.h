#pragma once
// The pages of an object's Properties sheet. A kind is the page's place in
// the page table, the first argument of the field-to-control map and the
// page remembered as shown last.
#include <array>
#include <cstdint>

#include "engine/base/catalogue.h"

namespace vel {

enum class PropertyPageKind : int32_t {
  Object = 0,
  Label = 1,
  Marker = 2,
  Opacity = 3,
  Plot = 4,
  Value = 5,
  Animation = 6,
  HideShow = 7,
  Move = 8,
  Scroll = 9,
  Link = 10,
  Series = 11,
  Iteration = 12,
  Parameter = 13,
  Table = 14,
  Axis = 15,
  Function = 16,
};

inline constexpr int32_t kPropertyPageKinds = 17;
static_assert(ToIndex(PropertyPageKind::Function) + 1 == kPropertyPageKinds);

// Fields of each page's data block, by kind.
inline constexpr std::array<int32_t, kPropertyPageKinds> kPageFieldCounts = {
    8, 5, 5, 2, 8, 5, 14, 3, 2, 1, 4, 7, 4, 6, 1, 1, 2};

// The order of the sheet's tabs: the Series page stands before Scroll and
// Link (a button has only one of them anyway).
inline constexpr std::array<PropertyPageKind, kPropertyPageKinds> kSheetPageOrder = {
    PropertyPageKind::Object,    PropertyPageKind::Label,     PropertyPageKind::Marker,
    PropertyPageKind::Opacity,   PropertyPageKind::Plot,      PropertyPageKind::Value,
    PropertyPageKind::Animation, PropertyPageKind::HideShow,  PropertyPageKind::Move,
    PropertyPageKind::Series,    PropertyPageKind::Scroll,    PropertyPageKind::Link,
    PropertyPageKind::Iteration, PropertyPageKind::Parameter, PropertyPageKind::Table,
    PropertyPageKind::Axis,      PropertyPageKind::Function};

// The control field `field` of a page of `kind` is bound to; 0: none.
int32_t PageFieldControlId(int32_t kind, int32_t field);

}  // namespace vel
