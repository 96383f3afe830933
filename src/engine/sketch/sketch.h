#pragma once
// The engine state of one document page. Code takes the sketch it works
// on; the engine knows only which sketch is displayed (engine_context.h).
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/geometry_types.h"
#include "engine/base/mark_slots.h"
#include "engine/base/transform_dialog_record.h"
#include "engine/memory/object_arena.h"
#include "engine/memory/sketch_heap.h"
#include "engine/runtime/clock.h"
#include "engine/runtime/listener_list.h"
#include "engine/runtime/timers.h"
#include "engine/services/modules.h"
#include "engine/services/sketch_defaults.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/paint_changes.h"
#include "engine/sketch/recompute_plan.h"
#include "engine/sketch/tool_record.h"

namespace vel {

struct PageRecord;         // the document page that owns the sketch
struct FrameworkDocument;  // the application's document
struct UndoRecord;
struct InPlaceEditor;
struct HotSpotPopup;
struct CustomTransform;

// Creation contexts: how objects are being created right now.
enum CreationContext : int32_t {
  kCreateOrdinary = 0,
  kCreateReadingSource = 1,
  kCreateReading = 2,
  kCreateToolCopy = 3,
  kCreateClipboardCopy = 4,
  kCreateTool = 5,
  kCreatePasting = 6,
  kCreateCopied = 7,
};

// Objects are being read from a document: a page (1) or a tool (2).
inline bool IsReadingContext(int32_t context) {
  return context == kCreateReadingSource || context == kCreateReading;
}

struct MotionViewDefaults {
  std::array<double, 2> distanceFactors{};
  std::array<double, 2> angles{};
  double factorOne = 1.0;
  double factorTwo = 2.0;
};

// The automatic label state of one label class: the next character of its
// sequence, the subscript of the current pass (0: none) and the next
// placeholder number.
struct LabelCounter {
  int32_t position = 0;
  int32_t cycle = 0;
  int32_t number = 1;
};
// Label classes: the 20 object classes and the placeholders' class 20.
inline constexpr int32_t kLabelClassCount = 21;
inline constexpr int32_t kPlaceholderLabelClass = 20;

struct CopyIndex {
  std::vector<ObjRef> objects;                     // copied objects in order
  std::vector<std::pair<ObjRef, int32_t>> givens;  // (object, genus matched as)
};

struct Sketch {
  // A sketch is made with the modules of the program it belongs to; its
  // objects and the code that works on it reach the program's seams
  // through it.
  explicit Sketch(Modules& programModules) : modules(programModules) {}
  Sketch(const Sketch&) = delete;
  Sketch& operator=(const Sketch&) = delete;

