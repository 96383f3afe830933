/*
 * Replays an enhanced metafile onto a QImage. PlayEmf reads the header, lets Player work out the
 * map from the reference device to the image, then feeds it the records in file order. Records
 * change the drawing state, the object table or the open path, or paint with what earlier records
 * left there, so their order matters. Coordinates stay logical until something is painted, when
 * the world, page and device transforms are combined. Success needs a well-formed stream that
 * reaches its end record. PictureFromEmf plays into a temporary image and copies the result into a
 * bordered picture.
 */
#include "render/emf_player.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "metafile/emf_reader.h"
#include "render/picture_image.h"

namespace vel {
namespace {

// Record type numbers of the metafile format. The 16-bit types 85 to 89 run in the same order as
// their 32-bit forms 2 to 6, and Play relies on that when it converts one to the other by
// subtraction.
enum : uint32_t {
  kPolyBezier = 2,
  kPolygon = 3,
  kPolyline = 4,
  kPolyBezierTo = 5,
  kPolylineTo = 6,
  kPolyPolyline = 7,
  kPolyPolygon = 8,
  kSetWindowExtEx = 9,
  kSetWindowOrgEx = 10,
  kSetViewportExtEx = 11,
  kSetViewportOrgEx = 12,
  kEof = 14,
  kSetMapMode = 17,
  kSetBkMode = 18,
  kSetPolyFillMode = 19,
  kSetStretchBltMode = 21,
  kSetTextAlign = 22,
  kSetTextColor = 24,
  kSetBkColor = 25,
  kMoveToEx = 27,
  kIntersectClipRect = 30,
  kSaveDc = 33,
  kRestoreDc = 34,
  kSetWorldTransform = 35,
  kModifyWorldTransform = 36,
  kSelectObject = 37,
  kCreatePen = 38,
  kCreateBrushIndirect = 39,
  kDeleteObject = 40,
  kEllipse = 42,
  kRectangle = 43,
  kRoundRect = 44,
  kArc = 45,
  kChord = 46,
  kPie = 47,
  kLineTo = 54,
  kBeginPath = 59,
  kEndPath = 60,
  kCloseFigure = 61,
  kFillPath = 62,
  kStrokeAndFillPath = 63,
  kStrokePath = 64,
  kAbortPath = 68,
  kStretchDiBits = 81,
  kExtCreateFontIndirectW = 82,
  kExtTextOutW = 84,
  kPolyBezier16 = 85,
  kPolygon16 = 86,
  kPolyline16 = 87,
  kPolyBezierTo16 = 88,
  kPolylineTo16 = 89,
  kPolyPolyline16 = 90,
  kPolyPolygon16 = 91,
  kExtCreatePen = 95,
};

// This bit in an object index marks a stock object; the remaining bits are its number. 0x80000007
// is stock object 7, the black pen, and not slot 7 of the object table.
constexpr uint32_t kStockObject = 0x80000000u;
constexpr int kMaxSavedStates = 1024;
// Text taller than this (image pixels) is not drawn: a few bytes of font
// must not ask the rasteriser for giant glyphs.
constexpr double kMaxTextPixels = 4096;

// A colour reference holds red in its lowest byte, then green, then blue. 0x00FF8000 gives red 0,
// green 128 and blue 255.
QColor ColorOf(uint32_t colorRef) {
  return QColor(static_cast<int>(colorRef & 0xFF), static_cast<int>((colorRef >> 8) & 0xFF),
                static_cast<int>((colorRef >> 16) & 0xFF));
}

// The defaults are those of the stock black pen: solid and one pixel wide. StockPen relies on them
// and changes just what differs.
struct PenData {
  bool none = false;
  double width = 0;  // logical units; 0 draws one pixel
  Qt::PenStyle style = Qt::SolidLine;
  Qt::PenCapStyle cap = Qt::RoundCap;
  Qt::PenJoinStyle join = Qt::RoundJoin;
  QColor color = Qt::black;
};

struct BrushData {
  bool none = false;
  Qt::BrushStyle style = Qt::SolidPattern;
  QColor color = Qt::white;
};

struct FontData {
  double height = 0;  // logical; negative: the em height, positive: the cell height
  double escapement = 0;
  int weight = 400;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  QString face;
};

// One entry of the object table. kind says which of the three descriptions counts; kNone marks a
// free slot, and selecting such a slot changes nothing.
struct Object {
  enum Kind { kNone, kPen, kBrush, kFont } kind = kNone;
  PenData pen;
  BrushData brush;
  FontData font;
};

// What a SaveDC record keeps and a RestoreDC record brings back, copied as a whole. The clip
// region is not in here because the painter holds it, so Player saves and restores the painter in
// step with these states. The pen, brush and font are copies, not references to table entries.
struct DcState {
  PenData pen;
  BrushData brush;
  FontData font;
  QColor textColor = Qt::black;
  QColor bkColor = Qt::white;
  bool bkOpaque = true;
  uint32_t textAlign = 0;
  uint32_t stretchMode = 3;  // COLORONCOLOR: nearest pixels
  Qt::FillRule fillRule = Qt::OddEvenFill;
  uint32_t mapMode = 1;
  QPointF windowOrg{0, 0};
  QPointF windowExt{1, 1};
  QPointF viewportOrg{0, 0};
  QPointF viewportExt{1, 1};
  QTransform world;
  QPointF position{0, 0};
};

// Clears ok for numbers that are not pens, so that Select can go on to try the brushes. 7 and 19
// keep the default black pen.
PenData StockPen(uint32_t index, bool* ok) {
  PenData pen;
  *ok = true;
  if (index == 6) {
    pen.color = Qt::white;
  } else if (index == 8) {
    pen.none = true;
  } else if (index != 7 && index != 19) {
    *ok = false;
  }
  return pen;
}

// Numbers 0 to 4 run from white to black through the greys, 5 is the empty brush and 18 keeps the
// default white. Other numbers clear ok.
BrushData StockBrush(uint32_t index, bool* ok) {
  BrushData brush;
  *ok = true;
  static const int kGreys[] = {255, 192, 128, 64, 0};
  if (index <= 4) {
    brush.color = QColor(kGreys[index], kGreys[index], kGreys[index]);
  } else if (index == 5) {
    brush.none = true;
  } else if (index != 18) {
    *ok = false;
  }
  return brush;
}

// The line style sits in the low four bits; the bits above hold the cap, the join and the pen
// type, which the caller reads itself. Styles without a case here draw solid.
Qt::PenStyle PenStyleOf(uint32_t style) {
  switch (style & 0xF) {
    case 1:
      return Qt::DashLine;
    case 2:
      return Qt::DotLine;
    case 3:
      return Qt::DashDotLine;
    case 4:
      return Qt::DashDotDotLine;
    case 5:
      return Qt::NoPen;
    default:
      return Qt::SolidLine;
  }
}

Qt::BrushStyle HatchOf(uint32_t hatch) {
  switch (hatch) {
    case 0:
      return Qt::HorPattern;
    case 1:
      return Qt::VerPattern;
    case 2:
      return Qt::FDiagPattern;
    case 3:
      return Qt::BDiagPattern;
    case 4:
      return Qt::CrossPattern;
    default:
      return Qt::DiagCrossPattern;
  }
}

QString TextOf(const std::vector<uint16_t>& units) {
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(units.data()),
                            static_cast<qsizetype>(units.size()));
}

// The corners may come in either order, so the rectangle is normalized: left 50 and right 10
// become 10 to 50.
QRectF RectOf(const EmfRect& r) {
  return QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)).normalized();
}

