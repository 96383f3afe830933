#pragma once
// Object names and automatic labels: the label classes and their letter
// sequences, the counters that walk them, the levels a label rises
// through (placeholder, derived, sequence, typed by the user), labels made
// of the parents' labels with primes for images, the symbol names a label
// may hold, the genus names in front of names, and the pattern that
// labels several objects in turn. Portable; placement and drawing of a
// shown label are in label_view.h.
#include <array>
#include <cstdint>
#include <string>

#include "engine/base/string_list.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/sketch.h"

namespace vel {

struct GObj;
struct TextNode;

using LabelCounters = std::array<LabelCounter, kLabelClassCount>;

// The position value of a label that has not been placed yet.
inline constexpr double kLabelUnplaced = 9101966.0335;
inline constexpr int16_t kLabelDefaultOffsetX = 8;
inline constexpr int16_t kLabelDefaultOffsetY = 5;

// Label levels.
inline constexpr int32_t kLabelPlaceholder = 0;
inline constexpr int32_t kLabelNumbered = 1;
inline constexpr int32_t kLabelDerived = 2;
inline constexpr int32_t kLabelDisplay = 3;
inline constexpr int32_t kLabelKindName = 4;
inline constexpr int32_t kLabelSequence = 6;
inline constexpr int32_t kLabelUser = 7;
inline constexpr int32_t kLabelGuard = 8;

// Text room: sequence labels, generated labels, genus names.
inline constexpr int32_t kSequenceLabelRoom = 40;
inline constexpr int32_t kGeneratedLabelRoom = 256;
inline constexpr int32_t kGenusNameRoom = 255;

// String lists read here (the genus names' list is the engine's).
inline constexpr int32_t kListSeparatorEntry = 49;
inline constexpr int32_t kCountingMarkEntry = 52;

// Label class 0-20 of an object.
int32_t LabelClassOf(const GObj* obj);
// The letter sequence of a label class (StringList::LabelSequence), cut to 40 characters.
std::u16string LabelSequence(int32_t labelClass);

// The next sequence label of a class; advances its counter.
std::u16string NextAutoLabel(LabelCounters* counters, int32_t labelClass);
void ResetLabelCounters(LabelCounters* counters);
// Brings a counter read from outside within its sequence: a position at or
// past the end stands on the last character (0 for an empty sequence).
void ClampLabelCounter(LabelCounter* counter, int32_t labelClass);

// The label characters of an object (empty when it has none).
std::u16string LabelTextOf(const GObj* obj);
// The functions below work on the object's sketch: its label counters, its
// dependents whose names follow, its dirty area (none: no counters, nothing
// follows).
// 0, or 100 when the heap copy could not be made (the label is then empty).
int32_t SetLabelText(Sketch* sketch, GObj* obj, const std::u16string& text, bool propagate);
// Raises the label to at least `level`; 0.
int32_t GenerateLabel(Sketch* sketch, GObj* obj, int32_t level, const char16_t* userText,
                      bool propagate, bool primeMode);
void EnsureLabelLevel(Sketch* sketch, GObj* obj, int32_t level);
// The label after raising it to `level`.
std::u16string GetLabelText(Sketch* sketch, GObj* obj, int32_t level);
int32_t SetLabelByUser(Sketch* sketch, GObj* obj, const std::u16string& text, bool invalidate);
// Spaces only (or nothing): the label pages refuse it as a label.
bool IsBlankLabel(const std::u16string& text);
// A new object's label: placeholder level, not placed, default offset.
void InitLabel(Sketch* sketch, GObj* obj);
// Frees the text and the cached node and hides the label.
void FreeLabel(GObj* obj);
// Texts that show other objects' names (captions with references, values
// named from their parents) answer whether a name change reaches them
// (mode 0 their own, 1 a parent's, 2 a text they show) and rebuild; the
// caption library installs them in `modules.Hooks<NameTextHooks>()`.
struct NameTextHooks {
  bool (*showsNames)(const Sketch& sketch, GObj* obj, int32_t mode) = nullptr;
  void (*refreshNames)(Sketch& sketch, GObj* obj) = nullptr;
};
// Regenerates the derived labels of the object's dependents.
void PropagateNameChange(Sketch* sketch, GObj* obj);
bool HasDerivedLabel(const Sketch* sketch, const GObj* obj);

// Replaces symbol names in braces ("{alpha}") by their characters while
// the result stays within capacity characters; true when any was replaced.
bool ExpandLabelSymbolNames(std::u16string* text, int32_t capacity);

// The subscript of a label: the first "[" before the last character with
// its matching "]", not empty. False when there is none.
bool FindLabelSubscript(const std::u16string& label, size_t* open, size_t* close);
// The label as formatted text: subscripts, italic letters, symbol names,
// and with a shortcut pointer an "&" marking the underlined shortcut.
TextNode* BuildSubscriptedName(const std::u16string& label, TextNode* parent, bool italic,
                               char16_t* shortcut);
// The label as formatted text (italic where the object's sketch asks for
// italic names; the application's default without one), kept on the object
// and built when it has none.
TextNode* EnsureLabelNode(const Sketch* sketch, GObj* obj);

// The label forms an angle marker offers to texts that show it (live
// references in captions): the request 2 or 10 is a copy of its formatted
// label, anything else its name. A marker without an automatic label gets
// one first; with refreshDerived and a label that rose above the numbered
// placeholder, the labels derived from it follow. Null when memory runs out.
inline constexpr int32_t kMarkerLabelName = 11;
inline constexpr int32_t kMarkerLabelCopy = 10;
int32_t NormalizeMarkerLabelForm(int32_t request);
TextNode* BuildMarkerLabelNode(Sketch& sketch, GObj* marker, int32_t request, bool refreshDerived);

// The template of an object's name: the label ("<%>", the empty key)
// decorated by what the object is (a bar over a segment, an arc sign, a
// circle or triangle sign, an angle sign), with the genus name in front
// when `form` > 0, or `form` = 0 and no decoration applies; -1 never puts
// it. The label is raised to a derived name first (in the object's sketch).
std::u16string NameTextTemplate(Sketch& sketch, GObj* obj, int32_t form);

// The label-multiple pattern: hands out the next label and advances.
std::u16string AdvanceLabelPattern(std::u16string* pattern);

// Genus names: the list separator and every genus's split entries.
void LoadGenusNames();
// Form `form` of the genus name (plural or singular); "" outside 1..89.
std::u16string GetGenusName(int32_t genus, bool plural, int32_t form);
// Item `item` of a separated list entry; the first item past the last.
std::u16string GetDelimitedStringItem(int32_t entry, StringList list, int32_t item);
// Genus name, a blank and the label; the length the whole text needs.
int32_t FormatGenusAndLabel(Sketch* sketch, char16_t* out, int32_t capacity, GObj* obj,
                            int32_t form, int32_t level, bool terminate);

// The label preferences of the sketch (the application's defaults without
// one): names in italics, labels of new points shown, labels of measured
// objects' parents shown.
const SketchDefaults& LabelDefaultsOf(const Sketch* sketch);
bool ItalicLabelsOn(const Sketch* sketch);
bool AutoLabelMeasuredOn(const Sketch* sketch);

// Constraint-row facts the label rules read.
bool HasLabelRowFlag(const GObj* obj, uint32_t flag);
// Polygons (row Polygon) name themselves after their vertices while few enough.
bool IsPolygonRow(const GObj* obj);
// The vertices of a polygon (row Polygon) of the sketch: its parents without the
// trailing ones that close it again on the first (none without a sketch).
int32_t PolygonVertexCount(const Sketch* sketch, const GObj* obj);
// A polygon (row Polygon) of fewer than 7 vertices whose label is still automatic
// below the display level: its vertices' labels stand for its own.
bool PolygonShowsVertexLabels(const Sketch* sketch, const GObj* obj);
// The parents a derived label is made of, first to last (last < first:
// none), counted in the object's sketch.
void DerivedLabelRange(const Sketch* sketch, const GObj* obj, int32_t* first, int32_t* last);
// The object's parents in the sketch (none without one).
int32_t ParentCountIn(const Sketch* sketch, const GObj* obj);

}  // namespace vel