  Modules& modules;
  ShortRect canvas;
  SketchDefaults defaults;
  ObjRef firstObject = kNoObject;
  ObjRef lastObject = kNoObject;
  ObjRef selectionHead = kNoObject;
  std::array<ObjRef, 12> layerRings{};
  std::array<ObjRef, 12> lastSelectedInLayer{};
  ShortRect dirty = ShortRect::Everything();
  ShortRect extent;
  // The variable-length lists of the sketch's objects.
  SketchHeap heap;
  MarkSlots markSlots{};
  TransformDialogRecord transformDialog{};
  uint32_t changeCounter = 0;
  int32_t hiddenCount = 0;
  uint32_t passCounter = 0;
  UndoRecord* undoCurrent = nullptr;
  UndoRecord* undoRedo = nullptr;
  UndoRecord* undoSavedMark = nullptr;
  // Steps pushed so far, the objects' take-outs by the history, and the
  // serials given to registered objects.
  uint32_t undoPushCount = 0;
  UndoRecord* undoLastPushed = nullptr;
  uint32_t takeOutCount = 0;
  uint32_t objectSerials = 0;
  FrameworkDocument* document = nullptr;
  ShortRect pendingRedraw;
  MotionViewDefaults motionDefaults;
  TimerTask frameTimer;
  TimeValue lateMark = 0;
  int32_t traceFadeCountdown = 0;
  int32_t creationContext = kCreateOrdinary;
  int32_t hasActionButtons = 0;
  PageRecord* page = nullptr;
  std::u16string name;
  InPlaceEditor* editor = nullptr;
  double realHundred = 100.0;
  int16_t pasteAnchorX = 32767;
  int16_t pasteAnchorY = 32767;
  CopyIndex copyIndex;
  // Filled when the sketch is a custom tool, or lent while one is built
  // from it.
  ToolRecord tool;
  ListenerList listeners;
  // The custom transformations, in menu order (custom_transforms.h).
  CustomTransform* customTransforms = nullptr;
  HotSpotPopup* hotSpotPopup = nullptr;
  std::array<LabelCounter, kLabelClassCount> labelCounters{};
  // Objects marked for a refresh of the names their texts show.
  int32_t nameRefreshCount = 0;
  // Objects marked for the next update pass (kRefreshUpdatePass).
  int32_t pendingUpdateCount = 0;
  ShortRect lastPainted;
  // The primary view's client area in sketch pixels, stored by the view;
  // empty while no view has reported one.
  ShortRect visibleRect;
  // The area being painted right now; the draw slots read it.
  ShortRect paintArea;
  int32_t flagOne = 1;
  // Dragged free points snap to the grid of the marked coordinate system.
  int32_t snapToGrid = 0;
  // A full recompute left the screen copies behind (screen_geometry.h).
  bool awaitingScreenGeometry = false;
  // Counts every change of what a full recompute's plan is made of: objects
  // registered or released, the list reordered, parents replaced.
  uint32_t structureStamp = 0;
  // The full recompute's flattened order (recompute_plan.h).
  RecomputePlan recomputePlan;
  // What changed on screen since the last repaint, and the painter's index
  // of the objects' screen bounds kept from it (engine/paint/paint_index.h).
  PaintChanges paintChanges;

  // The objects' records; freed whole when the sketch goes.
  ObjectArena objectArena;
  // Object table: handle -> object; slot 0 stays empty so that 0 means none.
  std::vector<GObj*> objects{nullptr};
  std::vector<ObjRef> freeSlots;

  // The object a handle names: null for 0, -1 or a stale handle.
  GObj* At(ObjRef ref) const {
    return ref > 0 && static_cast<size_t>(ref) < objects.size() ? objects[static_cast<size_t>(ref)]
                                                                : nullptr;
  }
};

// Notes for the painter's index that an object changed, or that every
// object or the layer rings did.
inline void MarkPaintChange(Sketch& sketch, ObjRef ref) {
  sketch.paintChanges.Mark(ref);
}
inline void MarkPaintWholesale(Sketch& sketch) {
  sketch.paintChanges.SetWholesale();
}

// The number of an object's parents, read in the sketch's heap.
inline int32_t ParentCount(const Sketch& sketch, const GObj* obj) {
  return sketch.heap.GetBlockInfo(obj->parents).count;
}

// A new sketch made with the modules it will reach, or null when memory
// runs out.
Sketch* CreateSketch(PageRecord* page, Modules& modules);
void DestroySketch(Sketch* sketch);

// Replaces the name; 0, or 100 when the copy cannot be made (name left empty).
int32_t SketchSetName(Sketch* sketch, const char16_t* text);

// Registers an object in the sketch's table and returns its handle (0 when
// the table cannot grow); releases the slot of a destroyed object.
ObjRef RegisterObject(Sketch& sketch, GObj* obj);
void UnregisterObject(Sketch& sketch, GObj* obj);

// Pick radius: the preference's base radius, plus 4 under touch input.
int32_t GetHitRadius();
// 1 when some object of the sketch is defined and not hidden.
int32_t AnyVisibleObject(const Sketch& sketch);

}  // namespace vel
