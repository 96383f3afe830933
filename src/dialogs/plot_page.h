#pragma once
// The Plot page of the Properties sheet, so far for a transformed picture:
// how much distortion its cells may show ("允许失真度(&A)：" with "无",
// "一些", "多数", "全部"). Other loci have no page yet.
#include "dialogs/object_properties_sheet.h"

namespace vel {

inline constexpr uint16_t kPlotPageDistortionId = 1437;

PropertyPage* MakePlotPage(PropertiesRun& run, int32_t kind, DialogField* block);

}  // namespace vel