QPointF PointOf(const EmfPoint& p) {
  return QPointF(p.x, p.y);
}

class Player {
 public:
  // The table gets the size the header asks for, up to kMaxEmfObjects. If even that cannot be
  // allocated it stays empty; Slot then returns null for each index and records that create
  // objects are passed over, while drawing goes on with the current state.
  Player(QPainter* painter, const EmfHeader& header, const QSizeF& target)
      : painter_(painter), header_(header), target_(target) {
    try {
      objects_.resize(std::min(header.handles, kMaxEmfObjects));
    } catch (const std::bad_alloc&) {
      objects_.clear();
    }
  }

  // The reference device's pixels of the frame map onto the target.
  bool SetUpDevice() {
    // The frame is in hundredths of a millimetre. With a device of 1920 pixels over 480 mm there
    // are 4 pixels per mm, so a frame edge at 10000 is 100 mm or pixel 400. If the frame starts at
    // 0 and the target is 200 wide, the horizontal scale is 0.5.
    const EmfRect& f = header_.frame;
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    if (header_.devicePixels[0] > 0 && header_.devicePixels[1] > 0 &&
        header_.deviceMillimetres[0] > 0 && header_.deviceMillimetres[1] > 0) {
      pixelsPerMmX_ = static_cast<double>(header_.devicePixels[0]) / header_.deviceMillimetres[0];
      pixelsPerMmY_ = static_cast<double>(header_.devicePixels[1]) / header_.deviceMillimetres[1];
      left = f.left / 100.0 * pixelsPerMmX_;
      right = f.right / 100.0 * pixelsPerMmX_;
      top = f.top / 100.0 * pixelsPerMmY_;
      bottom = f.bottom / 100.0 * pixelsPerMmY_;
    } else {
      // Without a usable device size the bounds serve instead. They are in device pixels and
      // include their last row and column, hence the added 1: bounds from 0 to 99 are 100 pixels
      // wide.
      left = header_.bounds.left;
      top = header_.bounds.top;
      right = static_cast<double>(header_.bounds.right) + 1;
      bottom = static_cast<double>(header_.bounds.bottom) + 1;
    }
    // Written as a negated test so that a NaN extent fails too. It also keeps the divisions below
    // away from zero.
    if (!(right - left > 1e-9 && bottom - top > 1e-9)) return false;
    device_ =
        QTransform::fromTranslate(-left, -top) *
        QTransform::fromScale(target_.width() / (right - left), target_.height() / (bottom - top));
    return device_.isInvertible();
  }

