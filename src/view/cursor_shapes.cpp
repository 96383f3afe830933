/*
 * Turns a cursor kind into a Qt cursor in two steps: a table gives the kind's resource number, and
 * a switch gives the closest Qt shape for that number. No state is kept, and input without a match
 * ends as the arrow at both steps.
 */
#include "view/cursor_shapes.h"

#include <array>

namespace vel {
namespace {

// Indexed by kind, so the order matters: kind 12 gives kSystemIBeam and so the text cursor. An
// entry left out when the count grows becomes 0, which the switch turns into the arrow.
constexpr std::array<int32_t, kCursorKindCount> kKindResources = {
    162, 161, 163,          149,          162, 161,           188,          188, 188, 164,
    165, 166, kSystemIBeam, kSystemIBeam, 189, 186,           149,          163, 162, 1382,
    162, 149, 161,          295,          296, 315,           297,          299, 298, 299,
    299, 149, 161,          161,          292, kSystemSizeWE, kSystemSizeNS};

// Until the program's own cursor pictures exist, each picture stands in as
// the closest system shape.
Qt::CursorShape ShapeForResource(int32_t resource) {
  switch (resource) {
    case kSystemIBeam:
      return Qt::IBeamCursor;
    case kSystemSizeWE:
      return Qt::SizeHorCursor;
    case kSystemSizeNS:
      return Qt::SizeVerCursor;
    case 161:
      return Qt::PointingHandCursor;
    case 163:
      return Qt::ClosedHandCursor;
    case 149:
      return Qt::CrossCursor;
    case 188:
      return Qt::SizeAllCursor;
    case 186:
    case 189:
      return Qt::UpArrowCursor;
    case 164:
    case 165:
    case 166:
    case 1382:
      return Qt::CrossCursor;
    case 295:
    case 296:
    case 297:
    case 298:
    case 299:
    case 315:
    case 292:
      return Qt::PointingHandCursor;
    default:
      return Qt::ArrowCursor;
  }
}

}  // namespace

int32_t CursorResourceForKind(int32_t kind) {
  if (kind < 0 || kind >= kCursorKindCount) return kSystemArrow;
  return kKindResources[static_cast<size_t>(kind)];
}

QCursor CursorForKind(int32_t kind) {
  return QCursor(ShapeForResource(CursorResourceForKind(kind)));
}

}  // namespace vel
