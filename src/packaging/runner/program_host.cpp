/*
 * Connects the runner's start-up steps to the X11 display and the runner's form. Starting the
 * program prepares the form, launches the program hidden, sends the restrictions through its
 * client and then embeds its window. Both form and start-up record are borrowed pointers and must
 * outlive the host.
 */
#include "packaging/runner/program_host.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <cstdio>
#include <memory>

#include "packaging/format/contract_protocol.h"
#include "packaging/hosting/contract_client.h"
#include "packaging/hosting/program_start.h"
#include "packaging/hosting/x11_windows.h"
#include "packaging/runner/runner_form.h"

namespace vel {

ProgramHost::ProgramHost(RunnerForm* form, const RunnerStartup* startup, std::string executablePath)
    : form_(form), startup_(startup), executablePath_(std::move(executablePath)) {}

bool ProgramHost::ChangeResolution(uint16_t width, uint16_t height) {
  return X11Available() && ChangeScreenSize(width, height);
}

bool ProgramHost::StartAndEmbedProgram(const std::string& programPath,
                                       const std::string& documentPath, bool noContextMenu,
                                       bool noSave) {
  // Reads the start-up record, so its caption, style and geometry must be filled in by now.
  form_->Prepare(*startup_, executablePath_);
  if (!X11Available()) return false;

  ProgramStartOptions options;
  options.program = programPath;
  options.arguments = {documentPath};
  StartedProgram started;
  if (StartHiddenProgram(options, &started) != ProgramStartOutcome::kStarted) return false;
  std::unique_ptr<ContractClient>& client = started.client;
  // Restrictions go out before Embed, which takes over the client and shows the form's side of the
  // program.
  if (noSave) client->Send(RestrictRequest(ContractRestriction::kNoSave));
  if (noContextMenu) client->Send(RestrictRequest(ContractRestriction::kNoContextMenu));
  form_->Embed(started.window, std::move(client));
  return true;
}

void ProgramHost::ShowMessage(const std::string& text) {
  // The text goes to stderr in every case, since without X11 no box appears.
  std::fprintf(stderr, "%s\n", text.c_str());
  if (X11Available()) {
    QMessageBox::critical(nullptr, QString::fromUtf8(kRunnerCaption), QString::fromStdString(text));
  }
}

}  // namespace vel
