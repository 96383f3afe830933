#pragma once
// The fixed header of every sketch object. Class data follows in structs
// derived from GObj; behaviour comes from the class, constraint and genus
// tables, not from virtual functions, so that every class shares one record
// layout and one set of engine routines.
#include <cstddef>
#include <cstdint>

#include "engine/base/constraint_row.h"
#include "engine/base/genus.h"
#include "engine/base/geometry_types.h"
#include "engine/base/handles.h"
#include "engine/base/object_class.h"
#include "engine/base/text_style.h"
#include "engine/memory/sketch_heap.h"
#include "engine/runtime/listener_list.h"

namespace vel {

struct Sketch;
struct TextNode;         // formatted text (text subsystem)
struct ResultCacheLink;  // result-cache membership (result_cache.h)
struct LineGeometry;     // line records (line_geometry.h)

// Fields in an order that leaves no padding (as in GObj below): every
// byte of the header is paid for once per object.
struct LabelBlock {
  // First: every recompute reads it, within the header's first lines.
  int32_t shown = 0;
  uint16_t textLength = 0;  // buffer owned when nonzero
  uint16_t word = 0;
  char16_t* text = nullptr;
  TextNode* node = nullptr;
  double position = 0.0;
  int32_t level = 0;
  int16_t offsetX = 0;
  int16_t offsetY = 0;
};
static_assert(sizeof(LabelBlock) == 40, "the label block has no padding");

// What an object is and how it looks (its row, class and genus, and its
// appearance): the head of every object record, and what a creation fills
// for the object it makes.
struct ObjectBasics {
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

// The object's constraint row.
inline ConstraintRow RowOf(const ObjectBasics& basics) {
  return static_cast<ConstraintRow>(basics.row);
}
inline ConstraintRow RowOf(const ObjectBasics* basics) {
  return static_cast<ConstraintRow>(basics->row);
}

inline constexpr int32_t kLabelNumberUnassigned = -999999;

// The class and genus an object (or creation request) holds as integers.
inline ObjectClass ClassOf(const ObjectBasics& obj) {
  return static_cast<ObjectClass>(obj.classIndex);
}
inline ObjectClass ClassOf(const ObjectBasics* obj) {
  return static_cast<ObjectClass>(obj->classIndex);
}
inline Genus GenusOf(const ObjectBasics& obj) {
  return static_cast<Genus>(obj.genus);
}
inline Genus GenusOf(const ObjectBasics* obj) {
  return static_cast<Genus>(obj->genus);
}
// Writers of the same fields, for code that names the row, class or genus.
inline void SetRow(ObjectBasics& basics, ConstraintRow row) {
  basics.row = ToIndex(row);
}
inline void SetClass(ObjectBasics& basics, ObjectClass objectClass) {
  basics.classIndex = ToIndex(objectClass);
}
inline void SetGenus(ObjectBasics& basics, Genus genus) {
  basics.genus = ToIndex(genus);
}

// displayFlags bits: transient looks, never stored.
// Drawn last, in its emphasized look (also a label being dragged).
inline constexpr uint8_t kDisplayEmphasized = 0x01;
inline constexpr uint8_t kDisplayPressed = 0x02;
// Being constructed: drawn faded, and not hit while it is also unpickable.
inline constexpr uint8_t kDisplayProvisional = 0x04;
inline constexpr uint8_t kDisplayFlashing = 0x08;
inline constexpr uint8_t kDisplaySelectedLook = 0x40;
inline constexpr uint8_t kDisplayTraceLook = 0x80;
// styleFlags bits.
// An interior that also draws its boundary.
inline constexpr int32_t kStyleOutlined = 0x01;

// refreshFlags bits
inline constexpr uint8_t kRefreshUpdatePass = 0x02;
inline constexpr uint8_t kRefreshNames = 0x04;

struct GObj : ObjectBasics {
  // What every recompute reads sits together right after the appearance
  // prefix, so that a full recompute of a large sketch fetches few cache
  // lines of the header: the fields it writes first, then the ones it only
  // reads.
  int32_t defined = 0;
  uint32_t recomputeCount = 0;
  int32_t givenIndex = -1;
  ObjRef next = kUnlinked;
  HeapHandle parents = 0;
  // Bytes allocated for the object (header and class data).
  uint32_t allocatedSize = 0;
  LabelBlock label;
  TextStyle textStyle;
  uint16_t textStyleExtra[4] = {0, 0, 0, 0};
  // The label box: top-left relative to the screen rectangle's top-left,
  // and its laid-out size (width -1: not measured since the last change).
  int16_t labelOriginX = 0;
  int16_t labelOriginY = 0;
  int16_t labelWidth = -1;
  int16_t labelHeight = 0;
  uint8_t displayFlags = 0;
  // kRefreshNames: its name texts must be rebuilt; kRefreshUpdatePass:
  // marked for the next update pass. Each is counted in the sketch.
  uint8_t refreshFlags = 0;
  ObjRef prev = kUnlinked;
  ObjRef nextSelected = kUnlinked;
  ObjRef nextInChain = kNoObject;
  ObjRef ringPrev = kUnlinked;
  ObjRef ringNext = kUnlinked;
  uint32_t marks = 0;
  ShortRect screenRect;
  ShortRect extentRect;
  HeapHandle dependents = 0;
  HeapHandle params = 0;
  uint32_t objectFlags = 0;
  ObjRef nextDriven = kUnlinked;
  uint32_t generation = 0;
  int32_t unpickable = 0;
  int32_t draggable = 1;
  int32_t isShadow = 0;
  int32_t traceState = 0;
  // Tells apart the objects that hold one table slot in turn.
  uint32_t serial = 0;
  ResultCacheLink* attachments = nullptr;
  ListenerList listeners;
  // Where the history last took the object out of the sketch list: the
  // object it followed (kNoObject: it was first; kUnlinked: never taken
  // out), that object's serial, and the sketch's take-out count then; and
  // its place in its layer ring (the object drawn before it, or kNoObject
  // when it was the ring's head), so that undo and redo bring it back to
  // its own place in the list and in the drawing order.
  ObjRef takenAfter = kUnlinked;
  uint32_t takenAfterSerial = 0;
  uint32_t takeOutOrder = 0;
  ObjRef takenRingAfter = kUnlinked;
  uint32_t takenRingAfterSerial = 0;

