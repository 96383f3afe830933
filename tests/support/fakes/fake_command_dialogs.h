/*
 * Turns a dialog call from the commands into a call of a std::function member. An override looks
 * at its member at the moment of the call, so a test may set, swap or clear an answer between two
 * commands. An empty member sends the call on to the CommandDialogs base. The object does not
 * install itself, so its answers reach no command until it is put in the service slot.
 */
#pragma once
// The commands' dialogs answered by the test: each question a test sets
// answers through its function, the others as a program without dialogs
// does. Put in place with ScopedService<CommandDialogs>.
#include <functional>
#include <string>

#include "commands/command_dialogs.h"

namespace vel::fakes {

class FakeCommandDialogs : public CommandDialogs {
 public:
  // An answer gets the override's own arguments, and its result is returned unchanged. Records and
  // states arrive as non-const pointers, so the function can fill them in before it returns.
  // Whatever it captures by reference must outlive the last command that may ask.
  std::function<int32_t(Sketch&, PlotPointRecord*)> plotPoint;
  std::function<int32_t(Sketch&, PlotValueRecord*)> plotValue;
  std::function<int32_t(Sketch&, PlotDataRecord*)> plotData;
  std::function<int32_t(Sketch&, PlotCurveRecord*)> plotCurve;
  std::function<bool(DialogKind, ColorDialogState*, int32_t)> colorByValue;
  std::function<int32_t(Sketch&, TransformDialogRecord*, TransformCommandKind)> transform;
  std::function<bool(Sketch&, std::u16string*)> transformName;
  std::function<bool(Sketch&, CustomTransformEditorState*)> transformEditor;
  std::function<int32_t(Sketch&, IterateGrid*)> iterate;
  std::function<int32_t(CalculatorRequest*)> calculator;
  std::function<bool(Sketch&, GObj*, int32_t)> locusProperties;

  int32_t PlotPoint(Sketch& s, PlotPointRecord* r) override {
    // The base is named explicitly because a plain PlotPoint(s, r) would dispatch back to this
    // override and recurse without end.
    return plotPoint ? plotPoint(s, r) : CommandDialogs::PlotPoint(s, r);
  }
  int32_t PlotValue(Sketch& s, PlotValueRecord* r) override {
    return plotValue ? plotValue(s, r) : CommandDialogs::PlotValue(s, r);
  }
  int32_t PlotData(Sketch& s, PlotDataRecord* r) override {
    return plotData ? plotData(s, r) : CommandDialogs::PlotData(s, r);
  }
  int32_t PlotCurve(Sketch& s, PlotCurveRecord* r) override {
    return plotCurve ? plotCurve(s, r) : CommandDialogs::PlotCurve(s, r);
  }
  bool ColorByValue(DialogKind kind, ColorDialogState* state, int32_t topic) override {
    // No sketch is passed here, so an answer that needs one has to capture it.
    return colorByValue ? colorByValue(kind, state, topic)
                        : CommandDialogs::ColorByValue(kind, state, topic);
  }
  int32_t Transform(Sketch& s, TransformDialogRecord* state, TransformCommandKind kind) override {
    return transform ? transform(s, state, kind) : CommandDialogs::Transform(s, state, kind);
  }
  bool TransformName(Sketch& s, std::u16string* name) override {
    return transformName ? transformName(s, name) : CommandDialogs::TransformName(s, name);
  }
  bool TransformEditor(Sketch& s, CustomTransformEditorState* state) override {
    return transformEditor ? transformEditor(s, state) : CommandDialogs::TransformEditor(s, state);
  }
  int32_t Iterate(Sketch& s, IterateGrid* grid) override {
    return iterate ? iterate(s, grid) : CommandDialogs::Iterate(s, grid);
  }
  int32_t Calculator(CalculatorRequest* request) override {
    return calculator ? calculator(request) : CommandDialogs::Calculator(request);
  }
  bool LocusProperties(Sketch& s, GObj* locus, int32_t page) override {
    return locusProperties ? locusProperties(s, locus, page)
                           : CommandDialogs::LocusProperties(s, locus, page);
  }
};

}  // namespace vel::fakes