  // Carries out one record. False means the record is too short for its fields and ends the
  // playback; a record that is readable but cannot be used, such as one naming a slot outside the
  // table, returns true and is passed over. Field offsets count from the start of the record,
  // whose first 8 bytes are its type and size.
  bool Play(const EmfRecord& r) {
    switch (r.type) {
      case kEof:
        ended_ = true;
        return true;
      case kPolyBezier:
      case kPolygon:
      case kPolyline:
      case kPolyBezierTo:
      case kPolylineTo:
        return Poly(r, r.type, false);
      case kPolyBezier16:
      case kPolygon16:
      case kPolyline16:
      case kPolyBezierTo16:
      case kPolylineTo16:
        // Turns a 16-bit type into its 32-bit form, so Poly needs one set of kinds: 87 - 85 + 2 is
        // 4, kPolyline. The flag tells the reader about the smaller points.
        return Poly(r, r.type - kPolyBezier16 + kPolyBezier, true);
      case kPolyPolyline:
      case kPolyPolygon:
        return PolyPoly(r, r.type == kPolyPolygon, false);
      case kPolyPolyline16:
      case kPolyPolygon16:
        return PolyPoly(r, r.type == kPolyPolygon16, true);
      case kSetWindowExtEx:
      case kSetWindowOrgEx:
      case kSetViewportExtEx:
      case kSetViewportOrgEx: {
        EmfPoint p;
        if (!r.Point(8, &p)) return false;
        const QPointF v = PointOf(p);
        if (r.type == kSetWindowExtEx) state_.windowExt = v;
        if (r.type == kSetWindowOrgEx) state_.windowOrg = v;
        if (r.type == kSetViewportExtEx) state_.viewportExt = v;
        if (r.type == kSetViewportOrgEx) state_.viewportOrg = v;
        return true;
      }
      case kSetMapMode:
        return r.U32(8, &state_.mapMode);
      case kSetBkMode: {
        uint32_t mode = 0;
        if (!r.U32(8, &mode)) return false;
        state_.bkOpaque = mode == 2;
        return true;
      }
      case kSetPolyFillMode: {
        uint32_t mode = 0;
        if (!r.U32(8, &mode)) return false;
        state_.fillRule = mode == 2 ? Qt::WindingFill : Qt::OddEvenFill;
        return true;
      }
      case kSetTextAlign:
        return r.U32(8, &state_.textAlign);
      case kSetStretchBltMode:
        return r.U32(8, &state_.stretchMode);
      case kSetTextColor:
      case kSetBkColor: {
        uint32_t c = 0;
        if (!r.U32(8, &c)) return false;
        (r.type == kSetTextColor ? state_.textColor : state_.bkColor) = ColorOf(c);
        return true;
      }
      case kMoveToEx: {
        EmfPoint p;
        if (!r.Point(8, &p)) return false;
        state_.position = PointOf(p);
        if (inPath_) path_.moveTo(state_.position);
        return true;
      }
      case kLineTo: {
        EmfPoint p;
        if (!r.Point(8, &p)) return false;
        const QPointF to = PointOf(p);
        if (inPath_) {
          // A path that begins with a line has no start point of its own. Without this move Qt
          // would start the line at (0, 0) instead of the current position.
          if (path_.elementCount() == 0) path_.moveTo(state_.position);
          path_.lineTo(to);
        } else {
          Apply();
          painter_->setBrush(Qt::NoBrush);
          painter_->drawLine(state_.position, to);
        }
        state_.position = to;
        return true;
      }
      case kIntersectClipRect: {
        EmfRect rect;
        if (!r.Rect(8, &rect)) return false;
        // The painter reads a clip rectangle through its current transform, so the mapping has to
        // be set first. Intersecting keeps the limit to the image that PlayEmf has set.
        painter_->setTransform(LogicalToImage());
        painter_->setClipRect(RectOf(rect), Qt::IntersectClip);
        return true;
      }
      case kSaveDc:
        // The two stacks grow together; a state pushed on one alone would make a later restore
        // bring back the wrong clip.
        if (saved_.size() < kMaxSavedStates) {
          saved_.push_back(state_);
          painter_->save();
        }
        return true;
      case kRestoreDc: {
        int32_t relative = 0;
        if (!r.I32(8, &relative)) return false;
        // Negative: that many states back; positive: an absolute level.
        const int64_t depth = static_cast<int64_t>(saved_.size());
        // keep is the index of the state to return to. With three saved states, -2 and the
        // absolute level 2 both give 1: the newest state is dropped, saved_[1] becomes current and
        // one state stays saved. A level that does not exist leaves everything as it is.
        const int64_t keep = relative < 0 ? depth + relative : int64_t{relative} - 1;
        if (keep < 0 || keep >= depth) return true;
        while (static_cast<int64_t>(saved_.size()) > keep + 1) {
          saved_.pop_back();
          painter_->restore();
        }
        state_ = saved_.back();
        saved_.pop_back();
        painter_->restore();
        return true;
      }
      case kSetWorldTransform: {
        QTransform t;
        if (!Xform(r, 8, &t)) return false;
        state_.world = t;
        return true;
      }
      case kModifyWorldTransform: {
        QTransform t;
        uint32_t mode = 0;
        if (!Xform(r, 8, &t) || !r.U32(32, &mode)) return false;
        if (mode == 1) state_.world = QTransform();
        // Qt applies the left factor of a product first. Mode 2 therefore puts the new transform
        // before the present one, and mode 3 puts it after.
        if (mode == 2) state_.world = t * state_.world;
        if (mode == 3) state_.world = state_.world * t;
        if (mode == 4) state_.world = t;
        return true;
      }
      case kSelectObject:
        return Select(r);
      case kCreatePen: {
        uint32_t slot = 0;
        uint32_t style = 0;
        int32_t width = 0;
        uint32_t color = 0;
        if (!r.U32(8, &slot) || !r.U32(12, &style) || !r.I32(16, &width) || !r.U32(24, &color)) {
          return false;
        }
        Object* o = Slot(slot);
        if (o == nullptr) return true;
        *o = Object{};
        o->kind = Object::kPen;
        o->pen.style = PenStyleOf(style);
        o->pen.none = o->pen.style == Qt::NoPen;
        o->pen.width = std::abs(static_cast<double>(width));
        o->pen.color = ColorOf(color);
        return true;
      }
      case kExtCreatePen: {
        uint32_t slot = 0;
        uint32_t style = 0;
        uint32_t width = 0;
        uint32_t brushStyle = 0;
        uint32_t color = 0;
        if (!r.U32(8, &slot) || !r.U32(28, &style) || !r.U32(32, &width) ||
            !r.U32(36, &brushStyle) || !r.U32(40, &color)) {
          return false;
        }
        Object* o = Slot(slot);
        if (o == nullptr) return true;
        *o = Object{};
        o->kind = Object::kPen;
        o->pen.style = PenStyleOf(style);
        // Brush style 1 is the empty brush, so a pen made from it draws nothing whatever its line
        // style.
        o->pen.none = o->pen.style == Qt::NoPen || brushStyle == 1;
        // Cosmetic pens are one pixel whatever their width says.
        o->pen.width = (style & 0x10000u) != 0 ? static_cast<double>(width) : 0.0;
        const uint32_t cap = style & 0xF00u;
        o->pen.cap = cap == 0x100u ? Qt::SquareCap : cap == 0x200u ? Qt::FlatCap : Qt::RoundCap;
        const uint32_t join = style & 0xF000u;
        o->pen.join = join == 0x1000u   ? Qt::BevelJoin
                      : join == 0x2000u ? Qt::MiterJoin
                                        : Qt::RoundJoin;
        o->pen.color = ColorOf(color);
        return true;
      }
      case kCreateBrushIndirect: {
        uint32_t slot = 0;
        uint32_t style = 0;
        uint32_t color = 0;
        uint32_t hatch = 0;
        if (!r.U32(8, &slot) || !r.U32(12, &style) || !r.U32(16, &color) || !r.U32(20, &hatch)) {
          return false;
        }
        Object* o = Slot(slot);
        if (o == nullptr) return true;
        *o = Object{};
        o->kind = Object::kBrush;
        o->brush.none = style == 1;
        // The hatch number has a meaning only for style 2. Other styles that are not empty are
        // painted as a solid fill in the record's colour.
        o->brush.style = style == 2 ? HatchOf(hatch) : Qt::SolidPattern;
        o->brush.color = ColorOf(color);
        return true;
      }
      case kExtCreateFontIndirectW: {
        EmfFont font;
        if (!ReadEmfFont(r, &font)) return false;
        Object* o = Slot(font.slot);
        if (o == nullptr) return true;
        *o = Object{};
        o->kind = Object::kFont;
        o->font.height = font.height;
        // The record gives the angle in tenths of a degree: 900 becomes 90.
        o->font.escapement = font.escapement / 10.0;
        // Weight 0 means no preference and counts as normal, 400. Other values are kept between
        // 100 and 900, so 1000 becomes 900.
        o->font.weight = std::clamp(font.weight == 0 ? 400 : font.weight, 100, 900);
        o->font.italic = font.italic;
        o->font.underline = font.underline;
        o->font.strikeOut = font.strikeOut;
        o->font.face = TextOf(font.face);
        return true;
      }
      case kDeleteObject: {
        uint32_t slot = 0;
        if (!r.U32(8, &slot)) return false;
        // A deleted object that is still selected goes on drawing, since Select copied its values
        // into the state.
        if (Object* o = Slot(slot)) *o = Object{};
        return true;
      }
      case kRectangle:
      case kEllipse:
      case kRoundRect: {
        EmfRect box;
        if (!r.Rect(8, &box)) return false;
        QPainterPath shape;
        const QRectF rect = RectOf(box);
        if (r.type == kRectangle) {
          shape.addRect(rect);
        } else if (r.type == kEllipse) {
          shape.addEllipse(rect);
        } else {
          EmfPoint corner;
          if (!r.Point(24, &corner)) return false;
          // The record holds the full width and height of the corner ellipse, while Qt wants
          // radii: a corner of 20 by 10 gives 10 and 5.
          shape.addRoundedRect(rect, std::abs(corner.x) / 2.0, std::abs(corner.y) / 2.0);
        }
        Shape(shape, true);
        return true;
      }
      case kArc:
      case kChord:
      case kPie:
        return ArcShape(r);
      case kBeginPath:
        inPath_ = true;
        path_ = QPainterPath();
        return true;
      case kEndPath:
        // Ending the path stops collecting but keeps path_, because the fill or stroke record that
        // uses it comes afterwards.
        inPath_ = false;
        return true;
      case kAbortPath:
        inPath_ = false;
        path_ = QPainterPath();
        return true;
      case kCloseFigure:
        if (inPath_) path_.closeSubpath();
        return true;
      case kFillPath:
      case kStrokePath:
      case kStrokeAndFillPath: {
        // Apply sets both pen and brush; the lines below then switch off the one this record does
        // not use. The path is used up by the drawing, so a second fill needs a new path.
        Apply();
        path_.setFillRule(state_.fillRule);
        if (r.type == kFillPath) painter_->setPen(Qt::NoPen);
        if (r.type == kStrokePath) painter_->setBrush(Qt::NoBrush);
        painter_->drawPath(path_);
        path_ = QPainterPath();
        return true;
      }
      case kExtTextOutW:
        return Text(r);
      case kStretchDiBits:
        return Bitmap(r);
      default:
        return true;  // records without a drawing of their own here
    }
  }

