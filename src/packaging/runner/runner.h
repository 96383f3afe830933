#pragma once
// Start-up of the runner stub, up to the hand-over to the program: read the
// own file, put the program copy and the document copy into a private
// temporary folder, change the resolution, read the window geometry, then
// ask the host to start and take in the program.
#include <cstdint>
#include <span>
#include <string>

#include "packaging/format/packaged_exe.h"
#include "packaging/runner/geometry_file.h"

namespace vel {

inline constexpr char kRunnerErrorMessage[] = "本课件运行出错！！！";
inline constexpr char kRunnerCaption[] = "维创绘图";
inline constexpr char kProgramCopyName[] = "Vel5cr5.exe";
// Built-in menu command that shows or hides the hosted program's toolbox.
inline constexpr uint32_t kShowHideToolboxCommand = 36923;

// What the runner needs of the display and of the program's process.
class RunnerHost {
 public:
  virtual ~RunnerHost() = default;
  // Sets the screen size for the runner's lifetime; false when that fails.
  virtual bool ChangeResolution(uint16_t width, uint16_t height) = 0;
  // Starts the program on the document and takes its main window in.
  virtual bool StartAndEmbedProgram(const std::string& programPath, const std::string& documentPath,
                                    bool noContextMenu, bool noSave) = 0;
  virtual void ShowMessage(const std::string& text) = 0;
};

struct RunnerEnvironment {
  std::string executablePath;  // the packaged executable: the running file
  std::string tempRoot;        // the system's temporary folder
  PayloadLayout layout;
};

enum class RunnerWindowStyle {
  kNormal,
  kNoCaption,   // title bar hidden, border kept
  kBorderless,  // title bar hidden and the geometry file asks for no border
};

struct RunnerStartup {
  PackagedExeTrailer trailer;
  PackagingFlags flags;
  bool resolutionChanged = false;
  bool haveGeometry = false;  // the window geometry came from the file
  WindowGeometry geometry;
  RunnerWindowStyle windowStyle = RunnerWindowStyle::kNormal;
  bool menuShown = true;
  std::string caption;
  std::string tempFolder;
  std::string runFolder;  // this run's own folder inside tempFolder; empty once removed
  std::string programCopyPath;
  std::string documentCopyPath;
  // The document copy as written, so that a file the program saved in its
  // place is told apart from it when the run ends.
  uint64_t documentCopyDevice = 0;
  uint64_t documentCopyInode = 0;
  bool programCopyReused = false;
  bool embedded = false;
};

enum class RunnerStatus {
  kStarted,
  kDamagedPackage,  // the own file is not a readable package
  kUnpackFailed,    // the temporary folder or a copy could not be written
  kStartFailed,     // the host could not start or take in the program
};

// 0 once the program runs; every failure, a failed start included, ends
// with a failure code after its message.
int RunnerExitCode(RunnerStatus status);

// Runs the start-up. *detail gets a short English note for diagnostics.
// After kStartFailed a changed resolution is still in effect
// (startup->resolutionChanged) and the caller restores it. A failed start
// has already removed the run's folder; after kStarted the caller calls
// EndRun once the run is over.
RunnerStatus StartRunner(const RunnerEnvironment& env, RunnerHost& host, RunnerStartup* startup,
                         std::string* detail);

// The document's name: the package's file name without ".exe".
std::string DocumentNameFor(const std::string& executablePath);
// The name of the document copy: the document's name, unless that could not
// be a file of its own beside the program copy.
std::string DocumentCopyNameFor(const std::string& documentName);

// The runner's own folder inside the temporary folder, private to the user:
// created with mode 0700, and refused when it is a link or someone else's.
bool PreparePrivateTempFolder(const std::string& tempRoot, std::string* folder,
                              std::string* detail);

// A new folder of this run alone inside the private folder ("run-<pid>-"
// and a random part, mode 0700): packages of the same file name started
// together each give the program their own document copy.
bool MakeRunFolder(const std::string& tempFolder, std::string* runFolder, std::string* detail);

// Removes the document copy and the run's folder; nothing when they are
// gone already. A copy the program replaced (a save) and anything else it
// put there stay, and with them the folder.
void EndRun(RunnerStartup* startup);

enum class ProgramCopyResult { kReused, kWritten, kFailed };
// A program copy that is ours and holds exactly the image is reused;
// anything else is replaced by the image.
ProgramCopyResult PlaceProgramCopy(const std::string& path, std::span<const uint8_t> image);
// True when `path` is a regular file of this user (not a link) whose bytes
// are exactly `image`.
bool FileHoldsExactly(const std::string& path, std::span<const uint8_t> image);

}  // namespace vel
