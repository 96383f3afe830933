// Object creation, default appearance and destruction.
#include "engine/objects/gobj_create.h"

#include <cstring>

#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/batch.h"
#include "engine/objects/shared_slots.h"
#include "engine/services/document_services.h"
#include "engine/services/label_services.h"
#include "engine/services/notices.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/construction_hooks.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/object_storage.h"
#include "engine/sketch/result_cache.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/whole_sketch_release.h"

namespace vel {
namespace {

// Builds an object from a constraint row, or returns an existing one that is the same
// construction, and later takes objects apart. CreateObjectWithDefaults fills the basics from
// preferences, sketch colours and a parent's look, then calls CreateConstrainedObject, which picks
// the class, looks for a duplicate, allocates, registers parents, sets genus, text style and
// label, runs the class Init and links. The order matters, because the genus is read from parents
// that must already be registered. Parents and params travel as sketch heap handles that end up in
// the object or are freed.
void FreeLabelBlock(LabelBlock* label) {
  if (label != nullptr && label->textLength != 0) FreeMemory(label->text);
}

// A sketch without this hook treats a picture as not geometric.
bool PictureGeometricFlag(const Sketch& sketch, const GObj* picture) {
  return Hooks(sketch).pictureIsGeometric != nullptr &&
         Hooks(sketch).pictureIsGeometric(sketch, picture);
}

// Init also serves as the release call: with a null object it receives the data only to give it
// back.
void ReleaseInitData(Sketch& sketch, const GObjClass* cls, void* initData) {
  if (cls != nullptr && cls->Init != nullptr && initData != nullptr) {
    cls->Init(sketch, nullptr, initData);
  }
}

// Follows parent links up to the first genus that is not derived, so a derived genus with a
// derived parent resolves to its grandparent if that one is plain. The guard ends the walk after
// kGenusCount steps even if the table held a loop.
int32_t ClimbDerivedGenus(int32_t genus) {
  for (int guard = 0; guard < kGenusCount; ++guard) {
    const GenusDesc* desc = GetGenus(genus);
    if (desc == nullptr || (desc->flags & kGenusDerived) == 0) break;
    genus = desc->parent;
  }
  return genus;
}

// Needs the parents already set on the object, since several table entries take the genus from
// parent 0. The caller has rejected rows without a descriptor, so desc is used directly.
int32_t ResolveGenus(const Sketch& sketch, ConstraintRow row, const ObjectBasics& basics,
                     const GObj* obj) {
  if (row == ConstraintRow::Free || row == ConstraintRow::Derivative) return basics.genus;
  const ConstraintDesc* desc = GetConstraint(row);
  const GObj* parent0 = ParentAt(sketch, obj, 0);
  switch (desc->genus) {
    case kGenusLocusByFirstParent:
      // A missing first parent gives LocusSet, just like a parent that is not a point.
      return parent0 != nullptr && ClassOf(parent0) == ObjectClass::Point
                 ? ToIndex(Genus::Locus)
                 : ToIndex(Genus::LocusSet);
    case kGenusOfFirstParent:
      return parent0 != nullptr ? ClimbDerivedGenus(parent0->genus) : basics.genus;
    case kGenusAsRequested:
      // A crop takes the genus of its first parent unchanged, without the climb used in the case
      // above.
      return row == ConstraintRow::PictureCrop && parent0 != nullptr ? parent0->genus
                                                                     : basics.genus;
    default:
      return desc->genus;
  }
}

uint32_t StyleAttributesOf(const Sketch& sketch, GObj* obj) {
  const GObjClass* cls = GetClass(obj->classIndex);
  return cls && cls->GetStyleAttributes ? cls->GetStyleAttributes(sketch, obj) : 0;
}

// The result may lie outside the colour table, so callers compare it with kColorSlotCount before
// indexing.
int32_t ColorSlotOf(const Sketch& sketch, GObj* obj) {
  const GObjClass* cls = GetClass(obj->classIndex);
  return cls && cls->GetDefaultColorSlot ? cls->GetDefaultColorSlot(sketch, obj) : 15;
}

}  // namespace

// A free row has no parents to consult, so the requested class stands. For kClassOfParentBase the
// result is the base class of parent 0, not its own class. An unknown row or a missing parent
// gives kClassInvalid, which callers detect when GetClass finds nothing.
int32_t ClassForRow(const Sketch& sketch, int32_t row, int32_t requestedClass, HeapHandle parents) {
  if (row == ToIndex(ConstraintRow::Free)) return requestedClass;
  const ConstraintDesc* desc = GetConstraint(row);
  if (desc == nullptr) return kClassInvalid;
  if (desc->classIndex != kClassOfParentBase) return desc->classIndex;
  // The object does not exist yet, so parent 0 is read from the handle instead of through
  // ParentAt.
  const GObj* parent0 = sketch.At(static_cast<ObjRef>(sketch.heap.GetPointerAt(parents, 0)));
  const GObjClass* cls = parent0 ? GetClass(parent0->classIndex) : nullptr;
  return cls ? cls->baseClass : kClassInvalid;
}

// The class comes from the argument, not from basics, because the row may have overridden the
// requested one. Parents, params, label and text style are filled in later by
// CreateConstrainedObject.
GObj* GObj::Alloc(Sketch& sketch, int32_t classIndex, const ObjectBasics& basics) {
  GObj* obj = AllocObjectStorage(sketch, classIndex);
  if (obj == nullptr) return nullptr;
  obj->row = basics.row;
  obj->traced = basics.traced;
  obj->hidden = basics.hidden;
  obj->genus = basics.genus;
  obj->labelNumber = basics.labelNumber;
  obj->opacity = basics.opacity;
  obj->lineWidth = basics.lineWidth;
  obj->lineStyle = basics.lineStyle;
  obj->pointStyle = basics.pointStyle;
  obj->styleFlags = basics.styleFlags;
  obj->color = basics.color;
  return obj;
}

void GObj::ApplyDefaultTextStyle(const Sketch& sketch, GObj* obj) {
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls == nullptr || cls->textCategory < 0 || cls->textCategory >= kTextCategoryCount) return;
  obj->textStyle = sketch.defaults.textStyles[static_cast<size_t>(cls->textCategory)];
  if (cls->textCategory == 1 || cls->textCategory == 2) {
    const int32_t slot = ColorSlotOf(sketch, obj);
    if (slot >= 0 && slot < kColorSlotCount) {
      const uint32_t color = sketch.defaults.colors[static_cast<size_t>(slot)];
      // The lowest byte is red, and each component is stored plus one, giving 1 to 256. Colour
      // 0xFF8000 becomes red 1, green 129 and blue 256, so a component written here is never 0.
      obj->textStyle.red = static_cast<int16_t>((color & 0xff) + 1);
      obj->textStyle.green = static_cast<int16_t>(((color >> 8) & 0xff) + 1);
      obj->textStyle.blue = static_cast<int16_t>(((color >> 16) & 0xff) + 1);
    }
  }
}

