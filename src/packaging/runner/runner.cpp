#include "packaging/runner/runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "packaging/format/file_util.h"

namespace vel {

namespace {

bool EndsWithExe(const std::string& name) {
  if (name.size() <= 4) return false;
  std::string ending = name.substr(name.size() - 4);
  for (char& c : ending) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ending == ".exe";
}

// The program copy is compared in pieces of this size.
constexpr size_t kCompareChunk = size_t{1} << 16;

std::string ErrnoText(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

}  // namespace

int RunnerExitCode(RunnerStatus status) {
  switch (status) {
    case RunnerStatus::kStarted:
      return 0;
    case RunnerStatus::kDamagedPackage:
    case RunnerStatus::kUnpackFailed:
    case RunnerStatus::kStartFailed:
      return 1;
  }
  return 1;
}

std::string DocumentNameFor(const std::string& executablePath) {
  const std::string name = FileNameOf(executablePath);
  return EndsWithExe(name) ? name.substr(0, name.size() - 4) : name;
}

std::string DocumentCopyNameFor(const std::string& documentName) {
  if (documentName.empty() || documentName == "." || documentName == "..") return "document";
  // A package named after the program copy must not overwrite it.
  if (documentName == kProgramCopyName) return documentName + ".vel";
  return documentName;
}

bool PreparePrivateTempFolder(const std::string& tempRoot, std::string* folder,
                              std::string* detail) {
  const uid_t user = geteuid();
  *folder = tempRoot + "/velora-" + std::to_string(user);
  if (mkdir(folder->c_str(), 0700) != 0 && errno != EEXIST) {
    *detail = ErrnoText("cannot create the temporary folder", errno);
    return false;
  }
  struct stat st {};
  if (lstat(folder->c_str(), &st) != 0) {
    *detail = ErrnoText("cannot inspect the temporary folder", errno);
    return false;
  }
  // Programs are started from here: nobody else may have put them there.
  if (!S_ISDIR(st.st_mode) || st.st_uid != user) {
    *detail = "the temporary folder " + *folder + " is not a folder of this user";
    return false;
  }
  if ((st.st_mode & 077) != 0 && chmod(folder->c_str(), 0700) != 0) {
    *detail = ErrnoText("cannot restrict the temporary folder", errno);
    return false;
  }
  return true;
}

bool MakeRunFolder(const std::string& tempFolder, std::string* runFolder, std::string* detail) {
  const std::string pattern = tempFolder + "/run-" + std::to_string(getpid()) + "-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkdtemp makes a folder nobody had, with mode 0700.
  if (mkdtemp(name.data()) == nullptr) {
    *detail = ErrnoText("cannot create the run's folder", errno);
    return false;
  }
  runFolder->assign(name.data());
  return true;
}

void EndRun(RunnerStartup* startup) {
  if (startup->runFolder.empty()) return;
  struct stat st {};
  if (!startup->documentCopyPath.empty() && lstat(startup->documentCopyPath.c_str(), &st) == 0 &&
      static_cast<uint64_t>(st.st_dev) == startup->documentCopyDevice &&
      static_cast<uint64_t>(st.st_ino) == startup->documentCopyInode) {
    unlink(startup->documentCopyPath.c_str());
  }
  rmdir(startup->runFolder.c_str());
  startup->runFolder.clear();
}

bool FileHoldsExactly(const std::string& path, std::span<const uint8_t> image) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool same = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
              static_cast<uint64_t>(st.st_size) == image.size();
  std::vector<uint8_t> chunk(same ? kCompareChunk : 0);
  size_t done = 0;
  while (same && done < image.size()) {
    const size_t want = std::min(chunk.size(), image.size() - done);
    const ssize_t got = read(fd, chunk.data(), want);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      same = false;
      break;
    }
    same = std::memcmp(chunk.data(), image.data() + done, static_cast<size_t>(got)) == 0;
    done += static_cast<size_t>(got);
  }
  // Nothing may follow: the file could have grown since fstat.
  if (same) {
    uint8_t extra = 0;
    ssize_t got = 0;
    while ((got = read(fd, &extra, 1)) < 0 && errno == EINTR) {
    }
    same = got == 0;
  }
  close(fd);
  return same;
}

