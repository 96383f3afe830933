#pragma once
// The Properties sheet's "迭代" page (depth, final-only and random
// placement of points on paths, applied as they change) and "参数" page
// (a parameter's animation range, step, pace and keyboard step).
#include "dialogs/sheets/object_properties_sheet.h"

namespace vel {

PropertyPage* MakeIterationPage(PropertiesRun& run, int32_t kind, DialogField* block);
PropertyPage* MakeParameterPage(PropertiesRun& run, int32_t kind, DialogField* block);

}  // namespace vel
