#pragma once
// Registration of the program's documents with the desktop: a desktop entry
// that opens them and a MIME type that recognises them, both in the user's
// data folder, so that no administrator rights are needed.
#include <QByteArray>
#include <QString>

namespace vel {

inline constexpr char kDocumentProgId[] = "Velora.Document";
inline constexpr char kDocumentMimeType[] = "application/x-velora-sketch";
// Paths below the data folder ($XDG_DATA_HOME).
inline constexpr char kDesktopEntryPath[] = "applications/velora-vel5.desktop";
inline constexpr char kMimePackagePath[] = "mime/packages/velora-sketch.xml";

struct ShellRegistrationResult {
  bool ok = true;
  // Files written or removed; 0 when everything was already in place.
  int filesChanged = 0;
};

// The exact contents written for a program at exePath.
QByteArray DesktopEntryContent(const QString& exePath);
QByteArray MimePackageContent();

// Writes both files, each only when its content differs, through a
// temporary file renamed over the old one so that a reader never sees half
// a file. A failure leaves the other file's result in place.
ShellRegistrationResult RegisterDocumentType(const QString& exePath, const QString& dataHome);
// Removes both files; files that are already gone are no failure.
ShellRegistrationResult UnregisterDocumentType(const QString& dataHome);

// Whether the program at exePath is an installed one rather than a program
// in a CMake build tree (a folder with CMakeFiles beside it, or a
// CMakeCache.txt in a folder above it): only an installed program
// registers itself with the desktop when it starts.
bool IsInstalledProgram(const QString& exePath);

// The user's writable data folder; empty when there is none.
QString UserDataHome();
// Asks the desktop's cache tools, when installed, to re-read the data folder;
// detached and without a shell, since the caches are only a speed-up.
void RefreshShellDatabases(const QString& dataHome);

}  // namespace vel
