#pragma once
// The dialogs the commands open, which the program's dialogs module runs.
// Each is opened on the command's sketch (the calculator's request names
// it) and answers as its dialog does: 1 OK and 2 Cancel, or true for OK.
// The defaults describe a program without dialogs: a dialog that asks for
// a choice cancels, while a dialog whose record already holds a usable
// choice (the curve's domain, a new locus's Properties) lets the command
// go on with it, so the commands run (and are tested) alone.
#include <cstdint>
#include <string>

#include "engine/base/dialog_kind.h"
#include "engine/base/transform_command_kind.h"

namespace vel {

struct CalculatorRequest;
struct ColorDialogState;
struct CustomTransformEditorState;
struct GObj;
struct IterateGrid;
struct PlotCurveRecord;
struct PlotDataRecord;
struct PlotPointRecord;
struct PlotValueRecord;
struct Sketch;
struct TransformDialogRecord;

class CommandDialogs {
 public:
  virtual ~CommandDialogs() = default;

  // The Graph menu: the plot-point, plot-value and column dialogs, and the
  // parametric curve's domain.
  virtual int32_t PlotPoint(Sketch& /*sketch*/, PlotPointRecord* /*record*/) { return 2; }
  virtual int32_t PlotValue(Sketch& /*sketch*/, PlotValueRecord* /*record*/) { return 2; }
  virtual int32_t PlotData(Sketch& /*sketch*/, PlotDataRecord* /*record*/) { return 2; }
  virtual int32_t PlotCurve(Sketch& /*sketch*/, PlotCurveRecord* /*record*/) { return 1; }

  // Colour by value: the dialog of the kind (ColorByOneValue or
  // ColorByThreeValues) on the state.
  virtual bool ColorByValue(DialogKind /*kind*/, ColorDialogState* /*state*/,
                            int32_t /*helpTopic*/) {
    return false;
  }

  // The Transform menu: the modal transform dialog of the kind, the name of
  // a new custom transformation and the editor of the sketch's list.
  virtual int32_t Transform(Sketch& /*sketch*/, TransformDialogRecord* /*state*/,
                            TransformCommandKind /*kind*/) {
    return 2;
  }
  virtual bool TransformName(Sketch& /*sketch*/, std::u16string* /*name*/) { return false; }
  virtual bool TransformEditor(Sketch& /*sketch*/, CustomTransformEditorState* /*state*/) {
    return false;
  }

  // Iterate: runs over the grid until the user ends it; 1 Iterate.
  virtual int32_t Iterate(Sketch& /*sketch*/, IterateGrid* /*grid*/) { return 2; }

  // The calculator of the request.
  virtual int32_t Calculator(CalculatorRequest* /*request*/) { return 2; }

  // The Properties of a new locus at a page; true when the user accepted.
  virtual bool LocusProperties(Sketch& /*sketch*/, GObj* /*locus*/, int32_t /*page*/) {
    return true;
  }
};

}  // namespace vel
