#pragma once
// Redefinition of existing objects without rebuilding them: a point merged
// into another point (everything built on the first is then built on the
// second), a free point or picture attached to a path or point, a shared
// free point split into several, and an object split from its definition.
// Each operation is one history step (UndoKind MergePoints, MergeInto,
// SplitPoint and Split, with the merge data of MergeData and GroupRelink),
// and the object list stays in dependency order.
#include <cstdint>

#include "engine/base/command_action.h"
#include "engine/base/geometry_types.h"
#include "engine/runtime/clock.h"
#include "engine/sketch/gobj.h"

namespace vel {

// Items of StringList::CommandText the Split/Merge row shows.
inline constexpr int32_t kTextSplitMerge = 72;           // "分离/合并(&S)"
inline constexpr int32_t kTextSplitFrom = 73;            // "从^B分离^A(&S)"
inline constexpr int32_t kTextSplitFromDefinition = 74;  // "从定义分离^A(&S)"
inline constexpr int32_t kTextSplitPoint = 75;           // "分离点(&S)"
inline constexpr int32_t kTextMergeOnto = 76;            // "合并^A到^B(&M)"
inline constexpr int32_t kTextMergePoints = 77;          // "合并点(&M)"

// Variants of the two actions.
enum SplitVariant : int32_t { kSplitPoint = 0, kSplitFromDefinition = 1 };
enum MergeVariant : int32_t { kMergePoints = 0, kMergeOntoPath = 1, kMergePictureOntoPoint = 2 };

// Engine message shown when a point's dependents cannot be split apart.
inline constexpr int32_t kMessageCannotSplit = 114;  // "此点的子对象无法被分离。"

// Distance of the points a split spreads around the old place, and the
// offset of an object split from its definition.
inline constexpr double kSplitSpreadRadius = 15.0;
inline constexpr double kSplitDefinitionOffset = 10.0;
inline constexpr int32_t kAnimationSteps = 25;
inline constexpr int32_t kAnimationStepMilliseconds = 20;

struct SplitMergeOffer {
  int32_t text = kTextSplitMerge;
  int32_t textParameter = 0;  // how the text's placeholders are filled
  CommandAction action = CommandAction::ConstructByRecipe;  // none offered: the row is off
  int32_t variant = 0;
};

// What the Split/Merge row offers for the sketch's selection; false (and
// the plain text) when nothing applies. shiftHeld offers the split from
// definition of any constructed point or picture.
bool SplitMergeState(Sketch& sketch, bool shiftHeld, SplitMergeOffer* out);
// Runs the variant on the sketch's selection; 0, or the failure's status
// (nothing changes then). Every function below works on the sketch it is
// given, which holds the objects it is given.
int32_t SplitCommand(Sketch& sketch, int32_t variant);
int32_t MergeCommand(Sketch& sketch, int32_t variant);

// The merge animation: 25 steps from the object's place to (x, y), the
// last landing exactly, repainting as it goes; an interruption by the user
// jumps to the last step.
void AnimateToPosition(Sketch& sketch, GObj* obj, double x, double y);

// List order. The visit mark (GObj::generation) holds the list position.
void RenumberObjectList(Sketch& sketch);
void MoveObjectAfter(Sketch& sketch, GObj* obj, GObj* predecessor);
// Moves the object right after its last parent when a parent follows it.
bool EnsureAfterParents(Sketch& sketch, GObj* obj);
void EnsureDependentsOrder(Sketch& sketch, GObj* obj);
// Whether candidate is an ancestor of obj.
bool IsAncestor(Sketch& sketch, GObj* obj, GObj* candidate);
// The number of groups the point's dependents fall into: a split gives
// every group but the first its own point.
int32_t SplitGroupCount(Sketch& sketch, GObj* point);

// Registers the history kinds of redefinition with the undo layer.
void InstallRedefinition();

// What redefinition needs of the picture class, which lives above the
// engine. Without it pictures are neither attached nor split.
struct PictureRedefineHooks {
  // The picture's origin (its upper-left corner in sketch units).
  bool (*origin)(const GObj* picture, PointD* out) = nullptr;
  void (*moveOrigin)(GObj* picture, PointD origin) = nullptr;
  // Width and height in sketch units.
  bool (*size)(const GObj* picture, PointD* out) = nullptr;
  // The upper-left corner of its screen rectangle.
  bool (*screenCorner)(const GObj* picture, PointD* out) = nullptr;
  // Anchored pictures follow their point (in the sketch that holds them).
  void (*setAnchored)(Sketch& sketch, GObj* picture, bool anchored) = nullptr;
  // A picture just attached to a point (centred on it) takes the scale and
  // angle it showed as its parameters, so that it keeps its look.
  void (*syncParams)(Sketch& sketch, GObj* picture) = nullptr;
};
// The record the picture class installed (empty without it).
const PictureRedefineHooks& GetPictureRedefineHooks(const Sketch& sketch);

}  // namespace vel
