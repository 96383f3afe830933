#pragma once
// The Plot page of the Properties sheet ("绘图"): the number of samples, the
// domain of a plot in the user's units, "连续的"/"离散的" with
// "显示箭头和端点", and for a transformed picture how much distortion its
// cells may show ("允许失真度(&A)：" with "无", "一些", "多数", "全部").
#include "dialogs/sheets/object_properties_sheet.h"

namespace vel {

inline constexpr uint16_t kPlotPageSamplesId = 1075;
inline constexpr uint16_t kPlotPageContinuousId = 1073;
inline constexpr uint16_t kPlotPageDiscreteId = 1074;
inline constexpr uint16_t kPlotPageDomainMinId = 1126;
inline constexpr uint16_t kPlotPageDomainMaxId = 1127;
inline constexpr uint16_t kPlotPageArrowsId = 1159;
inline constexpr uint16_t kPlotPageDistortionId = 1437;
inline constexpr uint16_t kPlotPageShowAsId = 1144;
inline constexpr uint16_t kPlotPageDomainGroupId = 1284;
// The variable between the two ends, as formatted text.
inline constexpr uint16_t kPlotPageDomainVariableId = 1285;

PropertyPage* MakePlotPage(PropertiesRun& run, int32_t kind, DialogField* block);

}  // namespace vel
