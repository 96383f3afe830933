/*
 * Turns a copy into MIME data and finds the program's own formats in such data again.
 * CopyToClipboard has BuildClipboardData collect the formats; for a single picture object that
 * tries CopyPictureToMime first and falls back to rendering the picture's place in the sketch. The
 * sketch block and the text are added independently of the pictures. On the way back formats are
 * recognised by their names, and the block is handed on undecoded.
 */
#include "app/clipboard/clipboard_exchange.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "app/clipboard/sketch_pictures.h"
#include "constructions/picture.h"
#include "constructions/picture_store.h"
#include "document/clipboard_block.h"
#include "document/preferences.h"
#include "engine/sketch/genus_table.h"
#include "render/picture_image.h"

namespace vel {

namespace {

QString Mime(int32_t index) {
  return QString::fromLatin1(ClipboardMimeType(index));
}

// An empty array stands for a failed encoding; PutBitmap then leaves the PNG out and keeps the
// image.
QByteArray PngOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return {};
  return bytes;
}

// The bitmap of the copy goes out opaque, as device-independent bitmaps
// carry no alpha: white shows through.
QImage OverWhite(const QImage& image) {
  QImage out(image.size(), QImage::Format_RGB32);
  // A new QImage has undefined pixels, so the white must be laid down before drawing.
  out.fill(Qt::white);
  QPainter painter(&out);
  painter.drawImage(0, 0, image);
  painter.end();
  return out;
}

void PutBitmap(QMimeData* data, const QImage& image) {
  data->setImageData(image);
  const QByteArray png = PngOf(image);
  if (!png.isEmpty()) data->setData(QString::fromLatin1(kPngMimeType), png);
}

}  // namespace

bool CopyPictureToMime(GObj* obj, QMimeData* data) {
  if (!IsPicture(obj) || data == nullptr) return false;
  Picture* p = AsPicture(obj);
  const PictureEntry* entry = PictureStore::Get(p->imageId);
  if (entry == nullptr || entry->handle == nullptr) return false;
  // The corners may be rotated or skewed, so the box around them is built from all of them.
  double minX = p->corners[0].x;
  double maxX = minX;
  double minY = p->corners[0].y;
  double maxY = minY;
  for (const PointD& c : p->corners) {
    minX = std::min(minX, c.x);
    maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y);
    maxY = std::max(maxY, c.y);
  }
  // Checked before the conversions below, as an infinite value has no int32_t form. The limit is
  // on the width and height, not on the position.
  if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) ||
      !std::isfinite(maxY) || maxX - minX > 32767 || maxY - minY > 32767) {
    return false;
  }
  // Rounds outwards so that partly covered pixels are kept: 10.2 to 20.7 becomes 10 to 21.
  const auto left = static_cast<int32_t>(std::floor(minX));
  const auto top = static_cast<int32_t>(std::floor(minY));
  const auto right = static_cast<int32_t>(std::ceil(maxX));
  const auto bottom = static_cast<int32_t>(std::ceil(maxY));
  // Filled by position: tx comes third and ty last.
  const PicturePlacement map{p->placement.a, p->placement.b, p->placement.tx,
                             p->placement.c, p->placement.d, p->placement.ty};
  PictureImage* shown = TransformPictureImage(left, top, right, bottom, entry->handle, map);
  if (shown == nullptr) return false;
  // Starts at (1, 1), leaving out the bitmap's first row and column. The copy is deep, so it stays
  // valid after shown is freed.
  const QImage own = shown->bitmap.copy(1, 1, shown->width, shown->height);
  std::vector<uint8_t> png;
  const bool encoded = EncodePictureToPng(shown, &png);
  // Freed before the checks below, so that each way out has released it.
  FreePictureImage(shown);
  if (own.isNull()) return false;
  // The plain image is laid over white, while the PNG was encoded from the transformed picture
  // itself.
  data->setImageData(OverWhite(own));
  if (encoded) {
    const QByteArray bytes(reinterpret_cast<const char*>(png.data()),
                           static_cast<qsizetype>(png.size()));
    data->setData(Mime(kClipPng), bytes);
    data->setData(QString::fromLatin1(kPngMimeType), bytes);
  }
  const GenusDesc* genus = GetGenus(obj->genus);
  // An unknown genus gives 0, which matches neither code, and no tag is written.
  const int32_t code = genus != nullptr ? genus->fileCode : 0;
  if (code == kDrawingGenusCode || code == kPictureGenusCode) {
    const auto tag = GenusTagBytes(code);
    data->setData(Mime(code == kDrawingGenusCode ? kClipDrawingGenus : kClipPictureGenus),
                  QByteArray(reinterpret_cast<const char*>(tag.data()), 3));
  }
  return true;
}

