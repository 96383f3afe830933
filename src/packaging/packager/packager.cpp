#include "packaging/packager/packager.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include "packaging/format/file_util.h"
#include "packaging/packager/carrier.h"
#include "packaging/packager/packager_options.h"

extern char** environ;

namespace vel {

namespace {

// Far above any stub we build, far below what the trailer's offset can hold.
constexpr uint64_t kMaxStubLength = uint64_t{512} << 20;
constexpr char kStubTempName[] = "VelBootPro.exe";
constexpr int kPackerPollMs = 20;

PackResult Failure(PackStatus status, std::string detail) {
  PackResult result;
  result.status = status;
  result.detail = std::move(detail);
  return result;
}

std::string ErrnoText(const std::string& what, int error) {
  return error != 0 ? what + ": " + std::strerror(error) : what;
}

// A folder of its own for the stub while the packer works on it, removed
// with everything in it when packing ends either way.
class WorkFolder {
 public:
  ~WorkFolder() {
    // Also whatever a packer that failed half-way left behind.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  bool Create(const std::string& tempRoot) {
    std::string pattern = tempRoot + "/velora-pack-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return false;
    path_ = pattern;
    return true;
  }
  std::string StubPath() const { return path_ + "/" + kStubTempName; }

 private:
  std::string path_;
};

enum class PackerRun { kNotStarted, kFinished, kTimedOut };

// Runs "<packer> -qqq -9 <stub>" without a shell, in a process group of its
// own, and waits for it at most timeoutMs. A packer still running then is
// killed with everything it started. *succeeded tells its exit status.
PackerRun RunPacker(const std::string& packer, const std::string& stub, int32_t timeoutMs,
                    bool* succeeded, int* error) {
  *succeeded = false;
  std::string quiet = "-qqq";
  std::string best = "-9";
  std::string program = packer;
  std::string target = stub;
  char* argv[] = {program.data(), quiet.data(), best.data(), target.data(), nullptr};
  posix_spawnattr_t attributes;
  if ((*error = posix_spawnattr_init(&attributes)) != 0) return PackerRun::kNotStarted;
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  *error = posix_spawn(&pid, packer.c_str(), nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (*error != 0) return PackerRun::kNotStarted;

  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  // The packer is only looked at until it ends (WNOWAIT): while it is not
  // reaped its id cannot name another process, so its group can still be
  // killed safely afterwards.
  bool timedOut = false;
  for (;;) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      if (errno == EINTR) continue;
      return PackerRun::kFinished;  // nothing left to wait for
    }
    if (info.si_pid == pid) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kPackerPollMs));
  }
  // Whatever the packer started has no business on without it.
  kill(-pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (timedOut) return PackerRun::kTimedOut;
  *succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return PackerRun::kFinished;
}

}  // namespace

const char* PackStatusMessage(PackStatus status) {
  switch (status) {
    case PackStatus::kOk:
      return kPackagerSuccessMessage;
    case PackStatus::kBadResolution:
      return "分辨率设置不正确，请重新设置！";
    case PackStatus::kNoDocument:
      return "你未导入Vel文件";
    case PackStatus::kOutputIsInput:
      return "打包后的EXE文件不能覆盖Vel文件，请更换文件名。";
    case PackStatus::kCarrierBroken:
      return "打包失败！请再次尝试。";
    case PackStatus::kPackerNotStarted:
    case PackStatus::kPackerTimedOut:
      return "打包失败，请重新尝试。";
    case PackStatus::kDocumentTooLarge:
      return "Vel文件过大，无法打包。";
    case PackStatus::kIconTooLarge:
      return "图标文件过大！请更换图标后再尝试。";
    case PackStatus::kIconInvalid:
      return "非有效的图标文件！请更换图标后再尝试。";
    case PackStatus::kIconUpdateFailed:
      return "修改图标文件失败，请更换图标后再尝试。";
    case PackStatus::kTempFilesMissing:
    case PackStatus::kDocumentUnreadable:
    case PackStatus::kWriteFailed:
      return "打包失败！请重新尝试。";
  }
  return "打包失败！请重新尝试。";
}

