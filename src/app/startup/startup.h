#pragma once
// Start-up of the main program as an ordered list of named stages, each with
// its undo, and the values that start-up fixes for the run.
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSettings;

namespace vel {

struct CommandLine;
struct Preferences;

class StartupSequence {
 public:
  // A stage without an undo holds nothing to release.
  void Add(std::string name, std::function<bool()> start, std::function<void()> undo = {});
  // Runs the stages in order. When one fails, the stages before it are
  // undone, last first, and the answer is false.
  bool Run();
  // Undoes the completed stages, last first; a second call does nothing.
  void Shutdown();
  // The stage that failed; empty when none did.
  const std::string& FailedStage() const { return failed_; }

 private:
  struct Stage {
    std::string name;
    std::function<bool()> start;
    std::function<void()> undo;
  };
  std::vector<Stage> stages_;
  size_t completed_ = 0;
  std::string failed_;
};

// The program's settings: section "Settings" of an INI file in the user's
// configuration folder, under the company key and the application title.
inline constexpr char kCompanyKey[] = "ZOR Technologies, Inc.";
inline constexpr char kApplicationTitle[] = "维创绘图";
std::unique_ptr<QSettings> OpenProgramSettings();

// "1" is true, "0" false; any other text, or none, keeps the current flag.
bool ReadSettingFlag(QSettings& settings, const QString& name, bool current);
void WriteSettingFlag(QSettings& settings, const QString& name, bool flag);

struct MaximizeFlags {
  bool documents = true;
  bool application = false;
};
// The run's flags; the frames keep them equal to their own state.
MaximizeFlags& AppMaximizeFlags();
void ReadMaximizeSettings(QSettings& settings, MaximizeFlags* flags);
void WriteMaximizeSettings(QSettings& settings, const MaximizeFlags& flags);
// Applies a maximised show request and the switches "ma" and "md"; answers
// whether the main window is shown maximised.
bool ApplyMaximizeSwitches(const CommandLine& line, bool showMaximized, MaximizeFlags* flags);

inline constexpr size_t kMaxPathLength = 260;
// The full path of a "pref" value, relative ones against the folder; empty
// when it would be longer than kMaxPathLength (the default then stays).
std::u16string PreferencePathFromSwitch(const std::u16string& value,
                                        const std::u16string& currentFolder);
// An "f" value ending in "/"; empty (no initial folder) for an empty or
// over-long value.
std::u16string FileDialogFolderFromSwitch(const std::u16string& value);
// Stores a "t" value as the tool folder; false, with the field unchanged,
// when it does not fit.
bool SetToolFolderFromSwitch(const std::u16string& value, Preferences* prefs);

// The run-time library's decimal separator, as "%f" writes 1.1; 0 when the
// text does not begin with "1".
char16_t ProbeDecimalSeparator();

// Where the open and save dialogs start; empty unless "f" was given.
const std::u16string& FileDialogFolder();
void SetFileDialogFolder(const std::u16string& folder);
// Whether the splash window shows (never when embedded or automated).
bool ShowSplashFlag();
void SetShowSplashFlag(bool show);
// Set once the main window is shown.
bool StartupComplete();
void SetStartupComplete(bool complete);

}  // namespace vel
