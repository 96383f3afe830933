#pragma once
// The bands of still objects a view keeps while other objects move
// (engine/paint/paint_split.h): pictures of the view's client area, the first
// opaque with the background, the others transparent. A repaint then
// paints only the moving objects and composites the bands between them.
// A band that draws nothing has no picture (band 0 is then the background
// alone); the pictures' memory is kept from one drag to the next, since
// touching fresh memory costs more than painting into it.
#include <QImage>
#include <QThreadPool>
#include <cstdint>
#include <vector>

#include "engine/base/geometry_types.h"
#include "engine/paint/paint_split.h"
#include "render/colors.h"
#include "render/device_context.h"

namespace vel {

class PaintRecording;
class RenderContext;
struct Sketch;

class BandCache {
 public:
  // A band above the first is composited tile by tile, leaving out the
  // tiles that hold no drawing.
  static constexpr int32_t kTile = 64;

  // What the pictures were painted for; they serve only while it holds.
  struct Key {
    Sketch* sketch = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    QPoint origin;  // logical coordinates of the client area's top left
    ShortRect clipRect{0, 0, 0, 0};
    ColorRef background = 0;
    ColorRef ink = 0;
    ColorRef markColour = 0;
    ColorRef highlight = 0;
    ColorRef highlightOnBackground = 0;
    int32_t redrawMargin = 0;
    bool operator==(const Key&) const = default;
  };

  PaintSplit& Split() { return split_; }
  const PaintSplit& Split() const { return split_; }
  bool Valid() const { return valid_; }
  const Key& CacheKey() const { return key_; }
  int32_t BandCount() const { return bandCount_; }
  // A band's picture; a null image for a band that draws nothing.
  const QImage& Band(int32_t band) const;
  bool BandEmpty(int32_t band) const { return Band(band).isNull(); }
  // Tiles of kTile pixels square of a band above the first that hold any
  // drawing.
  int32_t DrawnTileCount(int32_t band) const;

  // Paints every band of the sketch's planned split over the area (logical
  // coordinates, the whole client area; device: the same in pixels)
  // through the context, which must not be painting. False when a picture
  // cannot be made; the cache is then empty.
  bool Build(Sketch& sketch, RenderContext* context, const ShortRect& area, const ShortRect& device,
             const Key& key);
  // With a recording (made for a device of the key's size), each band is
  // recorded and the recording played in rows on the pool's threads as a
  // view's threaded repaint does (band_replay.h), the drawing code running
  // once on this thread; a band whose recording cannot be played there is
  // painted straight.
  struct Playback {
    PaintRecording* recording = nullptr;
    int32_t rows = 0;  // fewer than two: painted straight
    QThreadPool* pool = nullptr;
  };
  bool Build(Sketch& sketch, RenderContext* context, const ShortRect& area, const ShortRect& device,
             const Key& key, const Playback& playback);
  // Draws a band into the target over the area (logical coordinates):
  // band 0 replaces the pixels, later bands go over them.
  void Composite(int32_t band, DeviceContext* target, const ShortRect& area) const;
  // Forgets the bands; their pictures' memory stays for the next ones.
  void Drop();
  // Makes sure that this many pictures of the size are at hand, their
  // memory touched, so that the next bands of that size are made without
  // waiting on fresh memory (for an idle moment).
  void ReservePictures(int32_t width, int32_t height, int32_t count);
  // Pictures of the size kept, in use or not.
  int32_t KeptPictureCount(int32_t width, int32_t height) const;
  // Gives the pictures' memory back.
  void ReleasePictures();

 private:
  void FindDrawnTiles(int32_t band);
  // The index of a kept picture of the size from next on, or of a new one;
  // -1 when none can be made.
  int32_t TakePicture(int32_t width, int32_t height, size_t* next);
  // Paints one band through the context onto its picture.
  void PaintBand(Sketch& sketch, RenderContext* context, int32_t band, const ShortRect& area,
                 const ShortRect& device, const Key& key, const Playback& playback);

  PaintSplit split_;
  // The pictures kept, and each band's among them (-1: an empty band). A
  // picture is never shared, so that painting it copies nothing.
  std::vector<QImage> pictures_;
  std::vector<int32_t> pictureOf_;
  int32_t bandCount_ = 0;
  std::vector<std::vector<uint8_t>> drawnTiles_;
  int32_t tilesAcross_ = 0;
  int32_t tilesDown_ = 0;
  Key key_;
  // The colour band 0 is painted over with: an empty band 0 is that alone.
  ColorRef background_ = 0;
  bool valid_ = false;
};

}  // namespace vel