ProgramCopyResult PlaceProgramCopy(const std::string& path, std::span<const uint8_t> image) {
  // A copy left by an earlier run serves only when it is this package's
  // program byte for byte: another package of the same size may hold
  // another build of the program.
  if (FileHoldsExactly(path, image) && chmod(path.c_str(), 0700) == 0) {
    return ProgramCopyResult::kReused;
  }
  return ReplaceFileContents(path, image.data(), image.size(), 0700) ? ProgramCopyResult::kWritten
                                                                     : ProgramCopyResult::kFailed;
}

RunnerStatus StartRunner(const RunnerEnvironment& env, RunnerHost& host, RunnerStartup* startup,
                         std::string* detail) {
  *startup = RunnerStartup{};
  detail->clear();

  PackagedExe package;
  const UnpackStatus unpacked = ReadPackagedExeFile(env.executablePath, env.layout, &package);
  if (unpacked != UnpackStatus::kOk) {
    *detail = UnpackStatusText(unpacked);
    host.ShowMessage(kRunnerErrorMessage);
    return RunnerStatus::kDamagedPackage;
  }
  startup->trailer = package.trailer;
  startup->flags = package.flags;
  const PackagingFlags& flags = startup->flags;

  // The copies are written before the display is touched, so a failure
  // here leaves nothing to restore.
  if (!PreparePrivateTempFolder(env.tempRoot, &startup->tempFolder, detail)) {
    host.ShowMessage(kRunnerErrorMessage);
    return RunnerStatus::kUnpackFailed;
  }
  startup->programCopyPath = startup->tempFolder + "/" + kProgramCopyName;
  const ProgramCopyResult placed = PlaceProgramCopy(startup->programCopyPath, package.program());
  if (placed == ProgramCopyResult::kFailed) {
    *detail = "cannot write the program copy " + startup->programCopyPath;
    host.ShowMessage(kRunnerErrorMessage);
    return RunnerStatus::kUnpackFailed;
  }
  startup->programCopyReused = placed == ProgramCopyResult::kReused;

  startup->caption = DocumentNameFor(env.executablePath);
  // The copy keeps the document's name, which the program shows, in a
  // folder of this run alone: another package of the same name started
  // meanwhile must not give the program its document instead.
  if (!MakeRunFolder(startup->tempFolder, &startup->runFolder, detail)) {
    host.ShowMessage(kRunnerErrorMessage);
    return RunnerStatus::kUnpackFailed;
  }
  startup->documentCopyPath = startup->runFolder + "/" + DocumentCopyNameFor(startup->caption);
  const std::span<const uint8_t> document = package.document();
  int error = 0;
  struct stat written {};
  if (!ReplaceFileContents(startup->documentCopyPath, document.data(), document.size(), 0600,
                           &error) ||
      lstat(startup->documentCopyPath.c_str(), &written) != 0) {
    if (error == 0) error = errno;
    *detail = ErrnoText("cannot write the document copy", error);
    EndRun(startup);
    host.ShowMessage(kRunnerErrorMessage);
    return RunnerStatus::kUnpackFailed;
  }
  startup->documentCopyDevice = static_cast<uint64_t>(written.st_dev);
  startup->documentCopyInode = static_cast<uint64_t>(written.st_ino);
  package = PackagedExe{};

  if (flags.SetResolution) {
    startup->resolutionChanged =
        host.ChangeResolution(startup->trailer.Width, startup->trailer.Height);
  }
  if (flags.Windowed) {
    startup->haveGeometry =
        ReadGeometryFile(GeometryFilePathFor(env.executablePath), &startup->geometry);
  }
  if (!startup->haveGeometry) startup->geometry = WindowGeometry{};
  if (flags.HideTitleBar) {
    startup->windowStyle =
        startup->geometry.border ? RunnerWindowStyle::kNoCaption : RunnerWindowStyle::kBorderless;
  }
  startup->menuShown = !flags.HideMenu;

  if (!host.StartAndEmbedProgram(startup->programCopyPath, startup->documentCopyPath,
                                 flags.HideContextMenu, flags.NoSave)) {
    *detail = "the program could not be started";
    // A program that was started has read its document or been ended.
    EndRun(startup);
    host.ShowMessage(kRunnerErrorMessage);
    return RunnerStatus::kStartFailed;
  }
  // The copy stays until the run ends: the program may read its document
  // again while it runs.
  startup->embedded = true;
  return RunnerStatus::kStarted;
}

}  // namespace vel