// An object may fade out completely only if something else of it can still be drawn: an outline,
// or the arcs of an angle marker. Otherwise the floor is 0.1.
float GObj::MinimumOpacity(const Sketch& sketch, const GObj* obj) {
  auto* mutableObj = const_cast<GObj*>(obj);
  if ((StyleAttributesOf(sketch, mutableObj) & 0x20) != 0 &&
      (obj->styleFlags & kStyleOutlined) != 0)
    return 0.0f;
  // The arc count sits directly behind the GObj part of the storage, so the allocated size is
  // checked before those four bytes are read.
  if (ClassOf(obj) == ObjectClass::AngleMarker && obj->allocatedSize >= sizeof(GObj) + 4) {
    int32_t arcCount = 0;
    std::memcpy(&arcCount, reinterpret_cast<const uint8_t*>(obj) + sizeof(GObj), 4);
    if (arcCount > 0) return 0.0f;
  }
  return 0.1f;
}

// Clamps to the range from MinimumOpacity to 1, so 0.05 on an object without outline or arcs
// becomes 0.1. Returns 1 only if the stored value changed, and only then invalidates the object.
int32_t GObj::SetOpacity(Sketch& sketch, GObj* obj, float value) {
  const float low = MinimumOpacity(sketch, obj);
  if (!(value >= low)) value = low;  // NaN clamps to the minimum as well
  if (value > 1.0f) value = 1.0f;
  if (value == obj->opacity) return 0;
  obj->opacity = value;
  InvalidateObject(sketch, obj);
  return 1;
}

