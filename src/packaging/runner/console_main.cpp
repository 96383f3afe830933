// velbootpro built without the Qt parts (the sanitizer build): it reads and
// unpacks its package like the real runner, then reports that it cannot
// start the program.
#include <cstdio>
#include <string>
#include <string_view>

#include "packaging/format/file_util.h"
#include "packaging/format/packaged_exe.h"
#include "packaging/runner/runner.h"

namespace {

class ConsoleRunnerHost : public vel::RunnerHost {
 public:
  bool ChangeResolution(uint16_t, uint16_t) override { return false; }
  bool StartAndEmbedProgram(const std::string&, const std::string&, bool, bool) override {
    return false;
  }
  void ShowMessage(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
};

}  // namespace

int main(int argc, char** argv) {
  // Lets the build check that packager and runner agree on the image length.
  if (argc == 2 && std::string_view(argv[1]) == "--program-image-length") {
    std::printf("%llu\n", static_cast<unsigned long long>(vel::kProgramImageLength));
    return 0;
  }
  ConsoleRunnerHost host;
  vel::RunnerEnvironment env;
  env.executablePath = vel::OwnExecutablePath();
  env.tempRoot = vel::SystemTempFolder();
  if (env.executablePath.empty()) {
    host.ShowMessage(vel::kRunnerErrorMessage);
    std::fprintf(stderr, "velbootpro: cannot find the own executable\n");
    return 1;
  }
  vel::RunnerStartup startup;
  std::string detail;
  const vel::RunnerStatus status = vel::StartRunner(env, host, &startup, &detail);
  if (!detail.empty()) std::fprintf(stderr, "velbootpro: %s\n", detail.c_str());
  vel::EndRun(&startup);
  return vel::RunnerExitCode(status);
}
