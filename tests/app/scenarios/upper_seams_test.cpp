// The program's registration answers what the commands, the custom tools,
// the dialogs and the pointer's motions ask of the modules above them: a
// line lost from the wiring leaves a menu command that silently does
// nothing (its dialog never opens), a dialog's pick that lights nothing or
// a button that never shows its motions running.
#include <string>
#include <utility>
#include <vector>

#include "commands/census_host.h"
#include "commands/command_dialogs.h"
#include "custom_tools/new_tool_command.h"
#include "custom_tools/tool_instantiation.h"
#include "dialogs/base/dialog_object_pick.h"
#include "engine/services/modules.h"
#include "interaction/motion_button_link.h"
#include "program_fixture.h"

namespace vel {
namespace program_testing {
namespace {

class UpperSeams : public ProgramFixture {};

template <class T>
std::pair<std::string, bool> ServiceAnswered(const char* name) {
  return {name, ProgramModules().Service<T>().Installed()};
}

TEST_F(UpperSeams, TheProgramAnswersWhatCommandsDialogsAndMotionsAsk) {
  const std::vector<std::pair<std::string, bool>> seams = {
      ServiceAnswered<CommandDialogs>("the commands' dialogs"),
      ServiceAnswered<DeferredCheck>("the deferred locus and transformation check"),
      ServiceAnswered<ObjectPickSession>("the dialogs' object pick"),
      ServiceAnswered<ScriptViewTools>("the script view's tools"),
      ServiceAnswered<StepText>("the text of a custom tool's steps"),
      ServiceAnswered<MotionButtonLink>("buttons counting their motions"),
  };
  for (const auto& [name, answered] : seams) EXPECT_TRUE(answered) << name;
  // The program's pick lights what the dialog would take.
  EXPECT_EQ(&ProgramModules().Service<ObjectPickSession>().Get(), &SketchObjectPickSession());
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