// The order of the tests decides the answer: compound genera are refused first, parameters
// accepted next, and pictures answer through their hook before the general genus test is reached.
bool GObj::IsGeometricOrParameter(const Sketch& sketch, const GObj* obj) {
  const int32_t g = obj->genus;
  if (g >= kFirstCompoundGenus) return false;
  if (GenusIsA(g, Genus::Parameter) || GenusIsA(g, Genus::DistanceParameter) ||
      GenusIsA(g, Genus::AngleParameter))
    return true;
  // A transformed picture has no say of its own; the flag is read from its second parent, which
  // must be a picture.
  if (GenusIsA(g, Genus::TransformedPicture)) {
    const GObj* parent1 = ParentAt(sketch, obj, 1);
    return parent1 != nullptr && ClassOf(parent1) == ObjectClass::Picture &&
           PictureGeometricFlag(sketch, parent1);
  }
  if (ClassOf(obj) == ObjectClass::Picture) return PictureGeometricFlag(sketch, obj);
  return GenusIsA(g, Genus::Geometric) != 0;
}

// With unlink set, the object also leaves the sketch list and its ring. With freeBlocks false, the
// parents, dependents and params blocks survive the object. A null object is ignored.
void GObj::Destroy(Sketch& sketch, GObj* obj, bool unlink, bool freeBlocks) {
  if (obj == nullptr) return;
  ResultCache::FreeEntriesOf(sketch, obj);
  LabelSvc().ReleaseLabel(obj);
  if (obj->label.textLength != 0) FreeMemory(obj->label.text);
  obj->label.text = nullptr;
  obj->label.textLength = 0;
  // When the whole sketch is being released, the parents go too, so removing this object from
  // their dependents would be wasted work on objects that may already be gone.
  const bool wholeSketchGoes = !unlink && SketchGoingWhole() == &sketch;
  if (!wholeSketchGoes) DetachFromParents(sketch, obj);
  if (unlink) {
    // UnlinkFromSketch sends the gone notice for a linked object itself, so the other branch sends
    // it only when no unlinking is asked for.
    UnlinkFromSketch(sketch, obj);
  } else if (!wholeSketchGoes && !obj->isShadow && sketch.copyIndex.objects.empty()) {
    NotifyObjectGone(sketch, obj);
  }
  if (Hooks(sketch).onMarkedObjectChanged) Hooks(sketch).onMarkedObjectChanged(sketch, obj, 0);
  if (!freeBlocks) {
    // The blocks stay with their owner (an undo record or a copy).
    obj->parents = 0;
    obj->dependents = 0;
    obj->params = 0;
  }
  // Must come last, as the steps above still read the object and its parents block.
  DestroyObjectStorage(sketch, obj);
}

