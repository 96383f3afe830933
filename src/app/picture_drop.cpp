/*
 * Turns image files dropped on the program into pictures. DroppedPictureFiles filters the drop's
 * URLs down to local image paths, and InsertPictureFile loads one path and places it in the active
 * document's sketch.
 */
#include "app/picture_drop.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

#include "app/document_drop.h"
#include "commands/command_host.h"
#include "constructions/picture.h"
#include "constructions/picture_create.h"
#include "document/preferences.h"
#include "engine/engine_context.h"
#include "engine/sketch.h"
#include "render/picture_image.h"

namespace vel {

QStringList DroppedPictureFiles(const QMimeData* data) {
  QStringList out;
  if (data == nullptr || !data->hasUrls()) return out;
  const QString documents = QString::fromStdU16String(kDocumentPatterns);
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    // Folders drop out here too, since isFile is false for them.
    if (MatchesAnySpec(path, documents) || !QFileInfo(path).isFile()) continue;
    // Qt probes the file itself; an empty format means that it has no reader for it.
    if (!QImageReader::imageFormat(path).isEmpty()) out.push_back(path);
  }
  return out;
}

bool InsertPictureFile(const QString& path) {
  // The drop lands on the active document, whatever sketch was current.
  Sketch* sketch = CommandHostSvc().ActiveDocumentSketch();
  if (sketch == nullptr) return false;
  // CreatePictureObject takes no sketch argument, so the target has to be made current before that
  // call.
  ScopedCurrentSketch scope(sketch);
  PictureImage* image = LoadPictureFromFile(path, false, AppPreferences().resolution);
  if (image == nullptr) return false;
  const PictureEntry entry{image, image->width, image->height};
  const ShortRect& r = sketch->visibleRect;
  // Dividing by 2.0 keeps halves: edges 0 and 635 give 317.5.
  const PointD centre{(r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0};
  return CreatePictureObject(entry, kGenusPicture, kPictureCentredOnPoint, centre) != nullptr;
}

}  // namespace vel