  // This object's own handle in its sketch's object table.
  ObjRef self = kNoObject;

  // Paint layer 0..11; class layer 13 is resolved per object.
  static int32_t GetLayer(const Sketch& sketch, const GObj* obj);
  // The genus, or the one the sketch's copy index pairs with it.
  static int32_t GetEffectiveGenus(const Sketch& sketch, const GObj* obj);
  // The line record of a straight object, axis or arc chord with its line
  // kind (line_geometry.h); 0 for every other object.
  static int32_t GetLineGeometry(const GObj* obj, LineGeometry* out, int32_t* kind,
                                 int32_t* isChord);

  // Creation and destruction (gobj_create.cpp), in the sketch given.
  static GObj* Alloc(Sketch& sketch, int32_t classIndex, const ObjectBasics& basics);
  static void ApplyDefaultTextStyle(const Sketch& sketch, GObj* obj);
  static int32_t SetOpacity(Sketch& sketch, GObj* obj, float value);
  static float MinimumOpacity(const Sketch& sketch, const GObj* obj);
  static void Destroy(Sketch& sketch, GObj* obj, bool unlink, bool freeBlocks);
  static bool IsGeometricOrParameter(const Sketch& sketch, const GObj* obj);

  // Parents, the sketch list and layer rings (gobj_link.cpp).
  static int32_t SetParents(Sketch& sketch, GObj* obj, HeapHandle parents);
  static void DetachFromParents(Sketch& sketch, GObj* obj);
  // after: kUnlinked appends at the tail, kNoObject inserts at the head.
  static void LinkIntoSketch(Sketch& sketch, GObj* obj, ObjRef after);
  static void UnlinkFromSketch(Sketch& sketch, GObj* obj);
  static void RelinkAfterParents(Sketch& sketch, GObj* obj);
  static void InsertIntoLayerRing(Sketch& sketch, GObj* obj);
  static void RemoveFromLayerRing(Sketch& sketch, GObj* obj);
  static bool IsLinked(const GObj* obj) { return obj->next != kUnlinked; }
  // Brings an object the history had taken out back after `after` (kUnlinked:
  // at the tail) and registers it with its parents again; 100 when that
  // fails, and then the object stays out (undo_apply.cpp).

  // Hiding (hide.cpp).
  static void SetHiddenState(Sketch& sketch, GObj* obj, int32_t state, bool recordUndo);
  static void SetHidden(Sketch& sketch, GObj* obj, int32_t state, bool recordUndo);
  static bool HasUsingDependent(const Sketch& sketch, const GObj* obj);
  // 1 with *needed decided, 0 when the caller decides.
  static int32_t IsValueNeeded(const Sketch& sketch, const GObj* obj, int32_t* needed);

  // Recompute (recompute.cpp).
  static void Recompute(Sketch& sketch, GObj* obj, ShortRect* bounds, bool updateLabel);
  static void RecomputeAndInvalidate(Sketch& sketch, GObj* obj);
  static void RecomputeDependents(Sketch& sketch, GObj* obj);
  // 0 for a defined object; else the explanation (256 characters) and 1.
  static int32_t GetUndefinedText(const Sketch& sketch, const GObj* obj, char16_t* text,
                                  int32_t* parentFlag, GObj** parent);

  // Construction identity (dedup.cpp).
  static int32_t SameConstruction(const Sketch& sketch, const GObj* a, const GObj* b);
};

// Parent i of an object (null when it has fewer parents). The count is
// ParentCount(sketch, obj) (sketch.h).
GObj* ParentAt(const Sketch& sketch, const GObj* obj, int32_t i);

}  // namespace vel