  bool Ended() const { return ended_; }

 private:
  // Reads six floats in a row. Their order in the record, the four matrix entries and then the two
  // offsets, is the order the QTransform constructor takes. out is written only once the six have
  // been read.
  static bool Xform(const EmfRecord& r, uint32_t at, QTransform* out) {
    float m[6] = {};
    for (uint32_t i = 0; i < 6; ++i) {
      if (!r.F32(at + 4 * i, &m[i])) return false;
    }
    *out = QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
    return true;
  }

  // Index 0 stands for the metafile itself and is refused, like an index past the end of the
  // table. Callers treat null as nothing to do.
  Object* Slot(uint32_t index) {
    return index >= 1 && index < objects_.size() ? &objects_[index] : nullptr;
  }

  // Logical units to the reference device's pixels, as the map mode says.
  QTransform Page() const {
    const DcState& s = state_;
    double sx = 1;
    double sy = 1;
    double unitMm = 0;
    // Modes 2 to 6 have units of fixed size: 0.1 mm, 0.01 mm, 0.01 inch, 0.001 inch and 1/1440
    // inch. Modes 7 and 8 scale by the ratio of the extents. Mode 1 and unknown modes map one unit
    // to one pixel.
    switch (s.mapMode) {
      case 2:
        unitMm = 0.1;
        break;
      case 3:
        unitMm = 0.01;
        break;
      case 4:
        unitMm = 0.254;
        break;
      case 5:
        unitMm = 0.0254;
        break;
      case 6:
        unitMm = 25.4 / 1440;
        break;
      case 7:
      case 8: {
        // A window extent of zero would divide by zero, so that axis falls back to a scale of 1.
        sx = s.windowExt.x() != 0 ? s.viewportExt.x() / s.windowExt.x() : 1;
        sy = s.windowExt.y() != 0 ? s.viewportExt.y() / s.windowExt.y() : 1;
        if (s.mapMode == 7) {
          // Mode 7 keeps proportions by using the smaller scale for both axes, each with its own
          // sign. A window of 100 by 100 on a viewport of 200 by -50 gives 2 and -0.5, which
          // become 0.5 and -0.5.
          const double m = std::min(std::abs(sx), std::abs(sy));
          sx = std::copysign(m, sx);
          sy = std::copysign(m, sy);
        }
        break;
      }
      default:
        break;
    }
    if (unitMm > 0) {
      // Fixed units run upwards.
      sx = unitMm * pixelsPerMmX_;
      sy = -unitMm * pixelsPerMmY_;
    }
    // The window origin is taken off before scaling and the viewport origin added after it, since
    // the first is in logical units and the second in device pixels.
    return QTransform::fromTranslate(-s.windowOrg.x(), -s.windowOrg.y()) *
           QTransform::fromScale(sx, sy) *
           QTransform::fromTranslate(s.viewportOrg.x(), s.viewportOrg.y());
  }

