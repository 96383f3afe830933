/*
 * Loads pictures from dropped or pasted data and passes them to a callback. Local files come
 * first; in-memory formats are tried when no file has loaded, and the first that loads ends the
 * search. The callback takes over the picture it is given, since nothing here frees it afterwards.
 * ImportClipboardData is such a user: it keeps the last picture and adds the genus.
 */
#include "app/clipboard/data_import.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

#include "app/clipboard/clipboard_exchange.h"
#include "constructions/picture.h"
#include "constructions/picture_create.h"
#include "document/clipboard_block.h"
#include "document/preferences.h"
#include "engine/base/genus.h"
#include "render/picture_image.h"

namespace vel {

namespace {

// Internet shortcut files are small; anything larger is not one.
constexpr qint64 kShortcutFileRoom = 65536;
// Matched byte for byte, line break included, so a file with another key before URL gives no
// address.
constexpr char kShortcutHead[] = "[InternetShortcut]\r\nURL=";

bool IsShortcutFile(const QString& path) {
  return path.endsWith(QStringLiteral(".url"), Qt::CaseInsensitive);
}

// A file whose extension an installed image reader claims.
bool IsImageFile(const QString& path) {
  // Lower case makes "Photo.PNG" match the reader's "png"; a name without an extension is no image
  // here.
  const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
  return !suffix.isEmpty() && QImageReader::supportedImageFormats().contains(suffix);
}

// Keeps the order of the drop and leaves out remote addresses, folders, missing files and other
// file types.
QStringList DroppedFiles(const QMimeData* data) {
  QStringList out;
  if (data == nullptr || !data->hasUrls()) return out;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    if (QFileInfo(path).isFile() && (IsImageFile(path) || IsShortcutFile(path))) out << path;
  }
  return out;
}

// A null image gives an entry with a null handle, which callers test for.
PictureEntry EntryOf(PictureImage* image) {
  if (image == nullptr) return {};
  return PictureEntry{image, image->width, image->height};
}

PictureImage* LoadShortcutTarget(const QString& path, bool keepSize) {
  QFile file(path);
  // A file of exactly 65536 bytes still passes; a larger one is refused unread.
  if (!file.open(QIODevice::ReadOnly) || file.size() > kShortcutFileRoom) return nullptr;
  const QString url = InternetShortcutUrl(file.read(kShortcutFileRoom));
  if (url.isEmpty()) return nullptr;
  const QUrl target(url);
  // Web addresses would need the internet cache, which is not here.
  if (!target.isLocalFile()) return nullptr;
  return LoadPictureFromFile(target.toLocalFile(), keepSize, AppPreferences().resolution);
}

// Returns whether there was a picture, not whether to go on: a refusal by the callback sets stop,
// and the picture still counts as fed.
bool Feed(PictureImage* image, const PictureCallback& callback, int32_t* fed, bool* stop) {
  if (image == nullptr) return false;
  ++*fed;
  if (!callback(EntryOf(image))) *stop = true;
  return true;
}

}  // namespace

QString InternetShortcutUrl(const QByteArray& bytes) {
  const QByteArray head(kShortcutHead);
  if (!bytes.startsWith(head)) return {};
  QByteArray rest = bytes.mid(head.size());
  const qsizetype end = rest.indexOf('\r');
  if (end >= 0) rest.truncate(end);
  return QString::fromUtf8(rest).trimmed();
}

// Judges by names and formats without loading, so the import may feed fewer. In-memory formats
// count as one together, as the import stops at the first that loads.
int32_t CountDroppableItems(const QMimeData* data) {
  if (data == nullptr) return 0;
  const auto files = static_cast<int32_t>(DroppedFiles(data).size());
  if (files > 0) return files;
  if (data->hasImage() || data->hasFormat(QString::fromLatin1(kPngMimeType)) ||
      data->hasFormat(QString::fromLatin1(ClipboardMimeType(kClipPng))) ||
      data->hasFormat(QString::fromLatin1(kSvgMimeType))) {
    return 1;
  }
  return 0;
}

int32_t ImportDataObject(const QMimeData* data, const PictureCallback& callback, bool keepSize) {
  if (data == nullptr || !callback) return 0;
  const int32_t resolution = AppPreferences().resolution;
  int32_t fed = 0;
  bool stop = false;
  // Dropped files, in their order; a file that does not load is skipped.
  for (const QString& path : DroppedFiles(data)) {
    PictureImage* image = IsShortcutFile(path) ? LoadShortcutTarget(path, keepSize)
                                               : LoadPictureFromFile(path, keepSize, resolution);
    Feed(image, callback, &fed, &stop);
    if (stop) return fed;
  }
  // Reached with 0 when no dropped file loaded; the in-memory formats then get their turn.
  if (fed > 0) return fed;
  const auto memory = [&](const QByteArray& bytes) {
    return LoadPictureFromMemory(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                 static_cast<size_t>(bytes.size()), keepSize, resolution);
  };
  const QString own = QString::fromLatin1(ClipboardMimeType(kClipPng));
  // Ends the import once a picture has loaded, whatever the callback answered; data that does not
  // load falls through to the next format.
  if (data->hasFormat(own) && Feed(memory(data->data(own)), callback, &fed, &stop)) return fed;
  if (data->hasFormat(QString::fromLatin1(kPngMimeType)) &&
      Feed(memory(data->data(QString::fromLatin1(kPngMimeType))), callback, &fed, &stop)) {
    return fed;
  }
  if (data->hasImage()) {
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (!image.isNull() &&
        Feed(PictureFromImage(image, keepSize, resolution), callback, &fed, &stop)) {
      return fed;
    }
  }
  if (data->hasFormat(QString::fromLatin1(kSvgMimeType))) {
    // The last format, so the result needs no test; fed already holds the count.
    Feed(memory(data->data(QString::fromLatin1(kSvgMimeType))), callback, &fed, &stop);
  }
  return fed;
}

bool ImportClipboardData(const QMimeData* data, ClipboardPictureRequest* request, bool keepSize) {
  // A picture already in the request is kept, and the data then serves just to choose the genus.
  if (request->picture.handle == nullptr) {
    PictureEntry last;
    ImportDataObject(
        data,
        [&last](PictureEntry picture) {
          // Frees the picture held so far before taking the new one; of three dropped files that
          // load, the third remains.
          FreePictureEntry(&last);
          last = picture;
          return true;
        },
        keepSize);
    request->picture = last;
  }
  if (request->picture.handle == nullptr) return false;
  const int32_t code = GetClipboardPictureGenus(data);
  // Data without a genus tag, such as a picture from another program, becomes an ordinary Picture.
  request->genus = code != 0 ? PictureGenusFromCode(code) : ToIndex(Genus::Picture);
  return true;
}

}  // namespace vel
