#pragma once
// The commands that create or redefine calculations, functions and
// parameters through the calculator (action Calculate, its argument's low bits the
// flags below; action NewParameter a new parameter), the check that offers radians
// when trigonometric functions are plotted, and Plot Function (action PlotFunction).
// The calculator itself is a dialog the program installs as a runner.
#include <cstdint>
#include <string>

#include "engine/base/handles.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/gobj.h"
#include "values/expression_token.h"

namespace vel {

class Modules;
struct Sketch;

// Flags of RunCalculatorCommand.
inline constexpr int32_t kCalcFunction = 1;  // else a calculation
inline constexpr int32_t kCalcEdit = 2;      // the selected object, else a new one
inline constexpr int32_t kCalcPlot = 4;      // plot the new function afterwards
inline constexpr int32_t kCalcParameter = 8;

// The object bits of the command's bit marks: candidates of the pick, and
// parameters made while the calculator is open.
inline constexpr uint32_t kCalcCandidateFlag = 0x2;
inline constexpr uint32_t kCalcMadeFlag = 0x8;

// What a click on a candidate writes: the parent list grows by the object
// when it is not in it yet, and the token refers to it.
struct CalcPickRecord {
  HeapHandle* parents = nullptr;
  uint16_t token = 0;
};

// Cursors of the pick feedback; 0 restores the status text.
inline constexpr int32_t kCalcCursorFunction = 4;
inline constexpr int32_t kCalcCursorValue = 3;
inline constexpr int32_t kCalcCursorPending = 2;

// What the calculator dialog is handed. It edits `source` (tokens and kind)
// and `notationStyle` and may grow `*parents` through the pick and the new
// parameter callback; it answers 1 for OK.
struct CalculatorRequest {
  // The command's sketch: the dialog opens on it and its callbacks get it.
  Sketch* sketch = nullptr;
  int32_t flags = 0;
  int32_t caption = 40;  // StringList::DialogText
  int32_t helpTopic = 39;
  std::u16string captionText;  // the caption's text
  ExpressionSource* source = nullptr;
  std::u16string functionName;
  HeapHandle* parents = nullptr;
  int32_t notationStyle = 1;
  bool (*pickTest)(const GObj* obj) = nullptr;
  bool (*pickAccept)(Sketch& sketch, GObj* obj, CalcPickRecord* record) = nullptr;
  int32_t (*pickFeedback)(const GObj* candidate, bool pending) = nullptr;
  // The values menu's new parameter: a reference token or 0.
  uint16_t (*newParameter)(Sketch& sketch, HeapHandle* parents) = nullptr;
  // Runs the timers while the dialog tracks the mouse; the sketch's views
  // catch up.
  void (*track)(Sketch& sketch) = nullptr;
};

// The automatic label the next object of the label class would get in the
// sketch (the text library answers; empty until it is installed).
using LabelProposer = std::u16string (*)(const Sketch& sketch, int32_t labelClass);
struct LabelProposerHook {
  LabelProposer propose = nullptr;
};

// Action Calculate: 0 failure or cancel, 1 done.
int32_t RunCalculatorCommand(Sketch& sketch, int32_t flags);

// The parent list handed to the calculator: the selected candidates in the
// reverse of their selection order, then the edited object's parents in
// reverse order, each once. Candidates (values and functions that do not
// depend on the edited object) get the candidate bit; *visible tells
// whether one of them shows. 0 when the list cannot be had.
HeapHandle BuildCalculatorParents(Sketch& sketch, ExpressionSource* source, GObj* edited,
                                  bool* visible);
// A counted heap block of the chain through nextInChain; 0 on failure.
HeapHandle ChainToHeapList(Sketch& sketch, ObjRef head);

bool CalcPickTest(const GObj* obj);
bool CalcPickAccept(Sketch& sketch, GObj* obj, CalcPickRecord* record);
int32_t CalcPickFeedback(const GObj* candidate, bool pending);

// A new parameter while the calculator is open: 0x6000 + its index in the
// grown list, or 0 when cancelled or failed.
uint16_t NewParameterFromCalculator(Sketch& sketch, HeapHandle* parents);

// Which axes of a plot of the source must count in radians; may switch the
// sketch's angle unit after asking with the message. The refusal lasts
// as long as the program's workspace (the run).
void TrigUnitCheck(Sketch& sketch, const ExpressionSource& source, bool* horizontal, bool* vertical,
                   int32_t message);

// Action PlotFunction: plots the selected functions.
void PlotSelectedFunctions(Sketch& sketch);

// Fills actions Calculate, PlotFunction and NewParameter.
void InstallCalculatorCommands(Modules& modules);

}  // namespace vel
