/*
 * Fills the cells of a transformed picture, strokes its wireframe, and lends the evaluation a
 * pixel sampler. The install function hooks the drawing into the trace kind's row and the sampler
 * into the module hooks. Plain drawing checks the cell grid, clips to the paint rectangle, tries
 * the back buffer if asked, and fills polygon by polygon when that gives no image. A sampler is
 * opened, set to a row, read along it and closed; the chosen row is state kept in the sampler
 * between calls.
 */
#include "render/transformed_picture_draw.h"

#include <QPointF>
#include <cmath>
#include <new>
#include <vector>

#include "constructions/locus.h"
#include "constructions/picture_sampling.h"
#include "constructions/transformed_picture.h"
#include "engine/services/modules.h"
#include "render/draw_rules.h"
#include "render/gl_back_buffer.h"
#include "render/graphics.h"
#include "render/object_drawing.h"
#include "render/picture_image.h"
#include "render/render_context.h"
#include "render/shape_primitives.h"

namespace vel {
namespace {

// --- the sampler ---------------------------------------------------------------

struct Sampler {
  LockedPicturePixels locked;
  // Points at locked in the same object once OpenSampler has run, so a Sampler must stay where it
  // was allocated.
  RowSampler rows;
};

// Lattice coordinates run over the picture's own pixels, whose centres lie
// half a pixel in; the bordered bitmap starts one pixel further out.
double ToBitmap(double v) {
  // The centre of the first pixel, 0.5, becomes 1.0, just past the border pixel. A value that is
  // not finite becomes 0.0, so no NaN reaches the row and pixel lookups.
  return std::isfinite(v) ? v + 0.5 : 0.0;
}

PictureSampler* OpenSampler(const PictureImage* image) {
  auto* s = new (std::nothrow) Sampler;
  if (s == nullptr) return nullptr;
  if (!LockPicturePixels(image, &s->locked) || s->locked.width < 1 || s->locked.height < 1) {
    delete s;
    return nullptr;
  }
  s->rows.locked = &s->locked;
  // Chooses a first row pair, so SampleAt has rows to read even before SelectRow is called. 0.5 is
  // already a bitmap coordinate, what ToBitmap gives for 0.
  SampleRowPair(0.5, &s->rows);
  return reinterpret_cast<PictureSampler*>(s);
}

void CloseSampler(PictureSampler* sampler) {
  auto* s = reinterpret_cast<Sampler*>(sampler);
  if (s == nullptr) return;
  UnlockPicturePixels(&s->locked);
  delete s;
}

void SelectRow(PictureSampler* sampler, double v) {
  auto* s = reinterpret_cast<Sampler*>(sampler);
  if (s != nullptr) SampleRowPair(ToBitmap(v), &s->rows);
}

uint32_t SampleAt(const PictureSampler* sampler, double u) {
  const auto* s = reinterpret_cast<const Sampler*>(sampler);
  uint32_t colour = 0;
  if (s != nullptr) SamplePixelPair(s->rows, &colour, ToBitmap(u));
  return colour;
}

// --- drawing -------------------------------------------------------------------

struct Feeder {
  RenderContext* context;
  QPen pen;
  std::vector<QPointF> points;
};

// Gathers one polyline at a time: op 0 starts a line and drops the points of the last one, op 1
// adds a point, and op 2 strokes what was gathered without using its own x and y.
int32_t FeedPolylinePoint(int32_t op, void* data, double x, double y, int32_t hint) {
  auto* f = static_cast<Feeder*>(data);
  switch (op) {
    case 0:
      f->points.clear();
      f->points.reserve(static_cast<size_t>(hint > 0 ? hint : 0) + 1);
      f->points.emplace_back(x, y);
      return 0;
    case 1:
      f->points.emplace_back(x, y);
      return 0;
    case 2: {
      Graphics* g = f->context->CurrentGraphics();
      if (g != nullptr && f->points.size() > 1) {
        g->DrawLines(f->pen, f->points.data(), static_cast<int32_t>(f->points.size()));
      }
      return 0;
    }
    default:
      return 0;
  }
}

void DrawWireframe(RenderContext* context, GObj* obj, bool selection) {
  if (context->sketch == nullptr) return;
  ObjectDrawScope scope(context, obj);
  try {
    // The highlight is for a selected object that is not emphasized; an emphasized one keeps the
    // mark colour even when selected.
    const ColorRef colour = selection && obj->displayFlags != kDisplayEmphasized
                                ? context->highlight
                                : context->markColour;
    QPen pen(ArgbToQColor(MakeArgbColor(colour, 1.0)), 2);
    Feeder feeder{context, pen, {}};
    TransformedPicture::DrawWireframe(*context->sketch, obj, &FeedPolylinePoint, &feeder,
                                      selection ? 1 : 0);
  } catch (const std::bad_alloc&) {
  }
}

bool DrawAccelerated(RenderContext* context, GObj* obj, const ShortRect& area, int32_t columns,
                     int32_t rows, float alpha) {
  if (!GlBackBuffer::BeginFrame(area)) return false;
  GlBackBuffer::DrawCellMesh(TransformedPicture::Cells(obj), columns, rows);
  const QImage image = GlBackBuffer::ReadBack();
  // The frame is closed before the image is looked at, so a failed read-back ends it too; false
  // then sends the caller to the cell-by-cell fill.
  GlBackBuffer::EndFrame();
  if (image.isNull()) return false;
  const int32_t previous = context->SetDrawingMode(kModeVector);
  Graphics* g = context->CurrentGraphics();
  if (g != nullptr) {
    g->DrawImage(image, QRectF(area.left, area.top, image.width(), image.height()),
                 QRectF(0, 0, image.width(), image.height()), alpha);
  }
  context->SetDrawingMode(previous);
  return true;
}

void DrawCellByCell(RenderContext* context, GObj* obj, int32_t columns, int32_t rows, float alpha) {
  ObjectDrawScope scope(context, obj);
  const PictureCell* cells = TransformedPicture::Cells(obj);
  QBrush brush(Qt::SolidPattern);
  for (int64_t i = 0, n = int64_t{columns} * rows; i < n; ++i) {
    const PictureCell& cell = cells[i];
    if (cell.valid == 0) continue;
    // Scales the cell's own alpha by the object's: 200 at a factor of 0.5 gives 100.
    const auto a = static_cast<uint32_t>(static_cast<float>(cell.colour >> 24) * alpha);
    brush.setColor(ArgbToQColor((cell.colour & 0xFFFFFFu) | (a & 0xFFu) << 24));
    FillPolygonS(cell.corners, 4, context, brush);
  }
}

void DrawPlain(DrawContext* dc, const TraceFamily& family) {
  DrawTransformedPictureCells(dc, family.owner, AccelerationPreference() == kAccelerationOpenGL);
}

void DrawSelected(DrawContext* dc, const TraceFamily& family) {
  RenderContext* context = AsRenderContext(dc);
  if (context != nullptr && family.owner != nullptr) DrawWireframe(context, family.owner, true);
}

}  // namespace

bool DrawTransformedPictureCells(DrawContext* dc, GObj* obj, bool accelerated) {
  RenderContext* context = AsRenderContext(dc);
  int32_t columns = 0;
  int32_t rows = 0;
  // The fill walks columns * rows cells, so a grid that claims more than the locus has samples is
  // refused: 20 by 10 needs a sampleCount of at least 200.
  if (context == nullptr || context->sketch == nullptr ||
      TransformedPicture::Cells(obj) == nullptr ||
      !TransformedPicture::GridSize(*context->sketch, obj, &columns, &rows) ||
      int64_t{columns} * rows > AsLocus(obj)->sampleCount) {
    return false;
  }
  ShortRect area = obj->screenRect;
  if (ShortRect::Intersect(context->paintRect, &area) == 0 || area.IsEmpty()) return false;
  const float alpha = ObjectAlphaFactor(obj);
  const bool drawn = accelerated && DrawAccelerated(context, obj, area, columns, rows, alpha);
  if (!drawn) DrawCellByCell(context, obj, columns, rows, alpha);
  if (obj->displayFlags == kDisplayEmphasized) DrawWireframe(context, obj, false);
  return drawn;
}

void InstallTransformedPictureDrawing(Modules& modules) {
  TraceKind* row = MutableTraceKind(kTraceKindTransformedPicture);
  row->drawFamily = &DrawPlain;
  row->drawFamilySelected = &DrawSelected;
  PictureSamplerServices sampling;
  sampling.open = &OpenSampler;
  sampling.close = &CloseSampler;
  sampling.selectRow = &SelectRow;
  sampling.sampleAt = &SampleAt;
  modules.Hooks<PictureSamplerServices>().Install(sampling);
}

}  // namespace vel
