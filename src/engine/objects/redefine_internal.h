#pragma once
// Shared steps of the redefinition files (redefine_*.cpp).
#include <vector>

#include "engine/objects/redefine.h"
#include "engine/sketch/gobj.h"

namespace vel {

// The object's dependents, each once, in the order of its dependent list.
std::vector<GObj*> UniqueDependents(Sketch& sketch, const GObj* obj);
// The sketch's selection, newest first.
std::vector<GObj*> RedefineSelection(Sketch& sketch);
// A path a free point can be attached to: a path genus below the unions.
bool IsMergeablePath(const GObj* obj);
// The group number of each of the point's dependents (returned in
// *dependents), numbered in the order of their first dependent.
std::vector<int32_t> SplitGroups(Sketch& sketch, GObj* point, std::vector<GObj*>* dependents);
// The offer and the objects it acts on: the object to split or move, and
// the merge target.
bool AnalyzeSplitMerge(Sketch& sketch, bool shiftHeld, SplitMergeOffer* offer, GObj** first,
                       GObj** second);

// Positions of points and pictures as redefinition moves them.
bool ObjectPosition(const Sketch& sketch, const GObj* obj, PointD* out);
// Moves a point (or a picture by its origin) without recomputing what
// depends on it.
void PlaceObject(Sketch& sketch, GObj* obj, PointD position);
// Recomputes the objects and everything that depends on them, in list order.
void RecomputeWithDependents(Sketch& sketch, const std::vector<GObj*>& objects);

}  // namespace vel
