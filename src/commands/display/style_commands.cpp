#include "commands/display/style_commands.h"

#include <cstddef>
#include <vector>

#include "commands/command_rows.h"
#include "commands/selection_census.h"
#include "constructions/locus.h"
#include "constructions/locus_setup.h"
#include "constructions/picture.h"
#include "engine/base/genus.h"
#include "engine/base/object_class.h"
#include "engine/base/refresh_class.h"
#include "engine/base/text_style.h"
#include "engine/services/document_services.h"
#include "engine/services/label_services.h"
#include "engine/services/sketch_defaults.h"
#include "engine/services/view_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_capture.h"
#include "values/calculation.h"

namespace vel {
namespace {

constexpr int32_t kStyleValueMask = 0x3F;
constexpr int32_t kStyleGroupMask = 0xC0;
// The only ring whose stacking the user decides: interiors and pictures.
constexpr int32_t kArrangedRing = 1;
// StringList::CommandText: "置于顶层", "置于底层".
constexpr uint16_t kBringToFrontText = 263;
constexpr uint16_t kSendToBackText = 264;

uint32_t StyleAttributesOfObject(const Sketch& sketch, GObj* obj) {
  const GObjClass* cls = GetClass(obj->classIndex);
  return cls != nullptr && cls->GetStyleAttributes != nullptr ? cls->GetStyleAttributes(sketch, obj)
                                                              : 0;
}

// What a style group sets: the class's style flag, the object's field and
// the slot of the application's defaults (0 width, 1 pattern, 2 point size).
struct StyleFieldGroup {
  uint32_t attribute;
  int32_t GObj::*field;
  int32_t defaultSlot;
  const char16_t* stepName;
};

StyleFieldGroup StyleFieldGroupOf(int32_t argument) {
  switch (argument & kStyleGroupMask) {
    case kStyleGroupLinePattern:
      return {kStyleAttrLineStyle, &GObj::lineStyle, 1, u"线型"};
    case kStyleGroupLineWidth:
      return {kStyleAttrLineWidth, &GObj::lineWidth, 0, u"线型"};
    default:
      return {kStyleAttrPointStyle, &GObj::pointStyle, 2, u"点型"};
  }
}

// The selected objects of the arranged ring and how they lie among the rest.
struct RingSurvey {
  std::vector<GObj*> selected;  // in ring order, back to front
  bool anyUnselected = false;
  int32_t lowestSelected = 0;
  int32_t highestSelected = 0;
  int32_t lowestUnselected = 0;
  int32_t highestUnselected = 0;
};

RingSurvey SurveyArrangedRing(const Sketch& sketch) {
  RingSurvey survey;
  GObj* head = sketch.At(sketch.layerRings[kArrangedRing]);
  GObj* obj = head;
  // The ring is bounded by the object table; a damaged link cannot loop.
  for (size_t n = sketch.objects.size(); obj != nullptr && n > 0; --n) {
    const int32_t order = obj->labelNumber;
    if (IsSelected(obj)) {
      if (survey.selected.empty() || order < survey.lowestSelected) survey.lowestSelected = order;
      if (survey.selected.empty() || order > survey.highestSelected) survey.highestSelected = order;
      survey.selected.push_back(obj);
    } else {
      if (!survey.anyUnselected || order < survey.lowestUnselected) survey.lowestUnselected = order;
      if (!survey.anyUnselected || order > survey.highestUnselected)
        survey.highestUnselected = order;
      survey.anyUnselected = true;
    }
    obj = sketch.At(obj->ringNext);
    if (obj == head) break;
  }
  return survey;
}

// Whether the selection is not yet entirely in front of (behind) the rest.
bool CanArrange(const RingSurvey& survey, bool toFront) {
  if (survey.selected.empty() || !survey.anyUnselected) return false;
  return toFront ? survey.lowestSelected <= survey.highestUnselected
                 : survey.highestSelected >= survey.lowestUnselected;
}

}  // namespace

void SetLineOrPointStyle(Sketch* sketch, int32_t argument) {
  if (sketch == nullptr) return;
  const int32_t value = argument & kStyleValueMask;
  const StyleFieldGroup group = StyleFieldGroupOf(argument);
  bool pushed = false;
  for (GObj* obj : SelectedObjects(*sketch)) {
    const GObjClass* cls = GetClass(obj->classIndex);
    if (cls == nullptr || (StyleAttributesOfObject(*sketch, obj) & group.attribute) == 0) continue;
    if (obj->*group.field == value) continue;
    // The change is a step of its own; the command's capture fills it.
    if (!pushed) {
      PushLooksStep(*sketch, group.stepName);
      pushed = true;
    }
    InvalidateObject(*sketch, obj);
    obj->*group.field = value;
    DocumentSvc().MarkSketchModified(sketch);
    // A class whose geometry follows its style is computed again.
    if ((cls->classFlags & kClassGeometryFollowsStyle) != 0)
      GObj::RecomputeAndInvalidate(*sketch, obj);
    InvalidateObject(*sketch, obj);
  }
  // Shift changes the selected objects only.
  if ((argument & kStyleKeepDefault) == 0)
    DocumentSvc().SetDefaultObjectStyle(group.defaultSlot, value);
  if (pushed) ViewSvc().RequestViewUpdate(sketch, 0);
  MarkCommandClassDirty(RefreshClass::SelectionDetail);
}

int32_t ArrangeCommandState(Sketch* sketch, int32_t /*row*/, uint16_t parameter,
                            CommandState* out) {
  const bool toFront = parameter == 0;
  out->text = toFront ? kBringToFrontText : kSendToBackText;
  out->kind = 0;
  out->action = CommandAction::Arrange;
  out->argument = toFront ? 0 : 1;
  if (sketch == nullptr) return 0;
  return CanArrange(SurveyArrangedRing(*sketch), toFront) ? 1 : 0;
}

void ArrangeCommand(Sketch* sketch, int32_t argument) {
  if (sketch == nullptr) return;
  const bool toFront = argument == 0;
  const RingSurvey survey = SurveyArrangedRing(*sketch);
  if (!CanArrange(survey, toFront)) return;
  const auto count = static_cast<int32_t>(survey.selected.size());
  int32_t order = toFront ? survey.highestUnselected + 1 : survey.lowestUnselected - count;
  // Order numbers stay clear of the "unassigned" mark far below zero.
  if (order <= kLabelNumberUnassigned) return;
  for (GObj* obj : survey.selected) GObj::RemoveFromLayerRing(*sketch, obj);
  for (GObj* obj : survey.selected) {
    obj->labelNumber = order++;
    GObj::InsertIntoLayerRing(*sketch, obj);
    InvalidateObject(*sketch, obj);
  }
  DocumentSvc().MarkSketchModified(sketch);
  ViewSvc().RequestViewUpdate(sketch, 0);
  MarkCommandClassDirty(RefreshClass::Selection);
}

void StepValueCommand(Sketch* sketch, int32_t argument) {
  if (sketch == nullptr) return;
  StepSelectedParameters(sketch, argument == 0 ? 1 : -1);
}

void StepResolutionCommand(Sketch* sketch, int32_t argument) {
  if (sketch == nullptr) return;
  const bool up = argument == 0;
  bool changed = false;
  for (GObj* obj : SelectedObjects(*sketch)) {
    if (ClassOf(obj) != ObjectClass::Locus) continue;
    const int32_t before = AsLocus(obj)->sampleCount;
    // Scaled, truncated and held between the locus's least count and the
    // maximum; the locus and what reads its samples are computed again.
    if (LocusScaleSampleCount(*sketch, obj, up) && AsLocus(obj)->sampleCount != before)
      changed = true;
  }
  if (!changed) return;
  DocumentSvc().MarkSketchModified(sketch);
  ViewSvc().RequestViewUpdate(sketch, 0);
}

bool SelectionTakesColor(const Sketch* sketch) {
  if (sketch == nullptr) return false;
  for (GObj* obj : SelectedObjects(*sketch)) {
    if ((StyleAttributesOfObject(*sketch, obj) & kStyleAttrColor) != 0) return true;
  }
  return false;
}

bool ApplyColorToSelection(Sketch* sketch, uint32_t color, bool keepDefaults) {
  if (sketch == nullptr) return false;
  color &= 0xFFFFFFu;
  std::vector<GObj*> coloured;
  for (GObj* obj : SelectedObjects(*sketch)) {
    // A caption has no colour attribute of its own: its text, runs and
    // all, takes the colour.
    if ((StyleAttributesOfObject(*sketch, obj) & kStyleAttrColor) != 0 ||
        ClassOf(obj) == ObjectClass::Caption)
      coloured.push_back(obj);
  }
  if (coloured.empty()) return false;
  const UndoStepCapture capture(sketch);
  PushLooksStep(*sketch, u"颜色");
  TextStyle textColor;
  textColor.red = static_cast<int16_t>((color & 0xFFu) + 1);
  textColor.green = static_cast<int16_t>(((color >> 8) & 0xFFu) + 1);
  textColor.blue = static_cast<int16_t>(((color >> 16) & 0xFFu) + 1);
  bool textChanged = false;
  const bool becomesDefault = !keepDefaults && sketch->defaults.colorBecomesDefault != 0;
  for (GObj* obj : coloured) {
    const GObjClass* cls = GetClass(obj->classIndex);
    InvalidateObject(*sketch, obj);
    obj->color = color;
    if (cls != nullptr && cls->textCategory > 0 && cls->textCategory < kTextCategoryCount) {
      LabelSvc().ApplyTextStyle(*sketch, obj, textColor);
      textChanged = true;
    }
    // The picture an object rests on shows the colour too; a drawing's
    // colour is its ink, which only its own recolouring changes.
    GObj* picture = FindSourcePicture(*sketch, obj);
    if (picture != nullptr && picture != obj && GenusOf(picture) != Genus::Drawing) {
      InvalidateObject(*sketch, picture);
      picture->color = color;
      InvalidateObject(*sketch, picture);
    }
    if (becomesDefault && cls != nullptr && cls->GetDefaultColorSlot != nullptr) {
      const int32_t slot = cls->GetDefaultColorSlot(*sketch, obj);
      if (slot >= 0 && slot < kColorSlotCount)
        sketch->defaults.colors[static_cast<size_t>(slot)] = color;
    }
    InvalidateObject(*sketch, obj);
  }
  DocumentSvc().MarkSketchModified(sketch);
  MarkCommandClassDirty(RefreshClass::Selection);
  if (textChanged) MarkCommandClassDirty(RefreshClass::TextEdit);
  ViewSvc().RequestViewUpdate(sketch, 0);
  return true;
}

void InstallStyleCommands(Modules& modules) {
  InstallCommandAction(modules, CommandAction::SetLineOrPointStyle, &SetLineOrPointStyle);
  InstallCommandAction(modules, CommandAction::Arrange, &ArrangeCommand);
  InstallCommandAction(modules, CommandAction::StepValue, &StepValueCommand);
  InstallCommandAction(modules, CommandAction::StepResolution, &StepResolutionCommand);
  InstallCommandStateHandler(modules, StateHandler::Arrange, &ArrangeCommandState);
}

}  // namespace vel
