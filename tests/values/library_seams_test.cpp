// The constructions and values libraries answer their seams in the modules
// they are installed into, and only there.
#include <gtest/gtest.h>

#include "constructions/class_access.h"
#include "constructions/install.h"
#include "constructions/mark_slot_ops.h"
#include "constructions/number_writer.h"
#include "constructions/picture_pixels.h"
#include "engine/services/modules.h"
#include "value_test_support.h"
#include "values/expression_objects.h"
#include "values/install.h"
#include "values/iteration.h"

namespace vel::testing {
namespace {

// The fixture puts back the engine's tables and hooks the installs change.
using LibrarySeamsTest = ValueFixture;

// The records as the modules in force hold them.
const ClassAccess& Access() {
  return ProgramModules().Hooks<ClassAccess>().Get();
}
const MarkSlotListeners& GetMarkSlotListeners() {
  return ProgramModules().Hooks<MarkSlotListeners>().Get();
}
const NumberWriter& TheNumberWriter() {
  return ProgramModules().Hooks<NumberWriter>().Get();
}
const IterationTableHooks& GetIterationTableHooks() {
  return ProgramModules().Hooks<IterationTableHooks>().Get();
}

// Whether each seam the two libraries answer has its answer in the modules
// in force.
struct SeamCheck {
  const char* seam;
  bool (*answered)();
};

const SeamCheck kLibrarySeams[] = {
    {"readValue", [] { return Access().readValue != nullptr; }},
    {"coordSystemFrame", [] { return Access().coordSystemFrame != nullptr; }},
    {"axisFrame", [] { return Access().axisFrame != nullptr; }},
    {"axisLabelMargins", [] { return Access().axisLabelMargins != nullptr; }},
    {"polygonView", [] { return Access().polygonView != nullptr; }},
    {"arcRecord", [] { return Access().arcRecord != nullptr; }},
    {"arcMeasures", [] { return Access().arcMeasures != nullptr; }},
    {"iterationTerminal", [] { return Access().iterationTerminal != nullptr; }},
    {"markerAngle", [] { return Access().markerAngle != nullptr; }},
    {"markerNeedsAngleSign", [] { return Access().markerNeedsAngleSign != nullptr; }},
    {"functionPlotForm", [] { return Access().functionPlotForm != nullptr; }},
    {"pictureSize", [] { return Access().pictureSize != nullptr; }},
    {"findDefaultCoordSystem",
     [] { return GetMarkSlotListeners().findDefaultCoordSystem != nullptr; }},
    {"NumberWriter",
     [] { return TheNumberWriter().write != nullptr && TheNumberWriter().writePiForm != nullptr; }},
    {"AlphaScanRunnerHook",
     [] { return ProgramModules().Hooks<AlphaScanRunnerHook>().Get().run != nullptr; }},
    {"IterationTableHooks",
     [] {
       const IterationTableHooks& hooks = GetIterationTableHooks();
       return hooks.resize != nullptr && hooks.recordRow != nullptr && hooks.canShow != nullptr;
     }},
    {"ExpressionObjects", [] { return ProgramModules().Service<ExpressionObjects>().Installed(); }},
};

TEST_F(LibrarySeamsTest, TheLibrariesAnswerTheirSeamsInTheModulesTheyAreInstalledInto) {
  Modules program;
  {
    ModulesScope scope(program);
    InstallConstructions(program);
    InstallValues(program);
    for (const SeamCheck& check : kLibrarySeams) EXPECT_TRUE(check.answered()) << check.seam;
  }
  // Another set of modules (the next test's) starts without them.
  Modules other;
  ModulesScope scope(other);
  for (const SeamCheck& check : kLibrarySeams) EXPECT_FALSE(check.answered()) << check.seam;
}

}  // namespace
}  // namespace vel::testing
