#pragma once
// The plain-text equation of a plot, as its label and the Graph commands
// show it: "y = f(x)", with the axes' labels as the variables when the
// plot's coordinate system has labelled axes.
#include <cstdint>
#include <string>

#include "engine/sketch/gobj.h"

namespace vel {

inline constexpr int32_t kPlotEquationMax = 256;

// The variable names of plot form 0 to 3 (StringList::FunctionWord, or the built-in
// spellings): the independent "x", "y", "θ", "r" and the dependent "y",
// "x", "r", "θ".
std::u16string PlotIndependentName(int32_t form);
std::u16string PlotDependentName(int32_t form);

// Writes at most 256 characters and a terminator into out (room for 257)
// and answers the length; 0 for an object that is not a plot.
// The labels are the plot's sketch's.
int32_t PlotFormatEquation(Sketch& sketch, char16_t* out, GObj* plot);
std::u16string PlotEquationText(Sketch& sketch, GObj* plot);

}  // namespace vel
