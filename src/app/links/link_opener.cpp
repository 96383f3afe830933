#include "app/links/link_opener.h"

#include <sys/stat.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <string>
#include <vector>

#include "app/documents/document_class.h"
#include "app/documents/document_manager.h"
#include "app/links/collection_browser.h"
#include "app/links/file_url.h"
#include "app/links/program_starter.h"
#include "app/shell/frame_access.h"
#include "document/document_collection.h"
#include "document/document_environment.h"
#include "document/document_names.h"
#include "document/link_download.h"
#include "document/link_path.h"
#include "document/link_scheme.h"
#include "document/stream.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/services/modules.h"
#include "engine/sketch/engine_context.h"
#include "engine/strings/messages.h"

namespace vel {
namespace {

constexpr QLatin1StringView kCompiledHelpScheme("ms-its:");
constexpr qsizetype kMaxDocumentName = 127;

QString WithSlash(QString folder) {
  folder.replace(u'\\', u'/');
  if (!folder.isEmpty() && !folder.endsWith(u'/')) folder += u'/';
  return folder;
}

// A folder becomes part of a URL: its own "%" must not read as an escape.
std::u16string UrlBase(const QString& folder) {
  QString escaped = folder;
  escaped.replace(u'%', QLatin1String("%25"));
  return escaped.toStdU16String();
}

bool StartProgram(const QString& program) {
  return ProgramModules().Service<ProgramStarter>().Get().Start(program);
}

// Files the desktop would run rather than show: anything marked
// executable, and programs and scripts by their content type (a Windows
// program may have a runner of its own on the desktop).
bool IsRunnable(const QFileInfo& file) {
  if (!file.isFile()) return false;
  if (file.isExecutable()) return true;
  static const char* const kRunnableTypes[] = {
      "application/x-executable",
      "application/x-sharedlib",
      "application/x-desktop",
      "application/x-shellscript",
      "application/x-ms-dos-executable",
      "application/x-msdownload",
      "application/x-msi",
      "application/java-archive",
      "application/x-java-jnlp-file",
      "application/x-bat",
      "application/vnd.microsoft.portable-executable",
      "application/x-ms-ne-executable",
      "application/x-ms-shortcut",
  };
  // Java launch files start a program fetched from the address inside.
  if (file.fileName().endsWith(QLatin1String(".jnlp"), Qt::CaseInsensitive)) return true;
  const QMimeType type = QMimeDatabase().mimeTypeForFile(file);
  for (const char* runnable : kRunnableTypes) {
    if (type.inherits(QLatin1String(runnable))) return true;
  }
  // Types that a Windows layer registers to run scripts and shortcuts.
  QStringList names = type.allAncestors();
  names.append(type.name());
  for (const QString& name : names) {
    if (name.startsWith(QLatin1String("application/x-wine-extension-"))) return true;
  }
  return false;
}

// Packages of the desktop's software installers: opening one offers to
// install software, which a link in a document must never lead to.
bool IsSoftwarePackage(const QFileInfo& file) {
  static const char* const kPackageEndings[] = {
      ".deb",        ".udeb",        ".ddeb",  ".rpm",  ".appimage",    ".snap",       ".flatpak",
      ".flatpakref", ".flatpakrepo", ".apk",   ".pkg",  ".msix",        ".appx",       ".xpi",
      ".crx",        ".pisi",        ".eopkg", ".xbps", ".pkg.tar.zst", ".pkg.tar.xz",
  };
  const QString name = file.fileName().toLower();
  for (const char* ending : kPackageEndings) {
    if (name.endsWith(QLatin1String(ending))) return true;
  }
  static const char* const kPackageTypes[] = {
      "application/vnd.debian.binary-package",
      "application/x-rpm",
      "application/x-redhat-package-manager",
      "application/vnd.appimage",
      "application/x-iso9660-appimage",
      "application/vnd.snap",
      "application/vnd.flatpak",
      "application/vnd.flatpak.ref",
      "application/vnd.flatpak.repo",
      "application/vnd.android.package-archive",
  };
  const QMimeType type = QMimeDatabase().mimeTypeForFile(file);
  for (const char* package : kPackageTypes) {
    if (type.inherits(QLatin1String(package))) return true;
  }
  return false;
}

// Device files, pipes and sockets: the desktop would hand them to some
// program that reads or writes them, or waits on them for good. Only
// regular files and folders are opened, and nothing in /dev.
bool IsOrdinaryFileOrFolder(const QString& path) {
  struct stat st {};
  if (stat(QFile::encodeName(path).constData(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return false;
  const QString real = QFileInfo(path).canonicalFilePath();
  return !real.isEmpty() && real != QLatin1String("/dev") &&
         !real.startsWith(QLatin1String("/dev/"));
}

bool OpenLocalFile(const QString& path, bool mayStartProgram, const QString& programFolder) {
  const QString clean = QDir::cleanPath(path);
  const QFileInfo file(clean);
  // As the shell would: a missing file is a link that cannot be opened.
  if (!file.exists()) return false;
  if (!IsOrdinaryFileOrFolder(clean)) return false;
  if (file.isFile() && IsSoftwarePackage(file)) return false;
  if (!IsRunnable(file)) return ShellExecuteDisabled(QUrl::fromLocalFile(clean));
  // Only a program lying directly in the program's folder, reached by one
  // of the program's own links (the packager of the Help menu), is started.
  if (!mayStartProgram || programFolder.isEmpty()) return false;
  if (file.absolutePath() != QDir::cleanPath(programFolder)) return false;
  return StartProgram(clean);
}

// The name a downloaded document is opened under.
QString DownloadName(const QString& documentName, const std::u16string& address) {
  if (documentName.isEmpty()) {
    return QString::fromStdU16String(DocumentNameFromUrl(address.c_str()));
  }
  const std::u16string name = documentName.left(kMaxDocumentName).toStdU16String();
  if (DocumentEnv().IsDocumentNameFree(name.c_str())) return QString::fromStdU16String(name);
  return QString::fromStdU16String(MakeCopyName(name));
}

Status OpenLinkedDocument(const LinkEnvironment& environment, const QString& documentName,
                          const QString& address) {
  if (environment.documents == nullptr) return kStatusLinkFailed;
  if (IsFileLink(address)) {
    QString path;
    if (!FileUrlToPath(address, &path)) return kStatusLinkFailed;
    // A pipe or a device named like a document would hold the reader for
    // good; a missing file is left to the document to report.
    if (QFileInfo::exists(path) && !IsOrdinaryFileOrFolder(path)) return kStatusLinkFailed;
    // The document reports its own failure.
    return environment.documents->OpenDocumentFile(path) != nullptr ? kStatusOk
                                                                    : kMessageSilentCancel;
  }
  const std::u16string wide = address.toStdU16String();
  StreamHandle stream = kNoStream;
  const Status code = DownloadLinkTarget(environment.sketch, wide.c_str(), &stream);
  if (code != kStatusOk) return code;
  const QString name = DownloadName(documentName, wide);
  VelAppDoc* opened = environment.documents->OpenDocumentStream(stream, name);
  CloseMemoryStream(stream);
  return opened != nullptr ? kStatusOk : kMessageSilentCancel;
}

// Reads a collection from its file or its download, shows it, and opens
// what the user picks; each failure of an item was shown already.
Status OpenLinkedCollection(const LinkEnvironment& environment, const QString& address) {
  StreamHandle stream = kNoStream;
  bool fromFile = false;
  const std::u16string wide = address.toStdU16String();
  if (IsFileLink(address)) {
    QString path;
    if (!FileUrlToPath(address, &path)) return kStatusLinkFailed;
    if (QFileInfo::exists(path) && !IsOrdinaryFileOrFolder(path)) return kStatusLinkFailed;
    const Status opened = OpenFileStreamForRead(path.toStdU16String().c_str(), &stream);
    if (IsFailure(opened)) {
      if (stream != kNoStream) CloseFileStream(stream, nullptr);
      return opened;
    }
    fromFile = true;
  } else {
    const Status code = DownloadLinkTarget(environment.sketch, wide.c_str(), &stream);
    if (code != kStatusOk) return code;
  }
  DocumentCollection collection;
  const Status loaded = LoadCollection(&collection, stream, wide);
  if (fromFile) {
    CloseFileStream(stream, nullptr);
  } else {
    CloseMemoryStream(stream);
  }
  if (loaded != kStatusOk) return loaded;
  return ShowCollectionBrowser(std::move(collection), [&environment](const std::u16string& item,
                                                                     const std::u16string& name) {
    return OpenLink(environment, QString::fromStdU16String(name), QString::fromStdU16String(item),
                    LinkOrigin::kDocument);
  });
}

// Mail programs take some header fields of a mailto link as files to
// attach; a link in a document could send the user's files away.
bool NamesLocalFiles(const QString& field) {
  const QString name = field.trimmed().toLower();
  return name.contains(QLatin1String("attach"));
}

// The text as a mail program that decodes more than once may read it:
// percent escapes undone until nothing changes.
QString FullyDecoded(const QString& text) {
  constexpr int kMaxRounds = 8;
  QString decoded = text;
  for (int round = 0; round < kMaxRounds; ++round) {
    const QString next = QUrl::fromPercentEncoding(decoded.toUtf8());
    if (next == decoded) break;
    decoded = next;
  }
  return decoded;
}

// Whether the decoded text holds a field of its own (after "?", "&" or
// ";") whose name speaks of attaching.
bool HidesFileField(const QString& text) {
  static const QRegularExpression kField(QStringLiteral("[?&;][^=?&;]*attach[^=?&;]*="),
                                         QRegularExpression::CaseInsensitiveOption);
  return kField.match(FullyDecoded(text).replace(u'+', u' ')).hasMatch();
}

}  // namespace

QUrl MailtoWithoutFileFields(const QUrl& url) {
  if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) != 0) return url;
  // A field hidden in the address ("%3Fattach=") cannot be cut out.
  if (HidesFileField(url.path(QUrl::FullyEncoded))) return QUrl();
  if (!url.hasQuery()) return url;
  // Field by field on the encoded text, so that what is kept stays
  // exactly as written with its own separator ("&", or ";" that some mail
  // programs also take); names are compared decoded ("att%61ch" too).
  const QString query = url.query(QUrl::FullyEncoded);
  QString rest;
  qsizetype start = 0;
  while (start <= query.size()) {
    qsizetype end = start;
    while (end < query.size() && query[end] != u'&' && query[end] != u';') ++end;
    const QString field = query.mid(start, end - start);
    const QString name = field.section(u'=', 0, 0);
    const QString decoded = FullyDecoded(name).replace(u'+', u' ');
    // A field that decodes to more fields ("x=1%26attach=...") goes whole.
    if (!NamesLocalFiles(decoded) && !HidesFileField(QStringLiteral("&") + field)) {
      if (!rest.isEmpty()) rest += start > 0 ? query[start - 1] : u'&';
      rest += field;
    }
    start = end + 1;
  }
  QUrl cleaned = url;
  if (rest.isEmpty()) {
    cleaned.setQuery(QString());
  } else {
    cleaned.setQuery(rest, QUrl::StrictMode);
  }
  return cleaned;
}

QString ProgramFolder() {
  return WithSlash(QCoreApplication::applicationDirPath());
}

QString GetLinkBaseFolder(const VelAppDoc* document) {
  if (document == nullptr) return ProgramFolder();
  if (document->PathName().isEmpty()) return QString();
  return WithSlash(QFileInfo(document->PathName()).absolutePath());
}

QString HelpFolderUrl(const QString& programFolder) {
  if (programFolder.isEmpty()) return QString();
  const QString folder = WithSlash(programFolder) + QLatin1String(kHelpFolderName);
  if (!QFileInfo(folder).isDir()) return QString();
  // Absolute paths begin with the slash that ends "file://".
  return QString::fromStdU16String(UrlBase(QLatin1String("file://") + folder + u'/'));
}

LinkEnvironment CurrentLinkEnvironment() {
  LinkEnvironment environment;
  environment.programFolder = ProgramFolder();
  environment.helpFolder = HelpFolderUrl(environment.programFolder);
  if (FrameAccess* frame = FrameAccess::Instance()) {
    environment.documents = frame->Documents();
    environment.document = frame->ActiveDocument();
  }
  environment.sketch = DisplayedSketch();
  return environment;
}

Status OpenLink(const LinkEnvironment& environment, const QString& documentName,
                const QString& link, LinkOrigin origin) {
  const QString documentFolder =
      environment.document != nullptr ? GetLinkBaseFolder(environment.document) : QString();
  const std::u16string documentBase = UrlBase(documentFolder);
  const std::u16string programBase = UrlBase(WithSlash(environment.programFolder));
  const std::u16string helpBase = environment.helpFolder.toStdU16String();
  LinkFolders folders;
  folders.document = documentFolder.isEmpty() ? nullptr : documentBase.c_str();
  folders.program = programBase.empty() ? nullptr : programBase.c_str();
  folders.help = helpBase.empty() ? nullptr : helpBase.c_str();

  const std::u16string wide = link.toStdU16String();
  int32_t kind = kLinkNoScheme;
  Status code = kStatusOk;
  char16_t* target = ClassifyLink(folders, &kind, wide.c_str(), &code);
  if (target == nullptr) return code;
  const QString address = QString::fromUtf16(target);
  FreeMemory(target);

  switch (kind) {
    case kLinkKindDocument:
      return OpenLinkedDocument(environment, documentName, address);
    case kLinkKindCollection:
      return OpenLinkedCollection(environment, address);
    default: {
      const bool mayStart = origin == LinkOrigin::kProgram &&
                            FindLinkScheme(wide.c_str(), nullptr) == kLinkProgramRelative;
      return ShellOpenLink(address, mayStart, environment.programFolder) ? kStatusOk
                                                                         : kStatusLinkFailed;
    }
  }
}

bool ShellOpenLink(const QString& link, bool mayStartProgram, const QString& programFolder) {
  if (link.startsWith(kCompiledHelpScheme, Qt::CaseInsensitive)) return false;
  if (IsFileLink(link)) {
    QString path;
    if (FileLinkClimbsAboveRoot(link) || !FileUrlToPath(link, &path)) return false;
    return OpenLocalFile(path, mayStartProgram, programFolder);
  }
  const QUrl url(link);
  // A link without a scheme names nothing certain: the desktop would take
  // it for a file relative to wherever the program was started.
  if (!url.isValid() || url.scheme().isEmpty()) return false;
  // Other schemes start whatever program the desktop has for them, with
  // the text of a link that anyone may have written.
  static const char* const kShownSchemes[] = {"http", "https", "mailto"};
  const QString scheme = url.scheme().toLower();
  bool shown = false;
  for (const char* allowed : kShownSchemes) shown = shown || scheme == QLatin1String(allowed);
  if (!shown) return false;
  const QUrl cleaned = MailtoWithoutFileFields(url);
  if (cleaned.isEmpty()) return false;
  return ShellExecuteDisabled(cleaned);
}

bool ShellExecuteDisabled(const QUrl& url) {
  QPointer<QWidget> main = FrameWindow();
  const bool wasEnabled = main != nullptr && main->isEnabled();
  if (main != nullptr) main->setEnabled(false);
  const bool opened = QDesktopServices::openUrl(url);
  if (main != nullptr) main->setEnabled(wasEnabled);
  return opened;
}

bool ProgramStarter::Start(const QString& program) {
  return QProcess::startDetached(program, {}, QFileInfo(program).absolutePath());
}

}  // namespace vel
