// Builds a sample sketch and saves it as a document:
//   make_sample <output path>            a triangle with its sides, midpoints,
//                                        a circle about one vertex and an
//                                        altitude with its foot;
//   make_sample --labelled <output path> a triangle ABC with its labels
//                                        shown, the midpoint of AB named after
//                                        its side;
//   make_sample --coordinates <output path>
//                                        a square-grid coordinate system with
//                                        its axes and a point plotted at (2, 1);
//   make_sample --locus <output path>    a point riding a circle, the midpoint
//                                        of its segment to a third point and
//                                        the locus that midpoint traces;
//   make_sample --tools <output path>    the example tool document: a
//                                        perpendicular bisector, an incircle
//                                        and a square on a segment, each a
//                                        custom tool made from its sketch.
//   make_sample --drag-grid <output path>
//                                        10 000 objects for timing drags: rows
//                                        of groups of ten (two points, a
//                                        segment, its midpoint, a line, a
//                                        perpendicular, their intersection, a
//                                        circle and both line-circle
//                                        intersections), in chains of eleven
//                                        groups each hanging on the previous
//                                        one's midpoint. The first point is at
//                                        (50, 50).
//   make_sample --large-grid <output path>
//                                        the same groups, 200 000 objects (for
//                                        timing open and quit).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>

#include "commands/commands_services.h"
#include "constructions/axis.h"
#include "constructions/circle.h"
#include "constructions/coord_system.h"
#include "constructions/install.h"
#include "constructions/locus_setup.h"
#include "constructions/mark_slot_ops.h"
#include "constructions/point.h"
#include "constructions/straight.h"
#include "custom_tools/tool_build.h"
#include "document/document_format.h"
#include "document/document_services_impl.h"
#include "document/engine_document.h"
#include "document/page.h"
#include "document/preference_file.h"
#include "document/tool_list_hooks.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/engine_init.h"
#include "engine/objects/gobj_create.h"
#include "engine/objects/tool_list.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "text/label_placement.h"
#include "text/labels.h"
#include "values/install.h"

#ifdef VELORA_SAMPLE_MEASURES_LABELS
#include <QGuiApplication>

#include "text/install.h"
#endif

