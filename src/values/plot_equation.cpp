/*
 * Builds the text "dependent = name(independent)" for a plot from the label of its first parent
 * and two variable names. The names follow the plot's form, from a string list or else the
 * built-in spellings, and give way to the axis labels where these apply. PlotFormatEquation copies
 * the same text into a caller's buffer, so both entry points share one length limit.
 */
#include "values/plot_equation.h"

#include <algorithm>

#include "constructions/coord_system.h"
#include "constructions/locus.h"
#include "engine/base/string_list.h"
#include "engine/services/command_services.h"
#include "engine/services/template_field_services.h"
#include "engine/sketch/class_table.h"
#include "values/expression_token.h"

namespace vel {
namespace {

constexpr int32_t kLabelLevelName = 3;

std::u16string ListName(int32_t item, const char16_t* builtIn) {
  char16_t buffer[64];
  const int32_t n = CommandSvc().LoadListString(StringList::FunctionWord, item, buffer, 64);
  // At most 63 characters are taken, so a larger count cannot read past the buffer.
  if (n > 0) return std::u16string(buffer, static_cast<size_t>(std::min(n, 63)));
  return builtIn;
}

std::u16string LabelOf(Sketch& sketch, GObj* obj) {
  if (obj == nullptr) return {};
  char16_t buffer[kPlotEquationMax + 1];
  const int32_t n =
      TemplateFieldSvc().GetLabelText(&sketch, obj, kLabelLevelName, buffer, kPlotEquationMax + 1);
  // A negative count becomes an empty string, and a large one stays inside the buffer.
  return std::u16string(buffer, static_cast<size_t>(std::clamp(n, 0, kPlotEquationMax)));
}

bool IsPlotRow(ConstraintRow row) {
  return row == ConstraintRow::FunctionPlot || row == ConstraintRow::ParametricPlot ||
         row == ConstraintRow::PolarParametricPlot;
}

}  // namespace

std::u16string PlotIndependentName(int32_t form) {
  if (form < 0 || form > 3) return {};
  return ListName(32 + form, kVariableNames[form]);
}

std::u16string PlotDependentName(int32_t form) {
  if (form < 0 || form > 3) return {};
  return ListName(36 + form, kDependentNames[form]);
}

std::u16string PlotEquationText(Sketch& sketch, GObj* plot) {
  if (plot == nullptr || ClassOf(plot) != ObjectClass::Locus || !IsPlotRow(RowOf(*plot))) return {};
  const int32_t form = AsLocus(plot)->form;
  std::u16string dependent = PlotDependentName(form);
  std::u16string independent = PlotIndependentName(form);
  // A function plot has its coordinate system at parent 1, the two parametric kinds at parent 2.
  GObj* system = ParentAt(sketch, plot, RowOf(*plot) == ConstraintRow::FunctionPlot ? 1 : 2);
  // The axes' labels name the variables, unless the system stands as a
  // given of a tool.
  if (IsCoordSystem(system) && system->givenIndex == -1 &&
      (form == kFormYOfX || form == kFormXOfY)) {
    const std::u16string first = LabelOf(sketch, ParentAt(sketch, system, 0));
    const std::u16string second = LabelOf(sketch, ParentAt(sketch, system, 1));
    // With one label missing the default names stay, so the two sources are not mixed.
    if (!first.empty() && !second.empty()) {
      // For axes labelled t and s, the y-of-x form reads "s = f(t)" and the x-of-y form "t =
      // f(s)".
      dependent = form == kFormXOfY ? first : second;
      independent = form == kFormXOfY ? second : first;
    }
  }
  std::u16string text =
      dependent + u" = " + LabelOf(sketch, ParentAt(sketch, plot, 0)) + u"(" + independent + u")";
  if (text.size() > static_cast<size_t>(kPlotEquationMax)) text.resize(kPlotEquationMax);
  return text;
}

int32_t PlotFormatEquation(Sketch& sketch, char16_t* out, GObj* plot) {
  const std::u16string text = PlotEquationText(sketch, plot);
  const auto n = static_cast<int32_t>(text.size());
  if (out != nullptr) {
    std::copy_n(text.data(), n, out);
    out[n] = 0;
  }
  return n;
}

}  // namespace vel
