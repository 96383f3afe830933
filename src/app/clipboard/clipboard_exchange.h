#pragma once
// The system clipboard as Copy, Cut and Paste use it. A copy offers, each
// only when it could be made: an SVG drawing of the selection (the vector
// picture; left out when the preferences ask for bitmaps only), a bitmap
// of it at the clipboard scale (as an image and as PNG), the private
// sketch block, and text; a single picture object offers its own PNG, its
// bitmap and its genus tag instead of the sketch block.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/base/geometry_types.h"

class QClipboard;
class QMimeData;

namespace vel {

struct GObj;
struct Sketch;

inline constexpr char kSvgMimeType[] = "image/svg+xml";
inline constexpr char kPngMimeType[] = "image/png";

struct ClipboardCopy {
  ShortRect rect;           // what the pictures show, in sketch units
  GObj* picture = nullptr;  // a single copied picture object
  bool renderPictures = false;
  std::vector<uint8_t> block;  // the private sketch block; empty: none
  std::optional<QString> text;
};

// The data a copy puts on the clipboard (owned by the caller).
QMimeData* BuildClipboardData(Sketch* sketch, const ClipboardCopy& copy);
// Puts it on the clipboard (null: the application's); false when there is
// no clipboard.
bool CopyToClipboard(Sketch* sketch, const ClipboardCopy& copy, QClipboard* clipboard = nullptr);
// A picture object's own formats into the data; whether a bitmap was made.
bool CopyPictureToMime(GObj* picture, QMimeData* data);

// The private block on the data: the current format's, else the older
// format's (older set); false when neither is there.
bool ReadClipboardDocument(const QMimeData* data, std::vector<uint8_t>* block, bool* older);
bool HasSketchData(const QMimeData* data);
// 98 when the drawing genus tag is there, else 78 for the picture tag,
// else 0.
int32_t GetClipboardPictureGenus(const QMimeData* data);
// The application's clipboard data, or null.
const QMimeData* SystemClipboardData();

}  // namespace vel
