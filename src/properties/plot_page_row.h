#pragma once
// The Plot page's row, so far its distortion field: how much distortion the
// cells of a transformed picture may show (0 none, 1 some, 2 most, 3 all).
// The field shows only for a transformed picture.
#include "properties/page_rows.h"

namespace vel {

inline constexpr int32_t kPlotFieldDistortion = 7;

PropertyPageRow PlotPageRow();

}  // namespace vel
