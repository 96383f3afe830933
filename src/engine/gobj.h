#pragma once
// The fixed header of every sketch object. Class data follows in structs
// derived from GObj; behaviour comes from the class, constraint and genus
// tables, not from virtual functions, so that every class shares one record
// layout and one set of engine routines.
#include <cstdint>

#include "engine/handles.h"
#include "engine/listener_list.h"
#include "engine/short_rect.h"
#include "engine/text_style.h"

namespace vel {

struct TextNode;          // formatted text (text subsystem)
struct ResultCacheEntry;  // recompute result caches

struct LabelBlock {
  char16_t* text = nullptr;
  uint16_t textLength = 0;  // buffer owned when nonzero
  TextNode* node = nullptr;
  int32_t level = 0;
  int32_t shown = 0;
  uint16_t word = 0;
  double position = 0.0;
  int16_t offsetX = 0;
  int16_t offsetY = 0;
};

// The appearance prefix, also the creation record `ObjectSpec`.
struct ObjectSpec {
  int32_t row = 0;
  int32_t traced = 0;
  int32_t hidden = 0;
  int32_t classIndex = 0;
  int32_t genus = 0;
  int32_t labelNumber = -999999;
  float opacity = 1.0f;
  int32_t lineWidth = 0;
  int32_t lineStyle = 0;
  int32_t pointStyle = 0;
  int32_t styleFlags = 0;
  uint32_t color = 0;
};

inline constexpr int32_t kLabelNumberUnassigned = -999999;

// displayFlags bits
inline constexpr uint8_t kDisplayDrawLast = 0x01;
inline constexpr uint8_t kDisplayHitExcluded = 0x04;
inline constexpr uint8_t kDisplayHighlight = 0x08;

struct GObj : ObjectSpec {
  LabelBlock label;
  TextStyle textStyle;
  uint16_t textStyleExtra[4] = {0, 0, 0, 0};
  ObjRef prev = kUnlinked;
  ObjRef next = kUnlinked;
  ObjRef nextSelected = kUnlinked;
  ObjRef nextInChain = kNoObject;
  ObjRef ringPrev = kUnlinked;
  ObjRef ringNext = kUnlinked;
  uint32_t marks = 0;
  ShortRect screenRect;
  ShortRect extentRect;
  HeapHandle parents = 0;
  HeapHandle dependents = 0;
  HeapHandle params = 0;
  uint32_t objectFlags = 0;
  uint32_t recomputeCount = 0;
  ObjRef nextDriven = kUnlinked;
  uint32_t generation = 0;
  int32_t unpickable = 0;
  int32_t defined = 0;
  int32_t draggable = 1;
  int32_t isShadow = 0;
  int32_t traceState = 0;
  uint8_t displayFlags = 0;
  int32_t givenIndex = -1;
  ResultCacheEntry* attachments = nullptr;
  ListenerList listeners;

  // This object's own handle in its sketch's object table.
  ObjRef self = kNoObject;
  // Bytes allocated for the object (header and class data).
  uint32_t allocatedSize = 0;

  // Paint layer 0..11; class layer 13 is resolved per object.
  static int32_t GetLayer(const GObj* obj);
  // The genus, or the one the current sketch's copy index pairs with it.
  static int32_t GetEffectiveGenus(const GObj* obj);
};

// Object lookup in the current sketch: null for 0, -1 or a stale handle.
GObj* ObjectAt(ObjRef ref);

}  // namespace vel