  QTransform LogicalToImage() const { return state_.world * Page() * device_; }

  // Brings the painter in line with state_ just before something is drawn. Records that select or
  // change a pen, brush or mapping touch state_ alone, so each drawing step has to call this or
  // set what it needs itself.
  void Apply() {
    painter_->setTransform(LogicalToImage());
    const PenData& p = state_.pen;
    if (p.none) {
      painter_->setPen(Qt::NoPen);
    } else {
      QPen pen(p.color);
      pen.setStyle(p.style);
      pen.setCapStyle(p.cap);
      pen.setJoinStyle(p.join);
      // Width 0 stands for one pixel. A cosmetic pen ignores the transform, so the line keeps that
      // width at any scale, while other widths are logical and scale with the drawing.
      if (p.width <= 1e-9) {
        pen.setCosmetic(true);
        pen.setWidthF(1);
      } else {
        pen.setWidthF(p.width);
      }
      painter_->setPen(pen);
    }
    const BrushData& b = state_.brush;
    painter_->setBrush(b.none ? QBrush(Qt::NoBrush) : QBrush(b.color, b.style));
  }

  // A closed shape: into the path under construction, else filled and
  // stroked.
  void Shape(const QPainterPath& shape, bool fill) {
    if (inPath_) {
      path_.addPath(shape);
      return;
    }
    Apply();
    if (!fill) painter_->setBrush(Qt::NoBrush);
    QPainterPath filled = shape;
    filled.setFillRule(state_.fillRule);
    painter_->drawPath(filled);
  }

