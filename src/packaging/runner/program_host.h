#pragma once
// Starts the program on the document with its main window hidden, waits
// until it has started (its main window carries the contract socket),
// connects to it, and takes its main window into the runner's window.
#include <string>

#include "packaging/runner/runner.h"

namespace vel {

class RunnerForm;

class ProgramHost : public RunnerHost {
 public:
  // `startup` is the record the runner's start-up fills; it is read when
  // the program is started.
  ProgramHost(RunnerForm* form, const RunnerStartup* startup, std::string executablePath);

  bool ChangeResolution(uint16_t width, uint16_t height) override;
  bool StartAndEmbedProgram(const std::string& programPath, const std::string& documentPath,
                            bool noContextMenu, bool noSave) override;
  void ShowMessage(const std::string& text) override;

 private:
  RunnerForm* form_;
  const RunnerStartup* startup_;
  std::string executablePath_;
};

}  // namespace vel
