#pragma once
// The Plot page's row: how many samples a locus or plot takes, whether it
// shows as a curve or as points, the domain of a plot (in the user's
// units) with the parents it ranges between, whether arrows and end points
// show, and for a transformed picture how much distortion its cells may
// show (0 none, 1 some, 2 most, 3 all).
#include "properties/page_rows.h"

namespace vel {

struct GObj;
struct Sketch;

inline constexpr int32_t kPlotFieldSamples = 0;
inline constexpr int32_t kPlotFieldDiscrete = 1;
inline constexpr int32_t kPlotFieldFirstParent = 2;
inline constexpr int32_t kPlotFieldDomainMin = 3;
inline constexpr int32_t kPlotFieldDomainMax = 4;
inline constexpr int32_t kPlotFieldSecondParent = 5;
inline constexpr int32_t kPlotFieldArrows = 6;
inline constexpr int32_t kPlotFieldDistortion = 7;

// The most samples the page accepts.
inline constexpr int32_t kPlotPageSampleLimit = 10000;

// A plot, a parametric curve or a locus of a point: it runs over a range
// and may show as points or with arrows at its ends.
bool IsRangedPlot(const Sketch& sketch, const GObj* obj);

// The page's layout by its fields: 181 with the domain and its second
// parent, 283 with the domain alone, else 168.
int32_t PlotPageTemplate(const DialogField* block);

PropertyPageRow PlotPageRow();

}  // namespace vel