namespace {

using namespace vel;

GObj* FreePoint(Sketch& sketch, double x, double y) {
  // The sketch defaults give the point the style the program gives its own.
  GObj* obj = CreateObjectWithDefaults(sketch, ToIndex(ConstraintRow::Free), 0, 0, nullptr, 0, true,
                                       false, nullptr);
  if (obj == nullptr) return nullptr;
  AsPoint(obj)->x = x;
  AsPoint(obj)->y = y;
  obj->defined = 1;
  Point::UpdateScreenPosition(obj);
  return obj;
}

// An object of the row on the parents, created with the sketch defaults
// and computed; null when a parent is missing or creation fails.
GObj* Construct(Sketch& sketch, ConstraintRow row, std::initializer_list<GObj*> parents) {
  HeapHandle block = 0;
  for (GObj* parent : parents) {
    if (parent == nullptr ||
        sketch.heap.AppendPointer(&block, static_cast<uint32_t>(parent->self)) != 1) {
      return nullptr;
    }
  }
  GObj* obj =
      CreateObjectWithDefaults(sketch, ToIndex(row), block, 0, nullptr, 0, true, false, nullptr);
  if (obj != nullptr) GObj::Recompute(sketch, obj, nullptr, false);
  return obj;
}

bool BuildTriangle(Sketch& sketch) {
  GObj* a = FreePoint(sketch, 480, 390);
  GObj* b = FreePoint(sketch, 780, 420);
  GObj* c = FreePoint(sketch, 620, 150);
  GObj* ab = Construct(sketch, ConstraintRow::Segment, {a, b});
  GObj* bc = Construct(sketch, ConstraintRow::Segment, {b, c});
  GObj* ca = Construct(sketch, ConstraintRow::Segment, {c, a});
  GObj* built[] = {
      ab,
      bc,
      ca,
      Construct(sketch, ConstraintRow::Midpoint, {ab}),
      Construct(sketch, ConstraintRow::Midpoint, {bc}),
      Construct(sketch, ConstraintRow::Midpoint, {ca}),
      Construct(sketch, ConstraintRow::CircleCenterPoint, {a, b}),
  };
  GObj* altitude = Construct(sketch, ConstraintRow::Perpendicular, {c, ab});
  GObj* foot = Construct(sketch, ConstraintRow::IntersectStraights, {altitude, ab});
  for (GObj* obj : built) {
    if (obj == nullptr) return false;
  }
  return a != nullptr && b != nullptr && c != nullptr && altitude != nullptr && foot != nullptr;
}

// Shows the label of an object with the text its level gives.
void Label(Sketch& sketch, GObj* obj, int32_t level) {
  GenerateLabel(&sketch, obj, level, nullptr, true, false);
  obj->label.shown = 1;
}

bool BuildLabelledTriangle(Sketch& sketch) {
  GObj* a = FreePoint(sketch, 300, 420);
  GObj* b = FreePoint(sketch, 700, 440);
  GObj* c = FreePoint(sketch, 460, 160);
  if (a == nullptr || b == nullptr || c == nullptr) return false;
  GObj* ab = Construct(sketch, ConstraintRow::Segment, {a, b});
  GObj* bc = Construct(sketch, ConstraintRow::Segment, {b, c});
  GObj* ca = Construct(sketch, ConstraintRow::Segment, {c, a});
  if (ab == nullptr || bc == nullptr || ca == nullptr) return false;
  // Labelled once the sides exist, so that each label is placed in the
  // widest gap between them. The points take A, B and C from their class's
  // letters.
  for (GObj* p : {a, b, c}) Label(sketch, p, kLabelSequence);
  // Named after its parents (the side AB) while no one renames it.
  GObj* middle = Construct(sketch, ConstraintRow::Midpoint, {ab});
  if (middle == nullptr) return false;
  Label(sketch, middle, kLabelDerived);
  // Placed now, with every side present: a label placed while the document
  // opens would see only the objects computed before its own.
  for (GObj* p : {a, b, c, middle}) UpdateLabelPosition(&sketch, p);
  return true;
}

// A block of doubles, as the parameter blocks of unit and plotted points
// hold them.
HeapHandle Doubles(Sketch& sketch, std::initializer_list<double> values) {
  HeapHandle block = 0;
  const auto words = static_cast<uint32_t>(2 * values.size());
  if (!sketch.heap.AllocCounted(words, &block, words) || block == 0) return 0;
  uint32_t count = 0;
  uint32_t* data = sketch.heap.GetBlockData(block, &count);
  for (double v : values) {
    StoreParameterDouble(data, v);
    data += 2;
  }
  return block;
}

HeapHandle Parents(Sketch& sketch, std::initializer_list<GObj*> parents) {
  HeapHandle block = 0;
  for (GObj* parent : parents) {
    if (parent == nullptr ||
        sketch.heap.AppendPointer(&block, static_cast<uint32_t>(parent->self)) != 1) {
      sketch.heap.Free(&block);
      return 0;
    }
  }
  return block;
}

GObj* Made(Sketch& sketch, int32_t row, HeapHandle parents, int32_t hidden, void* initData,
           HeapHandle params) {
  if (parents == 0) return nullptr;
  GObj* obj = CreateObjectWithDefaults(sketch, row, parents, hidden, initData, params, true, false,
                                       nullptr);
  if (obj != nullptr) GObj::Recompute(sketch, obj, nullptr, false);
  return obj;
}

// The construction the program makes for a new coordinate system: an origin
// point, the x unit point, the x axis, the hidden y unit point that keeps
// the grid square, the y axis and the system, which becomes the marked one.
bool BuildCoordinates(Sketch& sketch) {
  constexpr double kUnit = 40.0;
  GObj* origin = FreePoint(sketch, 500, 360);
  if (origin == nullptr) return false;
  origin->genus = 36;  // an origin point
  GObj* unitX = Made(sketch, ToIndex(ConstraintRow::UnitPointX), Parents(sketch, {origin}), 0,
                     nullptr, Doubles(sketch, {kUnit}));
  AxisSettings xAxisSettings{1, 0};
  GObj* xAxis = Made(sketch, ToIndex(ConstraintRow::Axis), Parents(sketch, {origin, unitX}), 0,
                     &xAxisSettings, 0);
  GObj* unitY = Made(sketch, ToIndex(ConstraintRow::UnitPointSquare), Parents(sketch, {unitX}), 4,
                     nullptr, Doubles(sketch, {kUnit}));
  AxisSettings yAxisSettings{0, 0};
  GObj* yAxis = Made(sketch, ToIndex(ConstraintRow::Axis), Parents(sketch, {origin, unitY}), 0,
                     &yAxisSettings, 0);
  CoordSystemSettings gridSpec{kGridSquare, kGridLines};
  GObj* system = Made(sketch, ToIndex(ConstraintRow::CoordinateSystem),
                      Parents(sketch, {xAxis, yAxis}), 0, &gridSpec, 0);
  if (system == nullptr || system->defined == 0) return false;
  system->lineStyle = 2;
  system->lineWidth = 0;
  SetMark(sketch, kSlotCoordSystem, system, nullptr, false);
  GObj* plotted = Made(sketch, ToIndex(ConstraintRow::PlotFixedXY), Parents(sketch, {system}), 0,
                       nullptr, Doubles(sketch, {2.0, 1.0}));
  return plotted != nullptr && plotted->defined != 0;
}

// The locus the Construct menu's Locus item makes of a midpoint whose one
// end rides a circle: a circle of half the radius about the midpoint of the
// circle's centre and the other end.
bool BuildLocus(Sketch& sketch) {
  GObj* centre = FreePoint(sketch, 400, 380);
  GObj* through = FreePoint(sketch, 560, 380);
  GObj* apex = FreePoint(sketch, 700, 220);
  GObj* circle = Construct(sketch, ConstraintRow::CircleCenterPoint, {centre, through});
  if (circle == nullptr) return false;
  constexpr double kStartAngle = 0.9;
  GObj* rider = Made(sketch, ToIndex(ConstraintRow::PointOnPath), Parents(sketch, {circle}), 0,
                     nullptr, Doubles(sketch, {std::cos(kStartAngle), std::sin(kStartAngle)}));
  GObj* side = Construct(sketch, ConstraintRow::Segment, {rider, apex});
  GObj* middle = Construct(sketch, ConstraintRow::Midpoint, {side});
  if (middle == nullptr || middle->defined == 0) return false;
  GObj* locus = CreateLocus(sketch, circle, false, middle, rider, nullptr);
  return locus != nullptr && locus->defined != 0;
}

// A custom tool named `name` made from the givens and results selected in
// the sketch, as the New Tool command makes it, appended to the document's
// tools.
bool AddTool(SketchDocument& document, Sketch& sketch, const char16_t* name,
             std::initializer_list<GObj*> selected) {
  ClearSelection(sketch);
  for (GObj* obj : selected) {
    if (obj == nullptr || obj->defined == 0) return false;
    SelectObject(sketch, obj);
  }
  ToolTable table;
  if (ClassifySelectionForTool(sketch, &table) != 0) return false;
  InferGivenGenera(sketch, &table);
  Sketch* tool = nullptr;
  if (BuildToolSketch(sketch, table, false, &tool) != 0 || tool == nullptr) return false;
  if (SketchSetName(tool, name) != 0) {
    DestroyToolSketch(tool);
    return false;
  }
  if (document.tools == nullptr) document.tools = ToolList::New(kToolListGrowth, &document);
  if (document.tools == nullptr || !ToolList::Append(document.tools, tool, 0)) {
    DestroyToolSketch(tool);
    return false;
  }
  ClearSelection(sketch);
  return true;
}

// Each tool's construction stays on the page beside the others, so that a
// reader sees what the tool makes.
bool BuildExampleTools(SketchDocument& document, Sketch& sketch) {
  // The perpendicular bisector of two points.
  GObj* a = FreePoint(sketch, 80, 300);
  GObj* b = FreePoint(sketch, 260, 260);
  GObj* ab = Construct(sketch, ConstraintRow::Segment, {a, b});
  GObj* middle = Construct(sketch, ConstraintRow::Midpoint, {ab});
  GObj* bisector = Construct(sketch, ConstraintRow::Perpendicular, {middle, ab});
  if (!AddTool(document, sketch, u"中垂线", {a, b, bisector})) return false;

  // The incircle of three points: two angle bisectors meet at its centre,
  // whose foot on a side lies on it.
  GObj* p = FreePoint(sketch, 360, 420);
  GObj* q = FreePoint(sketch, 620, 430);
  GObj* r = FreePoint(sketch, 470, 170);
  GObj* pq = Construct(sketch, ConstraintRow::Segment, {p, q});
  GObj* qr = Construct(sketch, ConstraintRow::Segment, {q, r});
  GObj* rp = Construct(sketch, ConstraintRow::Segment, {r, p});
  GObj* atP = Construct(sketch, ConstraintRow::AngleBisector, {q, p, r});
  GObj* atQ = Construct(sketch, ConstraintRow::AngleBisector, {p, q, r});
  GObj* centre = Construct(sketch, ConstraintRow::IntersectStraights, {atP, atQ});
  GObj* radial = Construct(sketch, ConstraintRow::Perpendicular, {centre, pq});
  GObj* foot = Construct(sketch, ConstraintRow::IntersectStraights, {radial, pq});
  GObj* incircle = Construct(sketch, ConstraintRow::CircleCenterPoint, {centre, foot});
  if (qr == nullptr || rp == nullptr ||
      !AddTool(document, sketch, u"内切圆", {p, q, r, incircle})) {
    return false;
  }

  // The square on a segment: a side turned a right angle about one end,
  // closed by a parallel and a perpendicular.
  GObj* s = FreePoint(sketch, 720, 400);
  GObj* t = FreePoint(sketch, 880, 380);
  GObj* st = Construct(sketch, ConstraintRow::Segment, {s, t});
  GObj* upAtS = Construct(sketch, ConstraintRow::Perpendicular, {s, st});
  GObj* reach = Construct(sketch, ConstraintRow::CircleCenterPoint, {s, t});
  GObj* u = Construct(sketch, ConstraintRow::IntersectLineCircle1, {upAtS, reach});
  GObj* top = Construct(sketch, ConstraintRow::Parallel, {u, st});
  GObj* upAtT = Construct(sketch, ConstraintRow::Perpendicular, {t, st});
  GObj* v = Construct(sketch, ConstraintRow::IntersectStraights, {top, upAtT});
  GObj* square = Construct(sketch, ConstraintRow::Polygon, {s, t, v, u});
  if (square == nullptr) return false;
  GObj* tv = Construct(sketch, ConstraintRow::Segment, {t, v});
  GObj* vu = Construct(sketch, ConstraintRow::Segment, {v, u});
  GObj* us = Construct(sketch, ConstraintRow::Segment, {u, s});
  // The helper lines and the circle stay out of the picture.
  for (GObj* helper : {upAtS, reach, top, upAtT}) {
    if (helper == nullptr) return false;
    helper->hidden = 1;
  }
  return AddTool(document, sketch, u"正方形", {s, t, st, tv, vu, us, square});
}

bool BuildDragGrid(Sketch& sketch, int64_t objectCount = 10000) {
  constexpr int64_t kGroupsPerChain = 11;
  GObj* anchor = nullptr;
  int64_t objects = 0;
  for (int64_t i = 0; objects < objectCount; ++i) {
    if (i % kGroupsPerChain == 0) anchor = nullptr;
    // Rows run left and right by turns, so that neighbours in a chain are
    // neighbours on the page.
    const int64_t row = (i / 40) % 25;
    const int64_t column = row % 2 == 0 ? i % 40 : 39 - i % 40;
    const double x = static_cast<double>(column) * 40 + 50;
    const double y = static_cast<double>(row) * 40 + 50;
    GObj* a = anchor != nullptr ? anchor : FreePoint(sketch, x, y);
    GObj* b = FreePoint(sketch, x + 25, y + 10);
    GObj* seg = Construct(sketch, ConstraintRow::Segment, {a, b});
    GObj* mid = Construct(sketch, ConstraintRow::Midpoint, {seg});
    GObj* line = Construct(sketch, ConstraintRow::Line, {a, b});
    GObj* perp = Construct(sketch, ConstraintRow::Perpendicular, {mid, line});
    GObj* foot = Construct(sketch, ConstraintRow::IntersectStraights, {perp, line});
    GObj* circle = Construct(sketch, ConstraintRow::CircleCenterPoint, {mid, b});
    GObj* first = Construct(sketch, ConstraintRow::IntersectLineCircle1, {perp, circle});
    GObj* second = Construct(sketch, ConstraintRow::IntersectLineCircle2, {perp, circle});
    if (a == nullptr || foot == nullptr || first == nullptr || second == nullptr) return false;
    objects += anchor == a ? 9 : 10;
    anchor = mid;
  }
  return true;
}

int Run(const std::string& output, int mode) {
  SketchDocument* created = nullptr;
  if (NewSketchDocument(nullptr, ProgramModules(), &created) != kStatusOk || created == nullptr)
    return 1;
  SketchDocumentPtr document(created);
  PageRecord* page = nullptr;
  if (IsFailure(SketchDocument::AddPage(document.get(), nullptr, false, &page)) ||
      page == nullptr) {
    return 1;
  }
  document->pageWidth = 1000;
  document->pageHeight = 720;
  Sketch* sketch = page->sketch;
  sketch->canvas = ShortRect{0, 0, 1000, 720};
  sketch->visibleRect = ShortRect{0, 0, 1000, 720};
  ResetLabelCounters(&sketch->labelCounters);
  if (mode == 5 || mode == 6) {
    document->pageWidth = 1700;
    document->pageHeight = 1100;
    sketch->canvas = ShortRect{0, 0, 1700, 1100};
    sketch->visibleRect = sketch->canvas;
  }
  const bool built = mode == 1   ? BuildLabelledTriangle(*sketch)
                     : mode == 2 ? BuildCoordinates(*sketch)
                     : mode == 3 ? BuildLocus(*sketch)
                     : mode == 4 ? BuildExampleTools(*document, *sketch)
                     : mode == 5 ? BuildDragGrid(*sketch)
                     : mode == 6 ? BuildDragGrid(*sketch, 200000)
                                 : BuildTriangle(*sketch);
  if (!built) {
    std::fputs("make_sample: the construction failed\n", stderr);
    return 1;
  }
  const std::u16string path = std::filesystem::path(output).u16string();
  const Status status = SaveDocumentFile(document.get(), path.c_str(), kCurrentSaveFormat);
  if (status != kStatusOk) {
    std::fprintf(stderr, "make_sample: saving failed with status %d\n", static_cast<int>(status));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string option = argc == 3 ? argv[1] : "";
  const int mode = option == "--labelled"      ? 1
                   : option == "--coordinates" ? 2
                   : option == "--locus"       ? 3
                   : option == "--tools"       ? 4
                   : option == "--drag-grid"   ? 5
                   : option == "--large-grid"  ? 6
                                               : 0;
  if (argc != 2 && mode == 0) {
    std::fputs(
        "usage: make_sample [--labelled | --coordinates | --locus | --tools | --drag-grid | "
        "--large-grid] "
        "<output path>\n",
        stderr);
    return 2;
  }
  // The engine reads and counts launches in a preference file: keep that
  // away from the user's own file.
  std::error_code error;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path(error) / "velora-make-sample";
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fputs("make_sample: no temporary folder\n", stderr);
    return 1;
  }
#ifdef VELORA_SAMPLE_MEASURES_LABELS
  // Labels are measured with the program's own fonts, so that they are
  // placed beside their points as the program would place them.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication fonts(argc, argv);
  InstallTextLibrary(ProgramModules());
#endif
  InstallConstructions(ProgramModules());
  InstallValues(ProgramModules());
  InstallPreferenceServices(ProgramModules());
  // The document's tools are written through the tool list's hooks.
  InstallToolListHooks(ProgramModules());
  // The letter sequences of the labels are in the string catalogue.
  InstallCommandsLibraryServices(ProgramModules());
  SetPreferenceFilePath((folder / "preferences.dat").u16string());
  if (InitEngine(ProgramModules()) == 0) {
    std::fputs("make_sample: the engine could not start\n", stderr);
    return 1;
  }
  const int result = Run(argv[argc - 1], mode);
  ShutdownEngine(ProgramModules());
  std::filesystem::remove_all(folder, error);
  return result;
}
