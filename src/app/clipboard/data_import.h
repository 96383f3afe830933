#pragma once
// Pictures out of dropped or pasted data: image files (and internet
// shortcut files naming one), the program's own PNG format, bitmaps and SVG
// drawings. The Windows virtual-file streams and the internet cache have no
// counterpart here: a shortcut to a web address yields no picture.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

#include "constructions/picture_store.h"

class QMimeData;

namespace vel {

// The acceptable items: the dropped local files that are images or
// internet shortcuts, else 1 when image data is offered, else 0.
int32_t CountDroppableItems(const QMimeData* data);

// Hears each picture; takes it over (false: the import stops). The entry
// is freed by the callee.
using PictureCallback = std::function<bool(PictureEntry picture)>;
// Feeds every picture of the data to the callback, from the first source
// that yields any: files, the private PNG format, the bitmap, the SVG
// drawing. With keepSize pictures keep their own pixel size, else they are
// scaled from their resolution to the working one. The number of pictures
// handed over.
int32_t ImportDataObject(const QMimeData* data, const PictureCallback& callback, bool keepSize);

// The target of an internet shortcut's bytes: the URL after
// "[InternetShortcut]\r\nURL=" up to the next carriage return; empty when
// the bytes do not begin so.
QString InternetShortcutUrl(const QByteArray& bytes);

// A picture for the picture commands: the one handed in, else the last
// picture the clipboard offers, with its genus (the clipboard's genus tag,
// else a picture).
struct ClipboardPictureRequest {
  PictureEntry picture;
  int32_t genus = 0;
};
bool ImportClipboardData(const QMimeData* data, ClipboardPictureRequest* request, bool keepSize);

}  // namespace vel
