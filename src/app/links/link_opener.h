#pragma once
// Opening links: documents in the program (from disk or downloaded),
// document collections, and everything else through the desktop. Links
// come from documents as well as from the program; only the program's own
// links may start a program, and only one beside the program itself.
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>

#include "engine/base/status.h"

namespace vel {

struct Sketch;
class VelAppDoc;
class VelDocManager;

// The browser or desktop could not open the link.
inline constexpr Status kStatusLinkFailed = 403;
// Where the help pages live, beside the program.
inline constexpr char kHelpFolderName[] = "help";

enum class LinkOrigin {
  kProgram,   // the Help menu and help topics: the program's own texts
  kDocument,  // buttons, captions and collections: anyone may have written them
};

// What a link is opened against.
struct LinkEnvironment {
  VelDocManager* documents = nullptr;   // null: documents cannot be opened
  const VelAppDoc* document = nullptr;  // the current document, or none
  Sketch* sketch = nullptr;             // the sketch on screen, whose link is followed
  QString programFolder;                // ends in "/"
  QString helpFolder;                   // a file URL ending in "/"; empty when there is none
};

// The program's folder ("/" at the end).
QString ProgramFolder();
// The folder of the document's file, or the program's folder for none;
// "/" at the end, backslashes turned to slashes. Empty for a document that
// has no file.
QString GetLinkBaseFolder(const VelAppDoc* document);
// The help folder beside the program as a file URL, or empty when the
// folder does not exist.
QString HelpFolderUrl(const QString& programFolder);
// The main frame's documents, its active document, the sketch on screen
// and the folders.
LinkEnvironment CurrentLinkEnvironment();

// Opens the link; 0, or the code to report (105 reports nothing: the
// document already told the user, or the user cancelled). A downloaded
// document takes the given name (made unique), else one from its address.
Status OpenLink(const LinkEnvironment& environment, const QString& documentName,
                const QString& link, LinkOrigin origin);

// Hands a link to the desktop. "ms-its:" links are refused (there is no
// compiled-help viewer), so are file links that climb above their root,
// software packages, device files, pipes and sockets, and local programs,
// except that a program-started link may start a program lying in
// programFolder itself. Mail links lose the fields that attach files.
// False when nothing was opened.
bool ShellOpenLink(const QString& link, bool mayStartProgram = false,
                   const QString& programFolder = QString());
// Opens the URL on the desktop with the main window disabled meanwhile.
bool ShellExecuteDisabled(const QUrl& url);
// A mailto link without the fields that name files to attach ("attach",
// "attachment" and the like, in any case); other links as they are.
QUrl MailtoWithoutFileFields(const QUrl& url);

}  // namespace vel