// Builds in stages, and each failure exit gives back what the object has not yet taken over.
// Status is optional and is set to 0 at once, so a failed call reports no reuse.
GObj* CreateConstrainedObject(Sketch& sketch, const ObjectBasics& basics, void* initData,
                              HeapHandle parents, HeapHandle params, LabelBlock* label, bool link,
                              bool undo, uint16_t* status, bool allowReuse) {
  if (status) *status = 0;
  const int32_t row = basics.row;
  const ConstraintDesc* desc = GetConstraint(row);
  const int32_t classIndex =
      desc ? ClassForRow(sketch, row, basics.classIndex, parents) : kClassInvalid;
  const GObjClass* cls = GetClass(classIndex);
  if (desc == nullptr || cls == nullptr) {
    sketch.heap.Free(&parents);
    sketch.heap.Free(&params);
    FreeLabelBlock(label);
    return nullptr;
  }

  // The search comes before allocation, so a hit costs no new object. A dedup kind of 0 marks rows
  // that are never shared.
  if (allowReuse && desc->dedupKind != 0) {
    int32_t reversed = 0;
    GObj* found =
        FindIdenticalConstruction(sketch, static_cast<DedupKind>(desc->dedupKind), parents, params,
                                  row, initData, basics.hidden > 1, &reversed);
    if (found != nullptr) {
      sketch.heap.Free(&parents);
      sketch.heap.Free(&params);
      FreeLabelBlock(label);
      // The bits add up: a match with reversed parents that was also hidden and is shown again
      // reports 0x1 + 0x4 + 0x2 = 0x7.
      uint16_t s = reversed ? (kCreateReused | kCreateReversed) : kCreateReused;
      // Only a visible request reshows the match; a hidden request leaves its state alone.
      if (basics.hidden == 0 && found->hidden != 0) {
        s |= kCreateReshown;
        GObj::SetHiddenState(sketch, found, 0, false);
      }
      if (status) *status = s;
      ReleaseInitData(sketch, cls, initData);
      return undo ? RecordCreateUndo(sketch, s, found, link) : found;
    }
  }

  GObj* obj = GObj::Alloc(sketch, classIndex, basics);
  if (obj == nullptr) {
    ReleaseInitData(sketch, cls, initData);
    sketch.heap.Free(&parents);
    sketch.heap.Free(&params);
    FreeLabelBlock(label);
    return nullptr;
  }
  // On failure SetParents has already undone its registrations and freed the parents handle, so
  // only the bare storage and the remaining arguments are released here.
  if (!GObj::SetParents(sketch, obj, parents)) {
    DestroyObjectStorage(sketch, obj);
    ReleaseInitData(sketch, cls, initData);
    sketch.heap.Free(&params);
    FreeLabelBlock(label);
    return nullptr;
  }
  obj->params = params;
  // Resolved from the requested row, before that row may be replaced by Free below.
  obj->genus = ResolveGenus(sketch, RowOf(basics), basics, obj);
  // A construction left without parents stands as a free object.
  if (RowOf(basics) != ConstraintRow::Free && RowOf(basics) != ConstraintRow::Derivative &&
      obj->parents == 0)
    SetRow(*obj, ConstraintRow::Free);

  obj->textStyle = TextStyle{};
  std::memset(obj->textStyleExtra, 0, sizeof(obj->textStyleExtra));
  // Classes of text category 8 keep the zeroed style.
  if (cls->textCategory != 8) GObj::ApplyDefaultTextStyle(sketch, obj);
  // The label text now belongs to the object. Setting it before Init means that a failing Init
  // lets Destroy free it along with the handles.
  if (label != nullptr) obj->label = *label;

  if (cls->Init != nullptr && !cls->Init(sketch, obj, initData)) {
    GObj::Destroy(sketch, obj, false, true);
    return nullptr;
  }
  if (label == nullptr) LabelSvc().InitLabel(&sketch, obj);
  // kUnlinked asks for the end of the list, which places the new object after its parents.
  if (link) GObj::LinkIntoSketch(sketch, obj, kUnlinked);

  // In ordinary creation the class default replaces the opacity from basics; in other contexts the
  // value passed in stays.
  if (sketch.creationContext == kCreateOrdinary) {
    GObj::SetOpacity(sketch, obj, cls->DefaultOpacity ? cls->DefaultOpacity(sketch, obj) : 1.0f);
  }
  return undo ? RecordCreateUndo(sketch, 0, obj, link) : obj;
}

