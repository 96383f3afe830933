#pragma once
// The draw slots of pictures (ObjectClass::Picture): the image through its placement,
// or a red-crossed placeholder when the image is missing, and the outline
// with its corner handles. The picture class reads its own data, the
// picture store looks images up and the image drawing draws them; they
// reach this drawing through the hooks below.
#include <cstdint>

#include "engine/base/geometry_types.h"

namespace vel {

struct DrawContext;
struct GObj;
struct OutputRecord;
class RenderContext;
// The in-memory image of a picture; opaque here.
struct PictureImage;

// screen = (a·x + b·y + tx, c·x + d·y + ty) of a picture pixel (x, y).
struct PicturePlacement {
  double a = 1;
  double b = 0;
  double tx = 0;
  double c = 0;
  double d = 1;
  double ty = 0;
};

// What the drawing reads of a picture object.
struct PictureView {
  int32_t imageId = 0;  // 1-based in the picture store; 0 none
  PicturePlacement placement;
  PointD corners[4];        // screen corners, in the placement code's order
  int32_t hoverHandle = 4;  // the corner handle under the pointer (0..3), else none
};

// The picture class, its store and the image drawing (a service the
// pictures install); the defaults know no picture, so nothing is drawn.
class PicturePainter {
 public:
  virtual ~PicturePainter() = default;
  // The picture class: false when the object holds no picture data.
  virtual bool ReadPicture(const GObj* /*obj*/, PictureView* /*out*/) { return false; }
  // The store's image of an id; null for a free slot or an id beyond it.
  virtual const PictureImage* StoreImage(int32_t /*id*/) { return nullptr; }
  // Draws the image through the placement at the opacity (0..1); false
  // when it was not drawn (the placeholder is drawn instead).
  virtual bool DrawImage(RenderContext* /*context*/, const PicturePlacement& /*placement*/,
                         float /*opacity*/, const PictureImage* /*image*/) {
    return false;
  }
};

struct PictureDrawing {
  static void Draw(DrawContext* dc, GObj* obj);
  // The outline of the selected look with its handles (the image itself is
  // drawn by Draw).
  static void DrawSelection(DrawContext* dc, GObj* obj);
  // Print and export: the picture moved into output pixels, then drawn.
  static void DrawScaled(DrawContext* dc, GObj* obj, OutputRecord* output);
  // The image, or the placeholder at the display alpha alone.
  static void DrawImageOrPlaceholder(GObj* obj, RenderContext* context, const PictureView& view,
                                     const PictureImage* image);
  // The outline colour as 0xAARRGGBB; false when none is drawn.
  static bool OutlineColor(const GObj* obj, const RenderContext* context, bool selection,
                           uint32_t* argb);
  static void DrawOutline(RenderContext* context, GObj* obj, const PictureView& view,
                          bool selection);
};

}  // namespace vel
