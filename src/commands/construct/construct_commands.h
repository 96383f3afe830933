#pragma once
// The Construct and Measure menus' commands: most of them run a short
// recipe of named steps over the selection (reorder or filter the list, maybe
// append the default coordinate system, then create one object of a row,
// or one per selected object of a kind, as one undo step). The others
// connect points, intersect two objects, put points on paths and hide the
// selection. The command table passes each command's recipe offset or row.
#include <array>
#include <cstdint>
#include <span>

#include "engine/sketch/gobj.h"

namespace vel {

struct Sketch;
class Modules;

// The steps of a recipe; a step's operands follow its code byte.
enum class RecipeStep : uint8_t {
  MakeOne = 0,               // row: one object of the row on the whole list; end
  ClassToFront = 1,          // class: move the first object of the class to the front
  MakePerClass = 2,          // class row: one object of the row per listed object of the class; end
  MakePerGenus = 3,          // genus row: the same per object whose genus descends from it; end
  AppendSystem = 4,          // append the default coordinate system (found or made)
  AppendFittedSystem = 5,    // the same, a new system fitted to the first two listed values
  GenusToFront = 6,          // genus: move the first object of the genus to the front
  DropGenus = 7,             // genus: drop every object of the genus from the list and selection
  SharedEndpointPoints = 8,  // offset: the three points of two straights sharing an endpoint
                             // become the list; continue at the offset
  MakePerGenusInDomain = 9,  // genus row: as MakePerGenus, asking first when values lie
                             // outside a path's domain
};
inline constexpr RecipeStep kLastRecipeStep = RecipeStep::MakePerGenusInDomain;

// The recipes, back to back, addressed by byte offset; two zero bytes end
// the table. Any code past the last step is skipped.
inline constexpr int32_t kRecipeCodeSize = 190;
extern const std::array<uint8_t, kRecipeCodeSize + 2> kRecipeTable;

// Recipe offsets named by other commands.
inline constexpr int32_t kRecipeFunctionPlot = 118;
inline constexpr int32_t kRecipeSectorInterior = 130;
inline constexpr int32_t kRecipeArcSegmentInterior = 133;

// The coordinate system a recipe asks for when it has to make one: its grid
// form and whether each axis counts in multiples of pi. AppendSystem takes
// the caller's request; AppendFittedSystem always the default (square, no
// pi axes).
struct CoordSystemRequest {
  int32_t form = 1;  // square grid
  int32_t trigX = 0;
  int32_t trigY = 0;
};

// Runs the recipe at the offset (low 30 bits) on the sketch's selection. The last object made, or
// null when nothing was made: an offset outside the table, a recipe that runs off it, no coordinate
// system to be had, no shared endpoint, a declined question or a failed creation.
GObj* RunConstructionRecipe(Sketch& sketch, int32_t offset, const CoordSystemRequest* request);
// The same over other recipe code (offsets and jumps bounded to it).
GObj* RunRecipeCode(Sketch& sketch, std::span<const uint8_t> code, int32_t offset,
                    const CoordSystemRequest* request);

// Action ConstructByRecipe: the recipe whose offset the state program chose.
void RunRecipeCommand(Sketch* sketch, int32_t argument);
// Action ConnectPoints: segments, rays or lines (the row) joining the selected points
// in selection order; three or more close a ring.
void ConnectPointsCommand(Sketch* sketch, int32_t row);
// Action Intersect: the intersections of a straight or round object with a round
// one (the most recently selected first).
void IntersectCommand(Sketch* sketch, int32_t argument);
// Action PointOnObject: a point on each selected path, placed at random where the
// active view shows it.
void PointOnObjectCommand(Sketch* sketch, int32_t argument);
// Action HideObjects: hides the selection as one undo step.
void HideSelectedObjects(Sketch* sketch, int32_t argument);
// Action ArcInterior: the interiors of the selected arcs, sectors or arc segments
// by the kind the Interior submenu chose last.
void ArcInteriorCommand(Sketch* sketch, int32_t argument);

// The kind of arc interior action ArcInterior makes: sectors (the start) or arc
// segments.
inline constexpr int32_t kArcInteriorSector = 0;
inline constexpr int32_t kArcInteriorSegment = 1;
void SetArcInteriorKind(int32_t kind);
int32_t ArcInteriorKind();

// Of the selected objects, the first two rays or segments that share an
// endpoint: finds or makes the point at each far end and at the vertex as
// one undo step and selects the far point of the first, the vertex and the
// far point of the second, in this order. 1 on success; 0 (nothing built
// and the selection kept) when no two share an endpoint.
int32_t ConstructSharedEndpointPoints(Sketch& sketch);

// 1 when the object is defined, reads a value and the value is finite.
int32_t GetFiniteValue(const Sketch& sketch, const GObj* obj, double* value);

// Fills actions ConstructByRecipe, ConnectPoints, Intersect, PointOnObject, HideObjects and
// ArcInterior.
void InstallConstructCommands(Modules& modules);

}  // namespace vel