  // Draws one run of points, as straight lines or Bezier curves. The "To" kinds start at the
  // current position and move it to their end; the others start at their own first point and leave
  // the position alone.
  bool Poly(const EmfRecord& r, uint32_t kind, bool small) {
    if (!ReadEmfPoly(r, small, &points_)) return false;
    if (points_.empty()) return true;
    QPainterPath shape;
    const bool continues = kind == kPolyBezierTo || kind == kPolylineTo;
    size_t first = 0;
    if (continues) {
      // The open path is moved into shape and put back further down, so the new pieces extend its
      // last figure. Adding them with addPath would start a separate figure.
      if (inPath_ && path_.elementCount() > 0) {
        shape = path_;
        path_ = QPainterPath();
      } else {
        shape.moveTo(state_.position);
      }
    } else {
      shape.moveTo(PointOf(points_[0]));
      first = 1;
    }
    if (kind == kPolyBezier || kind == kPolyBezierTo) {
      // Each curve takes three points: two controls and an end. Seven points in a kPolyBezier are
      // the start and two curves; points left over that do not make up a curve are ignored.
      for (size_t i = first; i + 2 < points_.size(); i += 3) {
        shape.cubicTo(PointOf(points_[i]), PointOf(points_[i + 1]), PointOf(points_[i + 2]));
      }
    } else {
      for (size_t i = first; i < points_.size(); ++i) shape.lineTo(PointOf(points_[i]));
    }
    if (kind == kPolygon) shape.closeSubpath();
    if (continues) state_.position = shape.currentPosition();
    if (inPath_) {
      if (continues) {
        path_ = shape;
      } else {
        path_.addPath(shape);
      }
      return true;
    }
    Shape(shape, kind == kPolygon);
    return true;
  }

  bool PolyPoly(const EmfRecord& r, bool closed, bool small) {
    if (!ReadEmfPolyPoly(r, small, &points_, &counts_)) return false;
    // The figures go into a single path, so the fill rule works across them: under the odd-even
    // rule a polygon inside another one leaves a hole.
    QPainterPath shape;
    size_t at = 0;
    for (const uint32_t count : counts_) {
      if (count == 0) continue;
      // at is where the current figure begins in points_. The counts must not add up to more
      // points than were read, as the indexing here does not check it.
      shape.moveTo(PointOf(points_[at]));
      for (uint32_t i = 1; i < count; ++i) shape.lineTo(PointOf(points_[at + i]));
      if (closed) shape.closeSubpath();
      at += count;
    }
    Shape(shape, closed);
    return true;
  }

  bool ArcShape(const EmfRecord& r) {
    EmfRect box;
    EmfPoint start;
    EmfPoint end;
    if (!r.Rect(8, &box) || !r.Point(24, &start) || !r.Point(32, &end)) return false;
    const QRectF rect = RectOf(box);
    // An empty box would make the angle calculation divide by zero, so it draws nothing.
    if (rect.width() <= 0 || rect.height() <= 0) return true;
    const QPointF c = rect.center();
    // Angles as Qt counts them (counter-clockwise on screen), scaled to the
    // ellipse; the arc runs counter-clockwise from start to end.
    auto angle = [&](const EmfPoint& p) {
      // Dividing by the box size turns the ellipse into a circle before the angle is taken, and
      // the minus sign turns the downward y axis up. In a box 200 wide and 100 high, a point 100
      // right of and 50 above the centre is at 45 degrees.
      return std::atan2(-(p.y - c.y()) / rect.height(), (p.x - c.x()) / rect.width()) * 180 / M_PI;
    };
    const double a0 = angle(start);
    // The loop below it makes the sweep positive: from 350 to 10 degrees the difference is -340,
    // which becomes 20. Equal start and end give 360, the whole ellipse.
    double sweep = angle(end) - a0;
    while (sweep <= 0) sweep += 360;
    QPainterPath shape;
    if (r.type == kPie) {
      shape.moveTo(c);
      shape.arcTo(rect, a0, sweep);
      shape.closeSubpath();
    } else {
      shape.arcMoveTo(rect, a0);
      shape.arcTo(rect, a0, sweep);
      if (r.type == kChord) shape.closeSubpath();
    }
    Shape(shape, r.type != kArc);
    return true;
  }

