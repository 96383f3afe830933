#pragma once
// Plays enhanced-metafile records through QPainter: the drawing, path,
// text, bitmap and state records a document's metafile pictures carry.
// Unknown records are skipped; a metafile whose records do not hold
// together plays nothing.
#include <QImage>
#include <cstddef>
#include <cstdint>

namespace vel {

struct PictureImage;

// Plays the metafile so that its frame fills the image. False (the image
// possibly half drawn) when the bytes are no metafile or a record is
// malformed or cut short.
bool PlayEmf(const uint8_t* data, size_t size, QImage* image);

// A picture of that size (transparent where nothing is drawn) with the
// metafile played into it; null when it does not play.
PictureImage* PictureFromEmf(const uint8_t* data, size_t size, int32_t width, int32_t height);

}  // namespace vel
