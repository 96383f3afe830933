#include "app/web_page_save.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <string>

#include "document/safe_save.h"
#include "document/stream.h"
#include "engine/messages.h"
#include "web_export/page_template.h"
#include "web_export/web_page_export.h"

namespace vel {

Status SaveWebPageFile(Sketch* sketch, const QString& path) {
  if (sketch == nullptr || path.isEmpty()) return kStatusFailure;
  const std::u16string fileName = QFileInfo(path).fileName().toStdU16String();
  std::string page;
  const Status exported = ExportWebPage(sketch, fileName, &page);
  // A page the writer could not finish is not written: the old file stays.
  if (IsFailure(exported)) return exported;
  const std::u16string target = path.toStdU16String();
  const Status saved = SaveThroughTempFile(target.c_str(), [&](StreamHandle stream) {
    return StreamWrite(stream, static_cast<uint32_t>(page.size()), page.data());
  });
  if (saved != kStatusOk) return saved;
  const QString archive =
      QFileInfo(path).absoluteDir().filePath(QString::fromLatin1(kAppletArchive));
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
  ShowEngineMessage(code, 1);
}

}  // namespace vel
