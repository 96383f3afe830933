// velbootpro: the runner stub at the head of every packaged executable.
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "packaging/format/file_util.h"
#include "packaging/format/packaged_exe.h"
#include "packaging/runner/program_host.h"
#include "packaging/runner/runner.h"
#include "packaging/runner/runner_form.h"

namespace {

int g_signalSocket[2] = {-1, -1};

void OnQuitSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(g_signalSocket[0], &byte, 1);
  errno = saved;
}

// A run ended by a signal (the session ends, the user's kill) closes as if
// the user closed the window, so that the program is asked to close and
// the run's folder goes.
void CloseOnQuitSignals(vel::RunnerForm* form) {
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalSocket) != 0) {
    return;
  }
  auto* notifier = new QSocketNotifier(g_signalSocket[1], QSocketNotifier::Read, form);
  QObject::connect(notifier, &QSocketNotifier::activated, form, [form] {
    char bytes[16];
    while (read(g_signalSocket[1], bytes, sizeof bytes) > 0) {
    }
    // A message (a damaged package's) runs its own loop: it is answered
    // first, or the run would wait for a user who asked it to end.
    QWidget* last = nullptr;
    while (QWidget* modal = QApplication::activeModalWidget()) {
      if (modal == last) break;
      last = modal;
      modal->close();
    }
    form->close();
  });
  struct sigaction action {};
  action.sa_handler = &OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  // Lets the build check that packager and runner agree on the image length.
  if (argc == 2 && std::string_view(argv[1]) == "--program-image-length") {
    std::printf("%llu\n", static_cast<unsigned long long>(vel::kProgramImageLength));
    return 0;
  }
  // Without a display the runner still reads its package and reports what
  // is wrong with it.
  if (std::getenv("DISPLAY") == nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("VelBootPro"));

  vel::RunnerEnvironment env;
  env.executablePath = vel::OwnExecutablePath();
  env.tempRoot = vel::SystemTempFolder();
  vel::RunnerForm form;
  vel::RunnerStartup startup;
  vel::ProgramHost host(&form, &startup, env.executablePath);
  if (env.executablePath.empty()) {
    host.ShowMessage(vel::kRunnerErrorMessage);
    std::fprintf(stderr, "velbootpro: cannot find the own executable\n");
    return 1;
  }
  // Before the copies are written: a signal while the program starts is
  // answered once the run is under way.
  CloseOnQuitSignals(&form);
  std::string detail;
  const vel::RunnerStatus status = vel::StartRunner(env, host, &startup, &detail);
  if (!detail.empty()) std::fprintf(stderr, "velbootpro: %s\n", detail.c_str());
  if (status != vel::RunnerStatus::kStarted) {
    form.Abandon();
    return vel::RunnerExitCode(status);
  }
  form.Finish();
  const int code = QApplication::exec();
  vel::EndRun(&startup);
  return code;
}