PackResult Pack(const PackRequest& request) {
  PackagingFlags flags = request.flags;
  uint16_t width = 0;
  uint16_t height = 0;
  if (flags.SetResolution &&
      !ParseResolution(request.widthText, request.heightText, &width, &height)) {
    return Failure(PackStatus::kBadResolution, "the resolution is not a number");
  }
  if (request.inputPath.empty()) return Failure(PackStatus::kNoDocument, "no document given");
  // The output replaces its target: that target must never be the document.
  if (request.outputPath == request.inputPath ||
      IsSameFile(request.outputPath, request.inputPath)) {
    return Failure(PackStatus::kOutputIsInput, "the output would replace the document");
  }

  // The stub may yet get a new icon and go through the packer: a copy.
  std::vector<uint8_t> stub;
  std::span<const uint8_t> program;
  Carrier carrier;
  std::vector<uint8_t> programFile;
  if (!request.carrierPath.empty()) {
    const CarrierStatus status = ReadCarrierFile(
        request.carrierPath, CarrierLayout{request.layout.programImageLength}, &carrier);
    if (status != CarrierStatus::kOk) {
      return Failure(PackStatus::kCarrierBroken,
                     request.carrierPath + ": " + CarrierStatusText(status));
    }
    program = carrier.program();
    stub.assign(carrier.stub().begin(), carrier.stub().end());
  } else {
    if (ReadWholeFile(request.programPath, request.layout.programImageLength, &programFile) !=
            ReadFileStatus::kOk ||
        programFile.size() != request.layout.programImageLength) {
      return Failure(PackStatus::kCarrierBroken,
                     "the program image " + request.programPath + " is missing or not " +
                         std::to_string(request.layout.programImageLength) + " bytes long");
    }
    program = programFile;
    if (ReadWholeFile(request.stubPath, kMaxStubLength, &stub) != ReadFileStatus::kOk ||
        stub.empty()) {
      return Failure(PackStatus::kCarrierBroken,
                     "the runner stub " + request.stubPath + " is missing or empty");
    }
  }

  if (request.replaceIcon) {
    switch (ReplaceMainIcon(request.iconPath, &stub)) {
      case kIconOk:
        break;
      case kIconTooLarge:
        return Failure(PackStatus::kIconTooLarge, "the icon file is larger than 1 MiB");
      case kIconInvalid:
        return Failure(PackStatus::kIconInvalid, "not an icon file: " + request.iconPath);
      default:
        return Failure(PackStatus::kIconUpdateFailed, "cannot read " + request.iconPath);
    }
  }

  PackResult result;
  if (!request.packerPath.empty()) {
    WorkFolder work;
    int error = 0;
    if (!work.Create(request.tempRoot) ||
        !ReplaceFileContents(work.StubPath(), stub.data(), stub.size(), 0700, &error)) {
      return Failure(
          PackStatus::kTempFilesMissing,
          ErrnoText("cannot prepare the stub in " + request.tempRoot, error ? error : errno));
    }
    bool succeeded = false;
    switch (RunPacker(request.packerPath, work.StubPath(), request.packerTimeoutMs, &succeeded,
                      &error)) {
      case PackerRun::kNotStarted:
        return Failure(PackStatus::kPackerNotStarted,
                       ErrnoText("cannot start " + request.packerPath, error));
      case PackerRun::kTimedOut:
        return Failure(PackStatus::kPackerTimedOut, request.packerPath + " did not finish within " +
                                                        std::to_string(request.packerTimeoutMs) +
                                                        " ms and was stopped");
      case PackerRun::kFinished:
        break;
    }
    // A packer that fails leaves a stub we cannot trust; the uncompressed
    // one serves as well.
    std::vector<uint8_t> packed;
    if (succeeded &&
        ReadWholeFile(work.StubPath(), kMaxStubLength, &packed) == ReadFileStatus::kOk &&
        !packed.empty()) {
      stub = std::move(packed);
      result.stubPacked = true;
    }
  }

  std::vector<uint8_t> document;
  int error = 0;
  switch (ReadWholeFile(request.inputPath, request.layout.maxDocumentLength, &document, &error)) {
    case ReadFileStatus::kOk:
      break;
    case ReadFileStatus::kTooLarge:
      return Failure(PackStatus::kDocumentTooLarge, "the document is too large");
    default:
      return Failure(PackStatus::kDocumentUnreadable,
                     ErrnoText("cannot read the document " + request.inputPath, error));
  }

  PackagedExeParts parts;
  parts.stub = stub;
  parts.flags = flags;
  parts.width = width;
  parts.height = height;
  parts.program = program;
  parts.document = document;
  ReplacingFileWriter output;
  if (!output.Open(request.outputPath, 0777) || !WritePackagedExe(parts, output) ||
      !output.Commit()) {
    return Failure(PackStatus::kWriteFailed,
                   ErrnoText("cannot write " + request.outputPath, output.error()));
  }
  result.stubLength = static_cast<uint32_t>(stub.size());
  return result;
}

std::string FindExecutablePacker() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::string folders = path;
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(start, end - start);
    // Only absolute folders: a relative entry would depend on where we run.
    if (!folder.empty() && folder[0] == '/') {
      const std::string candidate = folder + "/upx";
      struct stat st {};
      if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
    start = end + 1;
  }
  return {};
}

}  // namespace vel
