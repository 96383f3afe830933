#pragma once
// Object references inside formatted text, as object picking and tracking
// targets see them. Captions and reference links belong to the text
// library, which this library does not link; the wiring place fills these
// fields of the program's modules from it. Each is optional: without it captions offer no
// references and links neither name an object nor light up.
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/base/link_look.h"
#include "engine/sketch/gobj.h"

namespace vel {

struct ObjectReferenceHooks {
  // The reference of the caption under the point: its index (0-based) with
  // its object in *object, or -1 when none is there.
  int32_t (*captionReferenceAt)(GObj* caption, ScreenPoint point, GObj** object) = nullptr;
  // The caption's reference highlight number (index + 1; 0 none) and its
  // change; the caller invalidates the caption.
  int32_t (*captionHighlight)(const GObj* caption) = nullptr;
  void (*setCaptionHighlight)(GObj* caption, int32_t number) = nullptr;
  // The object of the sketch a reference link of a formatted text names
  // (null: none or gone), and the link's look (kLinkPlain, kLinkHovered,
  // kLinkPressed).
  GObj* (*linkObject)(const Sketch* sketch, const void* link) = nullptr;
  void (*setLinkLook)(void* link, int32_t look) = nullptr;
};

// The record of the program's modules (several modules fill its fields).
const ObjectReferenceHooks& GetObjectReferenceHooks();

}  // namespace vel
