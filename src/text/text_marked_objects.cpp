// Names of the marked objects that the transformation dialogs show: the
// centre, the mirror, angles and ratios by value, by marker or by points,
// and the distances.
#include <string>

#include "engine/base/mark_slots.h"
#include "engine/base/string_list.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "text/label_multiple.h"
#include "text/labels.h"
#include "text/text_builders.h"
#include "text/text_builders_internal.h"
#include "values/value_object.h"

namespace vel {
namespace {

using namespace builders;

// Slot 13 is singled out because BuildMarkedObjectName passes 0 for it, where the other slots pass
// -1.
constexpr int32_t kAngleMarkerSlot = 13;
// Header state that GroupComplete requires when no markGroupComplete reader is installed.
constexpr int32_t kStateComplete = 3;
// Dialog texts (StringList::DialogText): the angle by three points, the ratio of two
// segments and of three points, "about the centre", the stand-in "t".
constexpr int32_t kAboutCentreEntry = 30;
constexpr int32_t kThreePointAngleEntry = 31;
constexpr int32_t kSegmentRatioEntry = 32;
constexpr int32_t kThreePointRatioEntry = 33;
// Used twice: MarkedKey shows this text for an empty second slot, and MakeObjectLabelText uses it
// as the variable of a function.
constexpr int32_t kEmptySlotEntry = 51;
// The dialogs' own lines about an object: a function plot, anything else.
constexpr int32_t kFunctionPlotLineEntry = 34;
constexpr int32_t kObjectLineEntry = 35;

// The slot holding a group's state: the header of the multi-slot groups
// (vector, angle by points or rays, ratios by segments or points).
int32_t GroupHeader(int32_t slot) {
  // Member slots map back to the header that precedes them, so 7 gives 5 and 21 gives 18. Headers
  // and single slots such as 12 return themselves, so a caller may pass either kind.
  switch (slot) {
    case 3:
    case 4:
      return 2;
    case 6:
    case 7:
    case 8:
      return 5;
    case 10:
    case 11:
      return 9;
    case 16:
    case 17:
      return 15;
    case 19:
    case 20:
    case 21:
      return 18;
    default:
      return slot;
  }
}

// Answers null for a null sketch and for a slot outside 0 to kMarkSlotCount - 1, which lets
// callers pass -1 for an absent slot.
const MarkSlot* SlotRecord(const Sketch* sketch, int32_t slot) {
  if (sketch == nullptr || slot < 0 || slot >= kMarkSlotCount) return nullptr;
  return &sketch->markSlots[static_cast<size_t>(slot)];
}

// An installed reader decides alone and receives the slot as given, not its header. The sketch's
// own records are consulted only without one.
bool GroupComplete(const Sketch* sketch, int32_t slot) {
  const DescriptionAccess& access = DescriptionReaders();
  if (access.markGroupComplete != nullptr) return access.markGroupComplete(slot);
  const MarkSlot* header = SlotRecord(sketch, GroupHeader(slot));
  return header != nullptr && header->state == kStateComplete;
}

GObj* SlotObject(const Sketch* sketch, int32_t slot) {
  const MarkSlot* record = SlotRecord(sketch, slot);
  // A zero reference means an empty slot. A non-null record implies a non-null sketch, so the
  // sketch needs no test of its own here.
  return record != nullptr && record->object != 0 ? sketch->At(static_cast<ObjRef>(record->object))
                                                  : nullptr;
}

// State for one template parse. It lives on the stack of BuildMarkedObjectsText and reaches
// MarkedKey through the context's data pointer, so it has to outlast the ParseTextTemplate call.
struct MarkedKeys {
  SubstitutionContext s;
  Sketch* sketch = nullptr;
  int32_t slots[3] = {-1, -1, -1};
};

// Template callback: returns 0 with the node in *out, or 2 with *out null when no name could be
// built.
int32_t MarkedKey(TextNode** out, const void* key, int32_t length, TextNode* parent,
                  TemplateParseContext* context) {
  *out = nullptr;
  auto* m = static_cast<MarkedKeys*>(context->data);
  const std::u16string k = ReadKey(key, length, context->charset);
  // Only the single characters 1, 2 and 3 select a slot, so key 2 reads slots[1]. Other keys go on
  // to SubstituteObjectKey with the same context, whose object is the one in slot a.
  if (k.size() != 1 || k[0] < u'1' || k[0] > u'3') {
    return SubstituteObjectKey(out, key, length, parent, context);
  }
  const int32_t slot = m->slots[k[0] - u'1'];
  TextNode* node = nullptr;
  if (k[0] == u'2' && SlotObject(m->sketch, slot) == nullptr) {
    node = ItalicizeIfPreferred(m->sketch,
                                NewTextRunFromString(kEmptySlotEntry, StringList::DialogText));
  } else {
    node = BuildMarkedObjectName(m->sketch, slot);
  }
  if (node == nullptr) return 2;
  if (parent != nullptr) Adopt(node, parent);
  *out = node;
  return 0;
}

}  // namespace

TextNode* BuildMarkedObjectName(Sketch* sketch, int32_t slot) {
  if (!GroupComplete(sketch, slot)) return nullptr;
  GObj* obj = SlotObject(sketch, slot);
  if (obj == nullptr) return nullptr;
  // Values are named by ValueObject, but only when both tests hold; anything else takes the
  // general object name below.
  if (GenusIsA(obj->genus, Genus::Value) && IsValueObject(obj)) {
    return ValueObject::NameNode(*sketch, obj, nullptr);
  }
  return BuildObjectName(*sketch, obj, nullptr, slot == kAngleMarkerSlot ? 0 : -1, false);
}

// Slot a must belong to a complete group. Slot b may be empty, but if it holds an object its group
// must be complete too. A negative d means that the template has no third slot.
TextNode* BuildMarkedObjectsText(Sketch* sketch, int32_t a, int32_t b, int32_t entry, int32_t d) {
  if (!GroupComplete(sketch, a)) return nullptr;
  if (SlotObject(sketch, b) != nullptr && !GroupComplete(sketch, b)) return nullptr;
  if (d >= 0 && !GroupComplete(sketch, d)) return nullptr;
  const std::u16string text = BuilderString(StringList::DialogText, entry);
  if (text.empty()) return nullptr;
  MarkedKeys m;
  m.s.parse.substitute = MarkedKey;
  m.s.parse.data = &m;
  m.sketch = sketch;
  m.s.sketch = sketch;
  m.s.object = SlotObject(sketch, a);
  m.slots[0] = a;
  m.slots[1] = b;
  m.slots[2] = d;
  TextNode* node = nullptr;
  const int32_t r =
      ParseTextTemplate(&m.s.parse, &node, text.data(), static_cast<int32_t>(text.size()));
  // Result codes below kTemplateNoMemory still hand back whatever node the parse produced. From
  // that code upwards the tree is freed, so the caller gets null and owns nothing.
  if (r >= kTemplateNoMemory) {
    FreeTextNode(node);
    return nullptr;
  }
  return node;
}

TextNode* BuildMarkedFieldText(Sketch* sketch, FieldTextKind fieldKind) {
  switch (fieldKind) {
    case FieldTextKind::MarkedVectorHead:
      return BuildMarkedObjectName(sketch, 3);
    case FieldTextKind::MarkedVectorTail:
      return BuildMarkedObjectName(sketch, 4);
    case FieldTextKind::MarkedAngle:
      // The order sets the precedence: slot 12 first, then slot 13, and the three points only when
      // neither is complete.
      if (GroupComplete(sketch, 12)) return BuildMarkedObjectName(sketch, 12);
      if (GroupComplete(sketch, 13)) return BuildMarkedObjectName(sketch, 13);
      // Keys 1, 2 and 3 read slots 8, 7 and 6, the reverse of the slot order. All three share
      // header 5, so the completeness test on slot 8 covers the group.
      return BuildMarkedObjectsText(sketch, 8, 7, kThreePointAngleEntry, 6);
    case FieldTextKind::MarkedRatio:
      if (GroupComplete(sketch, 14)) return BuildMarkedObjectName(sketch, 14);
      // Slot 17 stands for its whole group, since GroupHeader maps it to 15. The final fallback
      // does the same with slot 21 and header 18.
      if (GroupComplete(sketch, 17))
        return BuildMarkedObjectsText(sketch, 17, 16, kSegmentRatioEntry, -1);
      return BuildMarkedObjectsText(sketch, 21, 20, kThreePointRatioEntry, 19);
    case FieldTextKind::MarkedDistance:
      return BuildMarkedObjectName(sketch, 22);
    case FieldTextKind::MarkedVertical:
      return BuildMarkedObjectName(sketch, 23);
    case FieldTextKind::AboutCentre:
      // With b and d at -1 only slot 0 has to be complete; SlotObject answers null for b, and the
      // test on d is skipped.
      return BuildMarkedObjectsText(sketch, 0, -1, kAboutCentreEntry, -1);
    default:
      return nullptr;
  }
}

TextNode* MakeObjectLabelText(Sketch* sketch, GObj* obj) {
  if (obj == nullptr) return nullptr;
  const std::u16string label = GetLabelText(sketch, obj, kNameLevel);
  const bool italic = ItalicLabelsOn(sketch);
  if (!GenusIsA(obj->genus, Genus::Function)) {
    return BuildSubscriptedName(label, nullptr, italic, nullptr);
  }
  // A function with its variable: f(t).
  TextNode* row = CreateTextNode(TextNodeKind::Row, nullptr, 0);
  if (row == nullptr) return nullptr;
  const std::u16string variable = BuilderString(StringList::DialogText, kEmptySlotEntry);
  // A return of 0 means failure. The row is freed together with anything already attached to it.
  if (BuildParameterNameText(sketch, label.c_str(), variable.c_str(), italic, row, false) == 0) {
    FreeTextNode(row);
    return nullptr;
  }
  return row;
}

// Handles the kinds that depend on the dialog's own data and leaves the rest to
// BuildMarkedFieldText, which answers null for a kind it does not know.
TextNode* BuildDialogFieldText(const DialogFieldTextData& data, FieldTextKind fieldKind) {
  switch (fieldKind) {
    case FieldTextKind::OwnText:
      // A copy is returned, so freeing the result leaves the dialog's own tree intact.
      return data.text != nullptr ? CloneTextNode(data.text) : nullptr;
    case FieldTextKind::ObjectLine: {
      if (data.object == nullptr) return nullptr;
      const int32_t entry = GenusIsA(data.object->genus, Genus::FunctionPlot)
                                ? kFunctionPlotLineEntry
                                : kObjectLineEntry;
      const std::u16string text = BuilderString(StringList::DialogText, entry);
      return text.empty() || data.sketch == nullptr
                 ? nullptr
                 : ParseObjectTemplate(*data.sketch, data.object, text.c_str(), false, 0);
    }
    case FieldTextKind::LabelExample:
      return BuildLabelExampleText(data.sketch, data.label);
    case FieldTextKind::ValueName:
    case FieldTextKind::ValueNameSecond:
      return data.sketch != nullptr && data.object != nullptr && IsValueObject(data.object)
                 ? ValueObject::NameNode(*data.sketch, data.object, nullptr)
                 : nullptr;
    case FieldTextKind::ObjectLabel:
    case FieldTextKind::ObjectLabelSecond:
      return MakeObjectLabelText(data.sketch, data.object);
    default:
      return BuildMarkedFieldText(data.sketch, fieldKind);
  }
}

}  // namespace vel
