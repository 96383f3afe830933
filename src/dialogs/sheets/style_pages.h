#pragma once
// The Properties sheet's "不透明度", "标记笔", "坐标轴" and "表格" pages.
#include "dialogs/sheets/object_properties_sheet.h"

namespace vel {

PropertyPage* MakeOpacityPage(PropertiesRun& run, int32_t kind, DialogField* block);
PropertyPage* MakeMarkerPage(PropertiesRun& run, int32_t kind, DialogField* block);
PropertyPage* MakeAxisPage(PropertiesRun& run, int32_t kind, DialogField* block);
PropertyPage* MakeTablePage(PropertiesRun& run, int32_t kind, DialogField* block);

}  // namespace vel
