// velbootpro: the runner stub at the head of every packaged executable.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "packaging/format/file_util.h"
#include "packaging/format/packaged_exe.h"
#include "packaging/runner/program_host.h"
#include "packaging/runner/runner.h"
#include "packaging/runner/runner_form.h"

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
  std::string detail;
  const vel::RunnerStatus status = vel::StartRunner(env, host, &startup, &detail);
  if (!detail.empty()) std::fprintf(stderr, "velbootpro: %s\n", detail.c_str());
  if (status != vel::RunnerStatus::kStarted) {
    form.Abandon();
    return vel::RunnerExitCode(status);
  }
  form.Finish();
  return QApplication::exec();
}
