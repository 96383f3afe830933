#include "app/startup/command_line.h"

namespace vel {
namespace {

constexpr char16_t kNoValue[] = u"TRUE";

bool IsValueTaking(std::u16string_view name) {
  return name == u"t" || name == u"pref" || name == u"f";
}

// ASCII-only: the framework's switch names are plain Latin letters.
bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
    if (x != y) return false;
  }
  return true;
}

void ParseFrameworkSwitch(CommandLine* line, std::u16string_view name) {
  if (name == u"pt") {
    line->shellCommand = ShellCommand::kFilePrintTo;
  } else if (name == u"p") {
    line->shellCommand = ShellCommand::kFilePrint;
  } else if (EqualsNoCase(name, u"Register") || EqualsNoCase(name, u"Regserver")) {
    line->shellCommand = ShellCommand::kAppRegister;
  } else if (EqualsNoCase(name, u"Unregister") || EqualsNoCase(name, u"Unregserver")) {
    line->shellCommand = ShellCommand::kAppUnregister;
  } else if (name == u"dde") {
    line->shellCommand = ShellCommand::kFileDde;
  } else if (EqualsNoCase(name, u"Embedding")) {
    line->runEmbedded = true;
    line->showSplash = false;
  } else if (EqualsNoCase(name, u"Automation")) {
    line->runAutomated = true;
    line->showSplash = false;
  }
}

void ParseFrameworkName(CommandLine* line, std::u16string_view param) {
  bool printTo = line->shellCommand == ShellCommand::kFilePrintTo;
  if (line->fileName.empty()) {
    line->fileName = param;
  } else if (printTo && line->printerName.empty()) {
    line->printerName = param;
  } else if (printTo && line->driverName.empty()) {
    line->driverName = param;
  } else if (printTo && line->portName.empty()) {
    line->portName = param;
  }
}

void ParseFrameworkLast(CommandLine* line, bool isLast) {
  if (!isLast) return;
  if (line->shellCommand == ShellCommand::kFileNew && !line->fileName.empty()) {
    line->shellCommand = ShellCommand::kFileOpen;
  }
  line->showSplash = !line->runEmbedded && !line->runAutomated;
}

// A value-taking switch that never got its value is left out: "/t" alone
// must not make "TRUE" the tool folder, nor "/pref" a preference file.
void DropPendingValueSwitch(CommandLine* line) {
  if (!line->lastSwitch.empty() && IsValueTaking(line->lastSwitch)) {
    line->switches.erase(line->lastSwitch);
  }
  line->lastSwitch.clear();
}

}  // namespace

void ParseParam(CommandLine* line, std::u16string_view param, bool isSwitch, bool isLast) {
  if (isSwitch) {
    DropPendingValueSwitch(line);
    line->switches[std::u16string(param)] = kNoValue;
    line->lastSwitch = param;
    ParseFrameworkSwitch(line, param);
  } else {
    bool consumed = false;
    if (!line->lastSwitch.empty()) {
      line->switches[line->lastSwitch] = param;
      consumed = IsValueTaking(line->lastSwitch);
      line->lastSwitch.clear();
    }
    // A value of a value-taking switch is never the document path. The
    // end-of-line step still runs after it, so that a document named before
    // "/pref file" is opened rather than replaced by a new one.
    if (!consumed) ParseFrameworkName(line, param);
  }
  if (isLast) DropPendingValueSwitch(line);
  ParseFrameworkLast(line, isLast);
}

namespace {

// "/" also begins every absolute path here, so "/" makes a switch only when
// no further "/" follows; "-" always does.
bool IsSwitch(std::u16string_view param) {
  if (param.empty()) return false;
  if (param[0] == u'-') return true;
  return param[0] == u'/' && param.find(u'/', 1) == std::u16string_view::npos;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::u16string>& params) {
  CommandLine line;
  for (size_t i = 0; i < params.size(); ++i) {
    std::u16string_view param = params[i];
    bool isSwitch = IsSwitch(param);
    if (isSwitch) param.remove_prefix(1);
    ParseParam(&line, param, isSwitch, i + 1 == params.size());
  }
  return line;
}

bool GetCommandLineSwitch(const CommandLine& line, std::u16string_view name) {
  return CommandLineSwitchValue(line, name) != nullptr;
}

const std::u16string* CommandLineSwitchValue(const CommandLine& line, std::u16string_view name) {
  auto it = line.switches.find(std::u16string(name));
  return it == line.switches.end() ? nullptr : &it->second;
}

}  // namespace vel
