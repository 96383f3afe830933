#include "properties/plot_page_row.h"

#include "constructions/locus.h"
#include "constructions/transformed_picture.h"
#include "engine/base/constraint_row.h"
#include "properties/properties_run.h"

namespace vel {
namespace {

bool IsTransformedPicture(const GObj* obj) {
  return IsLocus(obj) && RowOf(*obj) == ConstraintRow::TransformPicture;
}

void InitPlotPageFields(DialogField* block) {
  block[kPlotFieldDistortion].kind = kFieldSelection;
  block[kPlotFieldDistortion].flags = 0;
}

void TransferPlotPage(PropertiesRun& run, PageTransfer mode, GObj* obj, DialogField* block) {
  DialogField& distortion = block[kPlotFieldDistortion];
  if (!IsTransformedPicture(obj)) return;
  if (mode == PageTransfer::Load) {
    distortion.value.i = TransformedPicture::GetToleranceLevel(run.RunSketch(), obj);
    distortion.flags = kFieldEnabled | kFieldShown;
  } else if (mode == PageTransfer::Store && distortion.value.i >= 0 &&
             distortion.value.i < kToleranceLevels &&
             distortion.value.i != TransformedPicture::GetToleranceLevel(run.RunSketch(), obj)) {
    TransformedPicture::ApplyToleranceLevel(run.RunSketch(), obj, distortion.value.i);
  }
}

}  // namespace

PropertyPageRow PlotPageRow() {
  return {&TransferPlotPage, &InitPlotPageFields, nullptr};
}

}  // namespace vel
