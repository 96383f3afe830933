#pragma once
// The actions of the command table: what a command row runs when its item
// is chosen. The number of each is the action byte of the command records
// and of their state programs, so it never changes. The engine names some
// of them too (the split and merge offers), which is why the catalogue
// lives here and not beside the table.
#include <cstdint>

namespace vel {

enum class CommandAction : uint8_t {
  ConstructByRecipe = 0,  // the recipe the state program chose (Construct, Measure)
  ConnectPoints = 1,      // segments, rays or lines joining the selected points
  Intersect = 2,
  PointOnObject = 3,
  Transform = 4,  // the argument is the kind
  Mark = 5,
  Quit = 6,
  OpenDocument = 7,
  OpenWebService = 8,
  SaveDocument = 9,  // 0 save, 1 save as, 2 save as web page
  Locus = 10,
  HideObjects = 11,
  ShowAllHidden = 12,
  NewSketch = 13,
  UndoRedo = 14,
  Split = 15,
  Merge = 16,
  MergeTextToPoint = 17,
  Animate = 18,
  ToggleTrace = 19,
  ScaleSpeed = 20,
  DeleteSelectionOrText = 21,
  NoCommand = 22,
  SelectAll = 23,
  SelectRelatives = 24,  // parents or children
  CreateActionButton = 25,
  DefineCoordinateSystem = 26,
  ToggleGrid = 27,
  ToggleSnapPoints = 28,
  PlotPoints = 29,
  PlotPointAtValue = 30,
  SetGridForm = 31,
  EraseTraces = 32,
  StopMotions = 33,
  ToggleMotionPause = 34,
  ToggleLabels = 35,
  OpenPreferences = 36,
  ShowProperties = 37,
  ToggleToolbox = 38,
  SetLineOrPointStyle = 39,
  Calculate = 40,  // the calculator; also new and edited functions
  MeasureEquation = 41,
  DocumentOptions = 42,
  SetTextStyle = 43,
  ToggleTextPalette = 44,
  StopMotionsEverywhere = 45,
  CloseDocument = 46,
  ColorByValue = 47,
  ChooseOtherColor = 48,
  ShowMotionController = 49,
  PlotFunction = 50,
  Derivative = 51,
  ArcInterior = 52,
  Cut = 53,
  Copy = 54,
  Paste = 55,
  ClearText = 56,
  Print = 57,
  PrintPreview = 58,
  PageSetup = 59,
  NewParameter = 60,
  Iterate = 61,
  AddTableData = 62,
  RemoveTableData = 63,
  PlotTableData = 64,
  Label = 65,
  CoordinateValues = 66,
  ValueOfPoint = 67,
  PathIntersection = 68,
  Arrange = 69,  // bring to front or send to back
  StepValue = 70,
  StepResolution = 71,
  StepIterations = 72,
  CreateCustomTransform = 73,
  EditCustomTransforms = 74,
  CropPicture = 75,
  SetMarkerStyle = 76,
  DefineDrawingFunction = 77,
  ToggleGridPoints = 78,
  PlotParametricCurve = 79,
};

inline constexpr int32_t kCommandActionCount = 80;

static_assert(static_cast<int32_t>(CommandAction::PlotParametricCurve) + 1 == kCommandActionCount,
              "the last action closes the catalogue");

}  // namespace vel
