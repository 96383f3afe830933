#include "app/web_page_save.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>
#include <memory>
#include <string>

#include "app/startup.h"
#include "app/custom_tools/tool_folder_wiring.h"
#include "document/safe_save.h"
#include "document/stream.h"
#include "engine/strings/messages.h"
#include "web_export/page_template.h"
#include "web_export/web_page_export.h"

namespace vel {
namespace {

// The support file of the web viewer's applet archive.
constexpr int32_t kAppletSupportFile = 0;
// Some objects left out and no archive beside the page: the message that
// says both. The table's own text for 19 speaks of a locked archive file,
// which is not what happened.
constexpr int32_t kMessagePartialNoArchive = 156;

}  // namespace

WebPageLinks ReadWebPageLinks(QSettings& settings) {
  WebPageLinks links;
  auto read = [&settings](const char* key, std::string* out) {
    const QVariant value = settings.value(QString::fromLatin1(key));
    if (value.isValid()) *out = value.toString().trimmed().toStdString();
  };
  read(kViewerSiteSetting, &links.viewerSite);
  read(kProgramSiteSetting, &links.programSite);
  read(kJavaSiteSetting, &links.javaSite);
  return links;
}

Status SaveWebPageFile(Sketch* sketch, const QString& path) {
  if (sketch == nullptr || path.isEmpty()) return kStatusFailure;
  const std::u16string fileName = QFileInfo(path).fileName().toStdU16String();
  std::string page;
  const std::unique_ptr<QSettings> settings = OpenProgramSettings();
  const Status exported = ExportWebPage(sketch, fileName, &page, ReadWebPageLinks(*settings));
  // A page the writer could not finish is not written: the old file stays.
  if (IsFailure(exported)) return exported;
  const std::u16string target = path.toStdU16String();
  const Status saved = SaveThroughTempFile(target.c_str(), [&](StreamHandle stream) {
    return StreamWrite(stream, static_cast<uint32_t>(page.size()), page.data());
  });
  if (saved != kStatusOk) return saved;
  // The program's own copy of the applet goes beside the page; without one
  // (or when it cannot be copied) the user is told to put the page beside
  // an archive.
  const QDir folder = QFileInfo(path).absoluteDir();
  CopySupportFile(kAppletSupportFile, folder.absolutePath());
  const QString archive = folder.filePath(QString::fromLatin1(kAppletArchive));
  if (!QFileInfo::exists(archive)) {
    return exported == kWebExportComplete ? kWebExportCompleteNoArchive
                                          : kWebExportPartialNoArchive;
  }
  return exported;
}

void ReportWebPageSave(Status code, const QString& path) {
  if (code == kWebExportComplete || code == kWebExportPartial) {
    if (EngineMessageBox(false, code, 1)) {
      QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    }
    return;
  }
  ShowEngineMessage(code == kWebExportPartialNoArchive ? kMessagePartialNoArchive : code, 1);
}

}  // namespace vel
