#include "packaging/runner/runner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

std::string ErrnoText(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

}  // namespace

int RunnerExitCode(RunnerStatus status) {
  switch (status) {
    case RunnerStatus::kStarted:
    case RunnerStatus::kStartFailed:
      return 0;
    case RunnerStatus::kDamagedPackage:
    case RunnerStatus::kUnpackFailed:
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

ProgramCopyResult PlaceProgramCopy(const std::string& path, std::span<const uint8_t> image) {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()) {
    // Like clearing a file's attributes: make it ours to run and replace.
    if (chmod(path.c_str(), 0700) == 0 && static_cast<uint64_t>(st.st_size) == image.size()) {
      return ProgramCopyResult::kReused;
    }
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
  startup->documentCopyPath = startup->tempFolder + "/" + DocumentCopyNameFor(startup->caption);
  const std::span<const uint8_t> document = package.document();
  int error = 0;
  if (!ReplaceFileContents(startup->documentCopyPath, document.data(), document.size(), 0600,
                           &error)) {
    *detail = ErrnoText("cannot write the document copy", error);
    host.ShowMessage(kRunnerErrorMessage);
    return RunnerStatus::kUnpackFailed;
  }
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
    host.ShowMessage(kRunnerErrorMessage);
    return RunnerStatus::kStartFailed;
  }
  startup->embedded = true;
  // The program has read the document; the copy is not needed any more.
  unlink(startup->documentCopyPath.c_str());
  return RunnerStatus::kStarted;
}

}  // namespace vel