QMimeData* BuildClipboardData(Sketch* sketch, const ClipboardCopy& copy) {
  auto* data = new QMimeData;
  ShortRect rect = copy.rect;
  bool render = copy.renderPictures;
  if (copy.picture != nullptr) {
    // On failure rendering is forced, even if the copy did not ask for pictures.
    if (!CopyPictureToMime(copy.picture, data)) {
      // No picture of its own: the pictures of its place on the screen.
      rect = copy.picture->screenRect;
      render = true;
    }
  }
  const Preferences& prefs = AppPreferences();
  if (render && sketch != nullptr && !rect.IsEmpty()) {
    if (prefs.clipboardBitmapOnly != 1) {
      const QByteArray svg = RecordSketchSvg(sketch, rect);
      if (!svg.isEmpty()) data->setData(QString::fromLatin1(kSvgMimeType), svg);
    }
    // A setting of 0 renders at 1, and 20 at 8.
    const int32_t scale = std::clamp(prefs.clipboardBitmapScale, 1, 8);
    const QImage bitmap = RenderSketchBitmap(sketch, rect, scale);
    if (!bitmap.isNull()) PutBitmap(data, OverWhite(bitmap));
  }
  // An empty block means none, so the format is left out and HasSketchData stays false for this
  // data.
  if (!copy.block.empty()) {
    data->setData(Mime(kClipScript), QByteArray(reinterpret_cast<const char*>(copy.block.data()),
                                                static_cast<qsizetype>(copy.block.size())));
  }
  // Tests whether a text was given, not whether it has characters: an empty string is still set.
  if (copy.text) data->setText(*copy.text);
  return data;
}

bool CopyToClipboard(Sketch* sketch, const ClipboardCopy& copy, QClipboard* clipboard) {
  QClipboard* board = clipboard != nullptr ? clipboard : QGuiApplication::clipboard();
  if (board == nullptr) return false;
  // The clipboard takes ownership of the data, so nothing is deleted here.
  board->setMimeData(BuildClipboardData(sketch, copy));
  return true;
}

bool ReadClipboardDocument(const QMimeData* data, std::vector<uint8_t>* block, bool* older) {
  // Both outputs are reset first, so a false return leaves an empty block and older false.
  block->clear();
  *older = false;
  if (data == nullptr) return false;
  QByteArray bytes;
  // The current format wins when both are present.
  if (data->hasFormat(Mime(kClipScript))) {
    bytes = data->data(Mime(kClipScript));
  } else if (data->hasFormat(Mime(kClipScriptOld))) {
    bytes = data->data(Mime(kClipScriptOld));
    *older = true;
  } else {
    return false;
  }
  block->assign(bytes.begin(), bytes.end());
  return true;
}

bool HasSketchData(const QMimeData* data) {
  return data != nullptr &&
         (data->hasFormat(Mime(kClipScript)) || data->hasFormat(Mime(kClipScriptOld)));
}

int32_t GetClipboardPictureGenus(const QMimeData* data) {
  if (data == nullptr) return 0;
  // The drawing tag wins if both are there. The presence of the format decides; its bytes are not
  // read.
  if (data->hasFormat(Mime(kClipDrawingGenus))) return kDrawingGenusCode;
  if (data->hasFormat(Mime(kClipPictureGenus))) return kPictureGenusCode;
  return 0;
}

const QMimeData* SystemClipboardData() {
  QClipboard* board = QGuiApplication::clipboard();
  return board != nullptr ? board->mimeData() : nullptr;
}

}  // namespace vel