  // Makes an object current by copying its values into state_. A stock number is tried as a pen
  // and then as a brush; the two functions accept different numbers, so the order does not matter.
  // An unknown number or a free slot changes nothing.
  bool Select(const EmfRecord& r) {
    uint32_t index = 0;
    if (!r.U32(8, &index)) return false;
    bool ok = false;
    if ((index & kStockObject) != 0) {
      const uint32_t stock = index & ~kStockObject;
      const PenData pen = StockPen(stock, &ok);
      if (ok) {
        state_.pen = pen;
        return true;
      }
      const BrushData brush = StockBrush(stock, &ok);
      if (ok) {
        state_.brush = brush;
        return true;
      }
      if (stock >= 10 && stock <= 17) state_.font = FontData{};
      return true;
    }
    const Object* o = Slot(index);
    if (o == nullptr) return true;
    if (o->kind == Object::kPen) state_.pen = o->pen;
    if (o->kind == Object::kBrush) state_.brush = o->brush;
    if (o->kind == Object::kFont) state_.font = o->font;
    return true;
  }

  // Draws a string in image pixels rather than through the logical mapping: only the reference
  // point is mapped, and the font size is scaled by hand.
  bool Text(const EmfRecord& r) {
    EmfText text;
    if (!ReadEmfTextOutW(r, &text)) return false;
    const QTransform toImage = LogicalToImage();
    painter_->setTransform(toImage);
    constexpr uint32_t kOpaque = 0x2;
    if ((text.options & kOpaque) != 0) painter_->fillRect(RectOf(text.rect), state_.bkColor);
    // Fonts need the application's font database.
    if (text.text.empty() || qGuiApp == nullptr) return true;
    // The determinant is the factor by which areas grow, so its root is the mean scale of lengths.
    // Scales of 2 across and 8 down give 4.
    const double scale = std::sqrt(std::abs(toImage.determinant()));
    const FontData& f = state_.font;
    double pixels = (f.height == 0 ? 12.0 : std::abs(f.height)) * scale;
    // Text under half a pixel is left out as well, and a NaN size fails the test too.
    if (!(pixels >= 0.5 && pixels <= kMaxTextPixels)) return true;
    QFont font(f.face.isEmpty() ? QStringLiteral("Sans Serif") : f.face);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    if (f.height > 0) {
      // A positive height is the cell's: ascent and descent.
      const double cell = QFontMetricsF(font).height();
      // Font height grows about in proportion to the pixel size, so one correction is enough. If
      // 24 pixels are wanted and the font set to 24 has a cell of 28, the size becomes 24 * 24 /
      // 28, rounded to 21.
      if (cell > 0)
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels * pixels / cell))));
    }
    font.setWeight(static_cast<QFont::Weight>(f.weight));
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    const QString string = TextOf(text.text);
    const QFontMetricsF metrics(font);
    const double advance = metrics.horizontalAdvance(string);
    constexpr uint32_t kUpdateCp = 1;
    const bool updateCp = (state_.textAlign & kUpdateCp) != 0;
    const QPointF reference = updateCp ? state_.position : PointOf(text.reference);
    // Text stays upright and unmirrored in the image whatever the mapping.
    const QPointF at = toImage.map(reference);
    double x = 0;
    // The record says which part of the string sits at the reference point: its right end for 2,
    // its centre for 6, otherwise its left end.
    switch (state_.textAlign & 6) {
      case 2:
        x = -advance;
        break;
      case 6:
        x = -advance / 2;
        break;
      default:
        break;
    }
    double y = 0;
    // drawText wants the baseline. With the reference at the top, 0, the baseline lies one ascent
    // lower; with it at the bottom, 8, one descent higher; otherwise the reference is the
    // baseline.
    switch (state_.textAlign & 24) {
      case 0:
        y = metrics.ascent();
        break;
      case 8:
        y = -metrics.descent();
        break;
      default:
        break;
    }
    painter_->save();
    // From here the origin is the mapped reference point and one unit is one pixel. The save and
    // restore around this keep the translation and rotation away from later records.
    painter_->resetTransform();
    painter_->translate(at);
    // Escapement counts counter-clockwise, while a positive rotation in Qt runs clockwise on
    // screen.
    if (f.escapement != 0) painter_->rotate(-f.escapement);
    if (state_.bkOpaque) {
      painter_->fillRect(QRectF(x, y - metrics.ascent(), advance, metrics.height()),
                         state_.bkColor);
    }
    painter_->setFont(font);
    painter_->setPen(state_.textColor);
    painter_->drawText(QPointF(x, y), string);
    painter_->restore();
    // The advance is in pixels, so the new position is worked out in the image and mapped back to
    // logical units. A scale of 0 has no inverse and leaves the position alone.
    if (updateCp && scale > 0) {
      const int sign = (state_.textAlign & 6) == 2 ? -1 : 1;
      state_.position = toImage.inverted().map(at + QPointF(sign * advance, 0));
    }
    return true;
  }

  // The record's source rectangle, clipped to the bitmap. Computed wide: a
  // corner far out plus a large extent does not fit an int.
  static QRect SourceWithin(const EmfBitmap& bitmap, const QRect& bounds) {
    // Puts the two ends in order and limits them to the bitmap. With a limit of 100, start 80 and
    // extent 50 give 80 to 100; start 150 gives 100 to 100, an empty span, and Bitmap then draws
    // nothing.
    auto span = [](int64_t start, int64_t extent, int64_t limit, int64_t* from, int64_t* to) {
      int64_t a = start;
      int64_t b = start + extent;
      if (b < a) std::swap(a, b);
      *from = std::clamp<int64_t>(a, 0, limit);
      *to = std::clamp<int64_t>(b, 0, limit);
    };
    int64_t left = 0, right = 0, top = 0, bottom = 0;
    span(bitmap.source[0], bitmap.source[2], bounds.width(), &left, &right);
    span(bitmap.source[1], bitmap.source[3], bounds.height(), &top, &bottom);
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
            static_cast<int>(bottom - top)};
  }

  bool Bitmap(const EmfRecord& r) {
    EmfBitmap bitmap;
    if (!ReadEmfStretchDib(r, &bitmap)) {
      // Compressed, palette or odd DIBs are not drawn; only a record cut
      // short is malformed.
      return r.size >= 80;
    }
    // This image uses the bitmap's own memory without copying it, so bitmap has to outlive it. The
    // copy below has its own pixels.
    const QImage whole(reinterpret_cast<const uchar*>(bitmap.pixels.data()), bitmap.width,
                       bitmap.height, bitmap.width * 4, QImage::Format_RGB32);
    const QRect source = SourceWithin(bitmap, whole.rect());
    if (source.isEmpty()) return true;
    QImage part = whole.copy(source);
    const int32_t* d = bitmap.dest;
    const bool flipX = d[2] < 0;
    const bool flipY = d[3] < 0;
    if (flipX || flipY) part = part.mirrored(flipX, flipY);
    // A negative extent means the picture is mirrored. Destination x 100 with width -40 becomes 60
    // to 100, and the mirroring above supplies the flip that normalizing loses.
    const QRectF target = QRectF(d[0], d[1], d[2], d[3]).normalized();
    painter_->setTransform(LogicalToImage());
    // Only halftone stretching blends pixels.
    constexpr uint32_t kHalftone = 4;
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, state_.stretchMode == kHalftone);
    painter_->drawImage(target, part);
    return true;
  }

  QPainter* painter_;
  EmfHeader header_;
  QSizeF target_;
  QTransform device_;
  // Used by the fixed-unit map modes; 96 pixels per inch stands in when the header gives no usable
  // device size.
  double pixelsPerMmX_ = 96 / 25.4;
  double pixelsPerMmY_ = 96 / 25.4;
  DcState state_;
  std::vector<DcState> saved_;
  std::vector<Object> objects_;
  // Scratch buffers that the readers fill again for each poly record. They are members so that
  // their memory can be reused.
  std::vector<EmfPoint> points_;
  std::vector<uint32_t> counts_;
  QPainterPath path_;
  bool inPath_ = false;
  bool ended_ = false;
};

}  // namespace