// The look is settled in two passes: first from the class and parent before creation, then
// corrected once the object exists and can report its own attributes.
GObj* CreateObjectWithDefaults(Sketch& sketch, int32_t row, HeapHandle parents, int32_t hidden,
                               void* initData, HeapHandle params, bool link, bool undo,
                               uint16_t* statusOut) {
  uint16_t localStatus = 0;
  uint16_t* status = statusOut ? statusOut : &localStatus;
  *status = 0;
  const ConstraintDesc* desc = GetConstraint(row);
  // Point is the requested class, so a free row made through this function yields a point.
  const int32_t classIndex =
      desc ? ClassForRow(sketch, row, ToIndex(ObjectClass::Point), parents) : kClassInvalid;
  const GObjClass* cls = GetClass(classIndex);
  if (desc == nullptr || cls == nullptr) {
    sketch.heap.Free(&parents);
    sketch.heap.Free(&params);
    return nullptr;
  }
  const EnginePreferences& prefs = DocumentSvc().Preferences();
  const SketchDefaults& defaults = sketch.defaults;
  ObjectBasics basics;
  basics.row = row;
  basics.hidden = hidden;
  SetClass(basics, ObjectClass::Point);
  SetGenus(basics, RowOf(basics) == ConstraintRow::Derivative ? Genus::ApproximateDerivative
                                                              : Genus::Point);
  basics.labelNumber = kLabelNumberUnassigned;
  basics.opacity = 1.0f;
  basics.lineWidth = prefs.defaultLineWidth;
  basics.lineStyle = prefs.defaultLineStyle;
  basics.pointStyle = prefs.defaultPointStyle;
  if (cls->classFlags & kClassThinDashedDefault) {
    basics.lineWidth = 1;
    basics.lineStyle = 2;
  }
  // There is no object yet, so the class is asked with null; the slot is asked for again after
  // creation.
  const int32_t slot = cls->GetDefaultColorSlot ? cls->GetDefaultColorSlot(sketch, nullptr) : 15;
  const bool hasSlot = slot >= 0 && slot < kColorSlotCount;
  basics.color = hasSlot ? defaults.colors[static_cast<size_t>(slot)] : 0;

  GObj* source = nullptr;
  uint32_t sourceAttributes = 0;
  // If both flags are set, the first parent wins.
  if (desc->rowFlags & (kRowColorFromFirstParent | kRowColorFromSecondParent)) {
    const int32_t index = (desc->rowFlags & kRowColorFromFirstParent) ? 0 : 1;
    source = sketch.At(static_cast<ObjRef>(sketch.heap.GetPointerAt(parents, index)));
    if (source != nullptr) {
      sourceAttributes = StyleAttributesOf(sketch, source);
      // Bit 0x02 gates everything: a source without it passes on neither colour nor line and point
      // styles.
      if (sourceAttributes & 0x02) {
        basics.color = source->color;
        if (sourceAttributes & 0x04) basics.lineStyle = source->lineStyle;
        if (sourceAttributes & 0x08) basics.lineWidth = source->lineWidth;
        if (sourceAttributes & 0x10) basics.pointStyle = source->pointStyle;
      }
    }
  }
  // Kept as a reference so that the source is looked up afresh after creation.
  const ObjRef sourceRef = source ? source->self : kNoObject;

  // Undo is held back here and recorded at the end, once the look is final. The handles must not
  // be used after this call.
  GObj* obj = CreateConstrainedObject(sketch, basics, initData, parents, params, nullptr, link,
                                      false, status, true);
  if (obj == nullptr) return nullptr;
  const bool fresh = (*status & kCreateReused) == 0;
  // A reused object keeps the look it already has.
  if (fresh) {
    const uint32_t attributes = StyleAttributesOf(sketch, obj);
    // Attributes the object does not support get fixed values instead of inherited or preferred
    // ones.
    if (!(attributes & 0x04)) obj->lineStyle = 2;
    if (!(attributes & 0x08)) obj->lineWidth = 1;
    if (!(attributes & 0x10)) obj->pointStyle = 1;
    source = sketch.At(sourceRef);
    const bool colorFromSource = source != nullptr && (sourceAttributes & 0x02) != 0;
    const int32_t objSlot = ColorSlotOf(sketch, obj);
    // Only an object still wearing its slot's default colour is touched. Reading the slot again
    // matters after PickRandomInteriorColor, which may have changed it; otherwise the assignment
    // changes nothing.
    if ((attributes & 0x02) && !colorFromSource && objSlot >= 0 && objSlot < kColorSlotCount &&
        obj->color == sketch.defaults.colors[static_cast<size_t>(objSlot)]) {
      if (objSlot == 3 && sketch.defaults.randomInteriorColors) PickRandomInteriorColor(sketch);
      obj->color = sketch.defaults.colors[static_cast<size_t>(objSlot)];
    }
    // Replaces the opacity set during creation, but only when both objects carry bit 0x40.
    if (source != nullptr && (sourceAttributes & 0x40) && (attributes & 0x40)) {
      obj->opacity = source->opacity;
    }
  }
  return undo ? RecordCreateUndo(sketch, *status, obj, link) : obj;
}

}  // namespace vel
