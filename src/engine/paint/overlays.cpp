/*
 * Keeps overlay records in a list linked through their own next fields and runs their callbacks on
 * request. The list does not own the records, so an owner has to remove its record before
 * destroying it.
 */
#include "engine/paint/overlays.h"

#include <new>
#include <vector>

namespace vel {
namespace {

PaintOverlay* g_overlays = nullptr;

bool IsListed(const PaintOverlay* overlay) {
  for (const PaintOverlay* o = g_overlays; o != nullptr; o = o->next) {
    if (o == overlay) return true;
  }
  return false;
}

}  // namespace

void PushPaintOverlay(PaintOverlay* overlay) {
  // Linking a listed record again could turn the list into a cycle.
  if (overlay == nullptr || IsListed(overlay)) return;
  overlay->next = g_overlays;
  g_overlays = overlay;
}

void RemovePaintOverlay(PaintOverlay* overlay) {
  for (PaintOverlay** link = &g_overlays; *link != nullptr; link = &(*link)->next) {
    if (*link == overlay) {
      *link = overlay->next;
      overlay->next = nullptr;
      return;
    }
  }
}

PaintOverlay* PaintOverlayList() {
  return g_overlays;
}

void PaintOverlays(const Sketch* sketch, const ShortRect& rect, DrawContext* dc) {
  // The list is newest first; a snapshot lets callbacks remove records
  // (their own or others') while the oldest-first walk goes on.
  std::vector<PaintOverlay*> order;
  try {
    for (PaintOverlay* o = g_overlays; o != nullptr; o = o->next) order.push_back(o);
  } catch (const std::bad_alloc&) {
    return;
  }
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    PaintOverlay* overlay = *it;
    // An earlier callback may have removed this record and its owner freed it, so the address is
    // looked up before the record is read.
    if (!IsListed(overlay)) continue;
    if (overlay->sketch != nullptr && overlay->sketch != sketch) continue;
    if (overlay->callback) overlay->callback(overlay, rect, dc);
  }
}

}  // namespace vel
