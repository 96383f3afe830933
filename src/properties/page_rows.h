#pragma once
// The page table of the Properties sheet: for each page kind the size of
// its data block, the routine that moves the block to and from the object
// and the one that fills a new block. A kind whose row has no transfer
// routine shows no page, so each page plugs in by installing its row.
#include <array>
#include <cstdint>

#include "engine/base/dialog_field.h"
#include "properties/property_page_kind.h"

namespace vel {

class Modules;
class PropertiesRun;
struct GObj;

enum class PageTransfer : int32_t {
  Load = 0,     // the block from the object
  Store = 1,    // the block into the object (OK)
  Release = 2,  // free what the block owns and undo live changes (Cancel)
};

// Moves one page's block; the run gives the sketch, the tool-sketch state
// and the undo-exempt object.
using PageTransferFn = void (*)(PropertiesRun& run, PageTransfer mode, GObj* obj,
                                DialogField* block);
// Fills a zeroed block from the page's field template.
using PageInitFn = void (*)(DialogField* block);
// The sheet read the page: apply what previews at once (opacity,
// smoothing, iteration depth...). Nonzero when the page must be written
// again from its block.
using PageLiveFn = int32_t (*)(PropertiesRun& run, GObj* obj, DialogField* block);

struct PropertyPageRow {
  PageTransferFn transfer = nullptr;
  PageInitFn initialise = nullptr;
  PageLiveFn live = nullptr;
  bool operator==(const PropertyPageRow&) const = default;
};

// The seam: one row per kind, each installed once.
struct PropertyPageRows {
  PropertyPageRow object, label, marker, opacity, plot, value, animation, hideShow, move, scroll,
      link, series, iteration, parameter, table, axis, function;
};
inline constexpr std::array<PropertyPageRow PropertyPageRows::*, kPropertyPageKinds> kPageRowOf = {
    &PropertyPageRows::object,    &PropertyPageRows::label,     &PropertyPageRows::marker,
    &PropertyPageRows::opacity,   &PropertyPageRows::plot,      &PropertyPageRows::value,
    &PropertyPageRows::animation, &PropertyPageRows::hideShow,  &PropertyPageRows::move,
    &PropertyPageRows::scroll,    &PropertyPageRows::link,      &PropertyPageRows::series,
    &PropertyPageRows::iteration, &PropertyPageRows::parameter, &PropertyPageRows::table,
    &PropertyPageRows::axis,      &PropertyPageRows::function};

// False when the kind already has a row (reported as a wiring mistake).
bool InstallPropertyPageRow(Modules& modules, PropertyPageKind kind, const PropertyPageRow& row);
const PropertyPageRow& PropertyPageRowOf(Modules& modules, int32_t kind);

}  // namespace vel
