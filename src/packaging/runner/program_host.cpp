#include "packaging/runner/program_host.h"

#include <signal.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "packaging/format/contract_protocol.h"
#include "packaging/runner/contract_client.h"
#include "packaging/runner/runner_form.h"
#include "packaging/runner/x11_windows.h"

namespace vel {

namespace {

constexpr int kPollMs = 50;
constexpr int kConnectTimeoutMs = 5000;

bool ProcessAlive(qint64 pid) {
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

ProgramHost::ProgramHost(RunnerForm* form, const RunnerStartup* startup, std::string executablePath)
    : form_(form), startup_(startup), executablePath_(std::move(executablePath)) {}

bool ProgramHost::ChangeResolution(uint16_t width, uint16_t height) {
  return X11Available() && ChangeScreenSize(width, height);
}

bool ProgramHost::StartAndEmbedProgram(const std::string& programPath,
                                       const std::string& documentPath, bool noContextMenu,
                                       bool noSave) {
  form_->Prepare(*startup_, executablePath_);
  if (!X11Available()) return false;

  QProcess process;
  process.setProgram(QString::fromStdString(programPath));
  process.setArguments({QString::fromStdString(documentPath)});
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kContractStartHiddenVariable), QStringLiteral("1"));
  process.setProcessEnvironment(environment);
  qint64 pid = 0;
  if (!process.startDetached(&pid) || pid <= 0) return false;

  // Only the window of the process started here will do: a copy of the
  // program the user already has open is never taken.
  X11Window window = 0;
  QElapsedTimer clock;
  clock.start();
  while (window == 0 && clock.elapsed() < kProgramStartTimeoutMs && ProcessAlive(pid)) {
    window = FindProgramWindow(kContractWindowClass, pid, kContractSocketProperty);
    if (window == 0) QThread::msleep(kPollMs);
  }
  auto client = std::make_unique<ContractClient>();
  if (window == 0 || !client->Connect(X11StringProperty(window, kContractSocketProperty), pid,
                                      kConnectTimeoutMs)) {
    // A program we cannot drive would stay hidden for good.
    if (ProcessAlive(pid)) kill(static_cast<pid_t>(pid), SIGTERM);
    return false;
  }
  if (noSave) client->Send(RestrictRequest(ContractRestriction::kNoSave));
  if (noContextMenu) client->Send(RestrictRequest(ContractRestriction::kNoContextMenu));
  form_->Embed(window, std::move(client));
  return true;
}

void ProgramHost::ShowMessage(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  if (X11Available()) {
    QMessageBox::critical(nullptr, QString::fromUtf8(kRunnerCaption), QString::fromStdString(text));
  }
}

}  // namespace vel
