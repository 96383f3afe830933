#pragma once
// Marker ink on Qt: the session's strokes painted over the sketch (erasing
// strokes wipe the ink of earlier ones, never the sketch) and turned into
// the image a committed session becomes. The settings are the program's:
// the app supplies them by overriding Settings.
#include <QImage>
#include <vector>

#include "interaction/marker_ink.h"

class QPainter;

namespace vel {

// Paints the strokes with the painter, whose coordinates are sketch pixels.
void PaintInkStrokes(QPainter* painter, const std::vector<InkStroke>& strokes);
// The strokes within the area as a transparent image of its size.
QImage RenderInkArea(const std::vector<InkStroke>& strokes, const ShortRect& area);

class InkLayerHost : public MarkerInkHost {
 public:
  // The active view's last pointer sample.
  bool LastPointerSample(InkPoint* point) override;
  void PaintInk(DrawContext* dc, const ShortRect& rect, const std::vector<InkStroke>& strokes,
                const ShortRect* outlined) override;
  bool MakeInkImage(const std::vector<InkStroke>& strokes, const ShortRect& area,
                    PictureEntry* image) override;
};

}  // namespace vel
