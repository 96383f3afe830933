#pragma once
// The state the family drawing of straights and polygons shares while the
// family's walker runs: the owner's scope, the pen and brush the members
// are drawn with, per-member colours, the selection offset, point thinning,
// and the pixel-exact device pen axis-parallel straights may switch to.
// Everything it opened is closed when it goes, in reverse order.
#include <QBrush>
#include <QPen>
#include <cstdint>
#include <optional>

#include "constructions/trace_kind.h"
#include "render/draw_rules.h"
#include "render/paint_resource.h"
#include "render/render_context.h"

namespace vel {

struct PathDrawOptions {
  const QPen* pen = nullptr;      // none: members are not outlined
  const QBrush* brush = nullptr;  // none: members are not filled
  bool selection = false;
  bool thinning = false;
};

class PathDrawState {
 public:
  PathDrawState(RenderContext* context, const TraceFamily& family, const PathDrawOptions& options);
  ~PathDrawState();
  PathDrawState(const PathDrawState&) = delete;
  PathDrawState& operator=(const PathDrawState&) = delete;

  // Selects a solid device pen and enters the device form for the rest of
  // the walk; false when the context has no device form to give.
  bool UseDevicePen(ColorRef colour, int32_t width);
  bool UsingDevicePen() const { return devicePen_ != nullptr; }

  RenderContext* const context;
  const TraceFamily& family;
  const bool selection;
  // Selected straights: the distance of the two parallels.
  double offset = 0;
  // Normal drawing of a family that colours its members (not emphasized).
  bool perSampleColour = false;
  // DisplayAlphaFactor × opacity of the owner, for members' own colours.
  double alpha = 1;
  // Set once the hatch origin has been placed on the first member.
  bool originSet = false;
  bool hasPen = false;
  QPen pen;
  bool hasBrush = false;
  QBrush brush;
  ObjectDrawScope scope;

 private:
  bool thinning_ = false;
  std::optional<HdcModeGuard> deviceGuard_;
  PaintResourceHandle devicePen_;
  PaintResourceHandle displacedPen_;
};

// The sample count of a locus owner (what point thinning spaces its members
// by), 0 for other owners.
int32_t FamilySampleCount(const GObj* owner);

}  // namespace vel
