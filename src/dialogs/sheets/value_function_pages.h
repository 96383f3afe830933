#pragma once
// The Value page ("数值": precision "精确度(&P)", which name the value shows,
// and for a parameter its value with its unit and "显示编辑框") and the
// Function page ("函数": the smoothing track bar, applied while it moves,
// and "应用符号 “y=”") of the Properties sheet.
#include "dialogs/sheets/object_properties_sheet.h"

namespace vel {

inline constexpr uint16_t kValuePagePrecisionId = 1078;
inline constexpr uint16_t kValuePageOriginalId = 1266;
inline constexpr uint16_t kValuePageNoLabelId = 1267;
inline constexpr uint16_t kValuePageCurrentId = 1268;
inline constexpr uint16_t kValuePageParameterId = 1252;
inline constexpr uint16_t kValuePageUnitId = 1289;
inline constexpr uint16_t kValuePageGroupId = 1290;
inline constexpr uint16_t kValuePageEditBoxId = 1715;
inline constexpr uint16_t kFunctionPageSmoothingId = 1561;
inline constexpr uint16_t kFunctionPageYEqualsId = 1261;

PropertyPage* MakeValuePage(PropertiesRun& run, int32_t kind, DialogField* block);
PropertyPage* MakeFunctionPage(PropertiesRun& run, int32_t kind, DialogField* block);

}  // namespace vel
