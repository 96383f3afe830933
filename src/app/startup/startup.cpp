/*
 * Runs the start-up stages with their undo, and turns stored settings and command line switches
 * into the values the run uses. The sequence keeps one counter of finished stages, which both
 * running and shutting down move. Settings are read into flags that already hold defaults, and the
 * switches are then laid over them. The last accessors keep no state here but pass on to the
 * workspace or the shell.
 */
#include "app/startup/startup.h"

#include <QDir>
#include <QSettings>
#include <cstdio>

#include "app/shell/menu_qt.h"
#include "app/shell/splash_window.h"
#include "app/shell/ui_services.h"
#include "app/startup/command_line.h"
#include "document/preferences.h"
#include "engine/sketch/workspace.h"

namespace vel {
namespace {

// The folder the file dialogs showed last.
struct FileDialogMemory {
  std::u16string fileDialogFolder{};
};

FileDialogMemory& FileDialogFolderMemory() {
  // The folder belongs to whichever workspace is current at the call, not to a static in this
  // code.
  return CurrentWorkspace().Part<FileDialogMemory>();
}

std::u16string FromQString(const QString& text) {
  return text.toStdU16String();
}

QString SettingKey(const QString& name) {
  return QStringLiteral("Settings/") + name;
}

}  // namespace

void StartupSequence::Add(std::string name, std::function<bool()> start,
                          std::function<void()> undo) {
  stages_.push_back({std::move(name), std::move(start), std::move(undo)});
}

// completed_ counts finished stages and is not raised for one that fails, so a failing stage's own
// undo is not run and it must clean up after itself. With A, B and C, a failure in C undoes B,
// then A.
bool StartupSequence::Run() {
  failed_.clear();
  for (; completed_ < stages_.size(); ++completed_) {
    if (!stages_[completed_].start()) {
      // The name is copied before Shutdown(), which clears the stages.
      failed_ = stages_[completed_].name;
      Shutdown();
      return false;
    }
  }
  return true;
}

void StartupSequence::Shutdown() {
  while (completed_ > 0) {
    --completed_;
    // Calling an empty std::function would throw, and an undo is optional.
    if (stages_[completed_].undo) stages_[completed_].undo();
  }
  // Stages run once per process; a stopped sequence stays stopped.
  stages_.clear();
}

std::unique_ptr<QSettings> OpenProgramSettings() {
  // The title is not ASCII, so it has to be decoded as UTF-8; another decoding would name a
  // different settings file.
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                     QString::fromUtf8(kCompanyKey),
                                     QString::fromUtf8(kApplicationTitle));
}

bool ReadSettingFlag(QSettings& settings, const QString& name, bool current) {
  QVariant value = settings.value(SettingKey(name));
  if (!value.isValid()) return current;
  QString text = value.toString();
  if (text == QLatin1String("1")) return true;
  if (text == QLatin1String("0")) return false;
  return current;
}

void WriteSettingFlag(QSettings& settings, const QString& name, bool flag) {
  settings.setValue(SettingKey(name), flag ? QStringLiteral("1") : QStringLiteral("0"));
}

MaximizeFlags& AppMaximizeFlags() {
  static MaximizeFlags flags;
  return flags;
}

void ReadMaximizeSettings(QSettings& settings, MaximizeFlags* flags) {
  // The present flag is passed in as the fallback, so a missing or odd entry leaves it as it was.
  flags->documents =
      ReadSettingFlag(settings, QStringLiteral("MaximizeDocuments"), flags->documents);
  flags->application =
      ReadSettingFlag(settings, QStringLiteral("MaximizeApplication"), flags->application);
}

void WriteMaximizeSettings(QSettings& settings, const MaximizeFlags& flags) {
  WriteSettingFlag(settings, QStringLiteral("MaximizeDocuments"), flags.documents);
  WriteSettingFlag(settings, QStringLiteral("MaximizeApplication"), flags.application);
  // QSettings otherwise delays its writing; this puts the flags on disk now.
  settings.sync();
}

// Flags are only ever raised here, so a stored maximised state survives a plain start. The
// settings must be read first, since a stored "0" read afterwards would cancel a switch.
bool ApplyMaximizeSwitches(const CommandLine& line, bool showMaximized, MaximizeFlags* flags) {
  if (showMaximized) {
    flags->documents = true;
    flags->application = true;
  } else if (GetCommandLineSwitch(line, u"ma")) {
    flags->application = true;
  }
  if (GetCommandLineSwitch(line, u"md")) flags->documents = true;
  return flags->application;
}

std::u16string PreferencePathFromSwitch(const std::u16string& value,
                                        const std::u16string& currentFolder) {
  if (value.empty()) return {};
  // An absolute value ignores the folder. With /home/u as the folder, "../x" gives /home/x; the
  // length test sees this cleaned form, not the text typed.
  QString full = QDir::cleanPath(QDir(ToQString(currentFolder)).absoluteFilePath(ToQString(value)));
  // A shortened path would name some other file.
  if (static_cast<size_t>(full.size()) > kMaxPathLength) return {};
  return FromQString(full);
}

std::u16string FileDialogFolderFromSwitch(const std::u16string& value) {
  if (value.empty()) return {};
  std::u16string folder = value;
  // The slash counts towards the limit: 260 characters without one become 261 and are refused.
  if (folder.back() != u'/') folder += u'/';
  if (folder.size() > kMaxPathLength) return {};
  return folder;
}

bool SetToolFolderFromSwitch(const std::u16string& value, Preferences* prefs) {
  QByteArray bytes = ToQString(value).toUtf8();
  // The size is in UTF-8 bytes, not characters. Testing before the fill keeps the old folder when
  // the new one is refused.
  if (bytes.size() >= kToolFolderSize) return false;  // room for the NUL
  prefs->toolFolder.fill('\0');
  std::copy(bytes.begin(), bytes.end(), prefs->toolFolder.begin());
  return true;
}

char16_t ProbeDecimalSeparator() {
  char text[32];
  // "%f" follows the C locale: "1.100000" yields a point and "1,100000" a comma.
  std::snprintf(text, sizeof text, "%f", 1.1);
  if (text[0] != '1') return 0;
  return static_cast<char16_t>(static_cast<unsigned char>(text[1]));
}

const std::u16string& FileDialogFolder() {
  return FileDialogFolderMemory().fileDialogFolder;
}
void SetFileDialogFolder(const std::u16string& folder) {
  FileDialogFolderMemory().fileDialogFolder = folder;
}
// The shell keeps both: its boxes and the splash read them.
bool ShowSplashFlag() {
  return SplashAllowed();
}
void SetShowSplashFlag(bool show) {
  SetSplashAllowed(show);
}
bool StartupComplete() {
  return ShellStartupComplete();
}
void SetStartupComplete(bool complete) {
  SetShellStartupComplete(complete);
}

}  // namespace vel
