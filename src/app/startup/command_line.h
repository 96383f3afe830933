#pragma once
// The program's command line: the framework's standard switches and shell
// command, and every switch remembered by name with an optional value.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

enum class ShellCommand {
  kFileNew,  // a new untitled document
  kFileOpen,
  kFilePrint,
  kFilePrintTo,
  kFileDde,
  kAppRegister,
  kAppUnregister,
};

struct CommandLine {
  // Switch name as typed (without its "/" or "-") to value; "TRUE" when the
  // switch took no value. A value-taking switch ("t", "pref", "f") that
  // got no value is not kept.
  std::map<std::u16string, std::u16string> switches;
  // The switch still waiting for a value; empty when none.
  std::u16string lastSwitch;

  ShellCommand shellCommand = ShellCommand::kFileNew;
  std::u16string fileName;
  std::u16string printerName;
  std::u16string driverName;
  std::u16string portName;
  bool showSplash = true;
  bool runEmbedded = false;
  bool runAutomated = false;
};

// One parameter, with its leading "/" or "-" already stripped when it is a
// switch; called for every parameter in order.
void ParseParam(CommandLine* line, std::u16string_view param, bool isSwitch, bool isLast);
// The parameters after the program name. A leading "-" makes a switch, and
// so does a leading "/" with no other "/" after it (an absolute path is no
// switch); an empty parameter is not one.
CommandLine ParseCommandLine(const std::vector<std::u16string>& params);

// Whether the switch was given; names compare exactly.
bool GetCommandLineSwitch(const CommandLine& line, std::u16string_view name);
// The switch's value, or null when it was not given.
const std::u16string* CommandLineSwitchValue(const CommandLine& line, std::u16string_view name);

}  // namespace vel
