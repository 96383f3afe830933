// The action catalogue against the command table: every enumerator is the
// slot whose function name it carries, and the records and their state
// programs name only actions the catalogue has.
#include <gtest/gtest.h>

#include <iterator>
#include <set>

#include "commands/command_table.h"
#include "engine/base/catalogue.h"

namespace vel {
namespace {

// Ties an enumerator to the function name its slot must report. The slot number itself is not
// stored: it is the entry's position in kCatalogue, so an entry can't be moved without failing the
// test below.
struct NamedAction {
  CommandAction action;
  const char* function;
};

// Every action in number order, with the function its slot is known by.
constexpr NamedAction kCatalogue[] = {
    {CommandAction::ConstructByRecipe, "RunConstructionRecipe"},
    {CommandAction::ConnectPoints, "ConstructStraightObjects"},
    {CommandAction::Intersect, "ConstructIntersections"},
    {CommandAction::PointOnObject, "ConstructPointOnObject"},
    {CommandAction::Transform, "RunTransformCommand"},
    {CommandAction::Mark, "MarkCommand"},
    {CommandAction::Quit, "QuitCommand"},
    {CommandAction::OpenDocument, "OpenDocumentCommand"},
    {CommandAction::OpenWebService, "OpenWebServiceCommand"},
    {CommandAction::SaveDocument, "SendFileCommand"},
    {CommandAction::Locus, "ConstructLocus"},
    {CommandAction::HideObjects, "HideSelectedObjects"},
    {CommandAction::ShowAllHidden, "ShowAllHiddenCommand"},
    {CommandAction::NewSketch, "NewSketchCommand"},
    {CommandAction::UndoRedo, "UndoRedoCommand"},
    {CommandAction::Split, "SplitCommand"},
    {CommandAction::Merge, "MergeCommand"},
    {CommandAction::MergeTextToPoint, "MergeTextToPoint"},
    {CommandAction::Animate, "AnimateCommand"},
    {CommandAction::ToggleTrace, "ToggleTraceCommand"},
    {CommandAction::ScaleSpeed, "ScaleAnimationSpeed"},
    {CommandAction::DeleteSelectionOrText, "DeleteSelectionOrText"},
    {CommandAction::NoCommand, "NoCommand"},
    {CommandAction::SelectAll, "SelectAllCommand"},
    {CommandAction::SelectRelatives, "SelectRelativesCommand"},
    {CommandAction::CreateActionButton, "ActionButtonCommand"},
    {CommandAction::DefineCoordinateSystem, "DefineCoordinateSystem"},
    {CommandAction::ToggleGrid, "ToggleGridCommand"},
    {CommandAction::ToggleSnapPoints, "ToggleSnapPoints"},
    {CommandAction::PlotPoints, "CmdPlotPoints"},
    {CommandAction::PlotPointAtValue, "CmdPlotValue"},
    {CommandAction::SetGridForm, "SetGridForm"},
    {CommandAction::EraseTraces, "EraseTraces"},
    {CommandAction::StopMotions, "StopAllMotions"},
    {CommandAction::ToggleMotionPause, "ToggleMotionPause"},
    {CommandAction::ToggleLabels, "ToggleLabelsCommand"},
    {CommandAction::OpenPreferences, "RunPreferences"},
    {CommandAction::ShowProperties, "ShowPropertiesOfSelection"},
    {CommandAction::ToggleToolbox, "ToggleToolboxCommand"},
    {CommandAction::SetLineOrPointStyle, "SetLineOrPointStyle"},
    {CommandAction::Calculate, "RunCalculatorCommand"},
    {CommandAction::MeasureEquation, "EquationCommand"},
    {CommandAction::DocumentOptions, "DocumentOptionsCommand"},
    {CommandAction::SetTextStyle, "TextStyleCommand"},
    {CommandAction::ToggleTextPalette, "ToggleTextPaletteCommand"},
    {CommandAction::StopMotionsEverywhere, "StopAllDocumentsMotion"},
    {CommandAction::CloseDocument, "CloseActiveDocumentWindow"},
    {CommandAction::ColorByValue, "ParametricColorCommand"},
    {CommandAction::ChooseOtherColor, "OtherColorCommand"},
    {CommandAction::ShowMotionController, "ShowMotionControllerCommand"},
    {CommandAction::PlotFunction, "PlotFunctionCommand"},
    {CommandAction::Derivative, "DerivativeCommand"},
    {CommandAction::ArcInterior, "ArcInteriorCommand"},
    {CommandAction::Cut, "CutCommand"},
    {CommandAction::Copy, "CopyCommand"},
    {CommandAction::Paste, "PasteCommand"},
    {CommandAction::ClearText, "ClearTextCommand"},
    {CommandAction::Print, "PrintCommand"},
    {CommandAction::PrintPreview, "PrintPreviewCommand"},
    {CommandAction::PageSetup, "PageSetupCommand"},
    {CommandAction::NewParameter, "NewParameterCommand"},
    {CommandAction::Iterate, "CmdIterate"},
    {CommandAction::AddTableData, "AddTableDataCommand"},
    {CommandAction::RemoveTableData, "RemoveTableDataCommand"},
    {CommandAction::PlotTableData, "PlotTableDataCommand"},
    {CommandAction::Label, "LabelCommand"},
    {CommandAction::CoordinateValues, "CoordinateValuesCommand"},
    {CommandAction::ValueOfPoint, "ValueOfPointCommand"},
    {CommandAction::PathIntersection, "PathIntersectionCommand"},
    {CommandAction::Arrange, "ArrangeCommand"},
    {CommandAction::StepValue, "StepValueCommand"},
    {CommandAction::StepResolution, "StepResolutionCommand"},
    {CommandAction::StepIterations, "StepIterationsCommand"},
    {CommandAction::CreateCustomTransform, "CreateCustomTransformCommand"},
    {CommandAction::EditCustomTransforms, "EditCustomTransformsCommand"},
    {CommandAction::CropPicture, "CropPictureCommand"},
    {CommandAction::SetMarkerStyle, "SetMarkerStyleCommand"},
    {CommandAction::DefineDrawingFunction, "DefineDrawingFunctionCommand"},
    {CommandAction::ToggleGridPoints, "ToggleGridPoints"},
    {CommandAction::PlotParametricCurve, "PlotParametricCurveCommand"},
};
// Stops the build when an action is added without an entry here. It sees only the count, so a
// swapped or repeated entry is left for the test below to find.
static_assert(std::size(kCatalogue) == kCommandActionCount, "one entry per action slot");

// Each entry must sit at the index its enumerator has. Together with the fixed entry count this
// means that the numbers from 0 to kCommandActionCount - 1 are each covered once, with no gap and
// no duplicate.
TEST(CommandActionCatalogue, EachEnumeratorIsTheSlotOfItsFunction) {
  for (size_t i = 0; i < std::size(kCatalogue); ++i) {
    const NamedAction& entry = kCatalogue[i];
    // If Intersect and PointOnObject changed places, index 2 would hold enumerator 3 and index 3
    // enumerator 2, and both entries would fail.
    EXPECT_EQ(ToIndex(entry.action), i) << entry.function;
    // Compares the characters, since the table's name and the literal here need not share an
    // address.
    EXPECT_STREQ(CommandActionName(entry.action), entry.function) << i;
  }
}

// The actions a state program's enabling results name (a disabled result
// leaves its action at 0, whatever the record runs). Clause: a length
// byte counted from itself, then tests and a result; the operand counts
// of each opcode are those the interpreter reads.
std::set<int32_t> ProgramActions(std::span<const uint8_t> program, int32_t record) {
  // A set, because several clauses may name the same action and the caller asks only which ones
  // occur.
  std::set<int32_t> actions;
  size_t clause = 0;
  while (clause < program.size()) {
    // The length byte counts itself: a clause at offset 0 that holds only a result has length 8,
    // one byte of length and seven of result, and the next clause begins at offset 8.
    const size_t end = clause + program[clause];
    size_t at = clause + 1;
    while (at < end) {
      const uint8_t op = program[at];
      switch (op) {
        case 0:  // result: text, kind, enable, action, argument high, low
          // Only an enabled result counts. The 0 in a disabled one would otherwise be taken for
          // action 0, which is ConstructByRecipe.
          if (program[at + 3] != 0) actions.insert(program[at + 4]);
          at += 7;
          break;
        case 1:  // counts: n, then n pairs
          // Two bytes for the opcode and n, then two for each pair: n = 3 moves on by 8.
          at += 2 + 2 * size_t{program[at + 1]};
          break;
        case 2:
          at += 4;
          break;
        case 7:
        case 10:  // two operands, then a list of the length of the second
          // The opcode and its two operands take three bytes before the list, so a second operand
          // of 4 moves on by 7.
          at += 3 + size_t{program[at + 2]};
          break;
        case 3:
        case 4:
        case 5:
        case 6:
        case 8:
        case 9:  // style slot
          at += 2;
          break;
        default:
          // The length of an unknown opcode is unknown too, so the walk can't go on; the actions
          // found so far are returned. The cast to int prints the opcode as a number and not as a
          // character.
          ADD_FAILURE() << "record " << record << ": opcode " << int{op};
          return actions;
      }
    }
    // The inner loop also stops when the operands of the last opcode reach past the clause, so
    // only equality shows that the opcodes fill it exactly.
    EXPECT_EQ(at, end) << "record " << record << ": a clause ends inside an opcode";
    // The next clause is found by the length byte and not by where the opcodes ended, so one badly
    // formed clause doesn't shift the reading of those after it.
    clause = end;
  }
  return actions;
}

// Gathers the actions from three places, the records' action lists, their static states and their
// state programs, then compares the result with the catalogue in both directions.
TEST(CommandActionCatalogue, TheTableNamesOnlyCatalogueActionsAndAllButOne) {
  std::set<int32_t> named;
  for (int32_t r = 0; r < kCommandRecordCount; ++r) {
    const CommandRecord& rec = kCommandRecords[static_cast<size_t>(r)];
    // Unused places in a record's list hold kNoAction. That is not CommandAction::NoCommand, which
    // is a real slot, number 22, and is counted.
    for (uint8_t slot : rec.actions)
      if (slot != kNoAction) named.insert(slot);
    // Records with these two handlers get their action from the record's parameter, so neither a
    // program nor this loop's other sources need show it.
    if (StateHandlerOf(rec) == StateHandler::Static ||
        StateHandlerOf(rec) == StateHandler::NeedsSketch)
      named.insert(ToIndex(StaticStateAction(rec.parameter)));
    // The record number serves only the failure messages. An empty program yields an empty set.
    const std::set<int32_t> program = ProgramActions(CommandStateProgram(r), r);
    named.insert(program.begin(), program.end());
    for (int32_t action : program) {
      // A program chooses among the actions its record lists.
      EXPECT_NE(std::find(rec.actions.begin(), rec.actions.end(), action), rec.actions.end())
          << rec.name << " runs action " << action;
    }
  }
  // A number past the end has no catalogue entry, so the loop below, which walks the catalogue,
  // would not notice it.
  for (int32_t action : named) EXPECT_LT(action, kCommandActionCount);
  // The other direction: catalogue actions that no record names. The comparison is exact, so it
  // fails both when another action falls out of use and when a record begins to name ClearText.
  std::set<int32_t> unnamed;
  for (const NamedAction& entry : kCatalogue)
    if (!named.contains(ToIndex(entry.action))) unnamed.insert(ToIndex(entry.action));
  // Clearing a text is reached through Clear's own action; its slot stays
  // for the numbering.
  EXPECT_EQ(unnamed, std::set<int32_t>{ToIndex(CommandAction::ClearText)});
}

}  // namespace
}  // namespace vel
