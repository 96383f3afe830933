/*
 * Registers a handler row for each property page kind in the program's modules. Every call pairs a
 * kind with the row that its page's own source builds, so a page gets its behaviour here and its
 * logic elsewhere.
 */
#include "properties/install_page_rows.h"

#include "properties/button_page_rows.h"
#include "properties/function_page_row.h"
#include "properties/iteration_parameter_rows.h"
#include "properties/label_page_row.h"
#include "properties/object_page_row.h"
#include "properties/plot_page_row.h"
#include "properties/style_page_rows.h"
#include "properties/value_page_row.h"

namespace vel {

void InstallPropertyPageRows(Modules& modules) {
  using K = PropertyPageKind;
  InstallPropertyPageRow(modules, K::Object, ObjectPageRow());
  InstallPropertyPageRow(modules, K::Label, LabelPageRow());
  InstallPropertyPageRow(modules, K::Plot, PlotPageRow());
  InstallPropertyPageRow(modules, K::Value, ValuePageRow());
  InstallPropertyPageRow(modules, K::Function, FunctionPageRow());
  InstallPropertyPageRow(modules, K::Opacity, OpacityPageRow());
  InstallPropertyPageRow(modules, K::Marker, MarkerPageRow());
  InstallPropertyPageRow(modules, K::Axis, AxisPageRow());
  InstallPropertyPageRow(modules, K::Table, TablePageRow());
  InstallPropertyPageRow(modules, K::Iteration, IterationPageRow());
  InstallPropertyPageRow(modules, K::Parameter, ParameterPageRow());
  InstallPropertyPageRow(modules, K::Animation, AnimationPageRow());
  // These five kinds share one row. The row's transfer function is passed the run, the mode, the
  // object and the block but not the page kind, so the shared code has to tell the cases apart
  // from those.
  for (K kind : {K::HideShow, K::Move, K::Scroll, K::Link, K::Series}) {
    InstallPropertyPageRow(modules, kind, ButtonPageRow());
  }
}

}  // namespace vel