// A record that cannot be read stops the playback at once, and what was painted before it stays in
// the image. On false the caller should therefore discard the image, as PictureFromEmf does.
bool PlayEmf(const uint8_t* data, size_t size, QImage* image) {
  EmfHeader header;
  if (image == nullptr || image->isNull() || !ReadEmfHeader(data, size, &header)) return false;
  QPainter painter(image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setClipRect(image->rect());
  Player player(&painter, header, QSizeF(image->width(), image->height()));
  if (!player.SetUpDevice()) return false;
  EmfRecordCursor cursor(data, size);
  EmfRecord record;
  while (cursor.Next(&record)) {
    if (!player.Play(record)) return false;
  }
  // Running out of records is not enough: the stream must also be well formed and have contained
  // the end record, so a file cut off between two records counts as a failure.
  return !cursor.Malformed() && player.Ended();
}

// Returns null for a size that is not allowed, for a failed playback and when no image can be
// made. The picture is created only after the playback has succeeded, so a failure there leaves
// nothing to free.
PictureImage* PictureFromEmf(const uint8_t* data, size_t size, int32_t width, int32_t height) {
  if (!IsAllowedPictureSize(width, height)) return nullptr;
  QImage inner(width, height, QImage::Format_ARGB32_Premultiplied);
  if (inner.isNull()) return nullptr;
  inner.fill(Qt::transparent);
  if (!PlayEmf(data, size, &inner)) return nullptr;
  const QImage own = inner.convertToFormat(QImage::Format_ARGB32);
  PictureImage* picture = NewPictureImage(width, height);
  if (picture == nullptr) return nullptr;
  {
    QPainter painter(&picture->bitmap);
    // Source mode replaces the target pixels, alpha included, instead of blending with what the
    // new bitmap holds. The offset of 1 leaves room for the border, and the block ends the painter
    // before ReplicateBorder works on the picture.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(1, 1, own);
  }
  ReplicateBorder(picture);
  return picture;
}

}  // namespace vel
