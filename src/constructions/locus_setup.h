#pragma once
// Everything around a locus or plot before and beside its evaluation:
// creating it from a driver, a path and a traced object (its parents and
// the chain of objects between driver and traced object), initialising the
// record from a creation record or the defaults, the default domains of
// function plots, changes of the sample count, and the domains the Locus
// command remembers for value loci.
#include <cstdint>

#include "constructions/locus.h"
#include "engine/base/handles.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/gobj.h"

namespace vel {

class Modules;

// CreateLocus: the locus of `traced` while `driver` runs over `path` (a
// point driver) or over its values (path null, a value driver). With
// `mapping` the path is the object carried through the point mapping that
// takes the driver to the traced point (a picture, a point or a path). The
// object is created without a history step (the caller records one),
// recomputed once, and shows its label when it is a new visible point that
// the sketch labels automatically. Null when the traced object does not
// depend on the driver, when the path of a locus on a path depends on the
// driver, or when the object cannot be made. *createStatus gets the
// creation status bits (kCreateReused...) for the history step.
GObj* CreateLocus(Sketch& sketch, GObj* path, bool mapping, GObj* traced, GObj* driver,
                  uint16_t* createStatus);

// The row a locus of these arguments is made of.
int32_t LocusRowFor(const GObj* path, bool mapping);

// BuildDependencyPath: stamps the driver's dependents (not descending
// through a locus that already runs on the same path with the same driver)
// and links the objects between driver and traced object through
// nextInChain in sketch order, ending with the traced object; *chain gets
// the head (null when the traced object is the driver itself). False when
// the traced object does not depend on the driver, or, for row Locus, when the
// path does.
bool LocusBuildDependencyPath(Sketch& sketch, int32_t row, GObj* path, GObj* driver, GObj* traced,
                              GObj** chain);
// BuildParentList: the parents block of the row: the traced object, the
// path when the driver is a point, the driver, then the chain; 0 on failure.
HeapHandle LocusBuildParentList(Sketch& sketch, int32_t row, GObj* path, GObj* driver,
                                GObj* traced);
// The stamp of the driver's dependents as BuildDependencyPath makes it:
// every object that carries the returned stamp in GObj::generation depends
// on the driver. path may be null (any path).
uint32_t StampLocusDriverDependents(Sketch& sketch, GObj* driver, const GObj* path);

// The class slot Init: the record from a LocusBlock (or the defaults when
// initData is null); 0 when the sample buffer cannot be had. A null object
// releases the creation record.
int32_t LocusInit(Sketch& sketch, GObj* obj, void* initData);

// Sample counts. The smallest count of a locus (20 for loci of a point, 5
// for others) and the maximum preference; the lower bound wins.
int32_t ClampLocusSampleCount(const GObj* locus, int32_t count);
// The trace kind's default count for a traced object.
int32_t DefaultLocusSampleCount(const GObj* traced);
// SetSampleCount: reallocates the samples and recomputes; false (nothing
// changed) when the buffer cannot be had.
bool LocusSetSampleCount(Sketch& sketch, GObj* locus, int32_t count);
bool LocusSetSampleCountClamped(Sketch& sketch, GObj* locus, int32_t count);
// The count times 1.33 (up) or 0.75 (down), clamped: the "+" and "-" keys.
bool LocusScaleSampleCount(Sketch& sketch, GObj* locus, bool up);

// The default domain of a function plot of a form: [0, 2 pi] for
// r = f(theta); the visible range in the coordinate system's units when the
// plot's system is defined and the sketch has a view; (10, -10) otherwise
// (evaluation swaps it).
// Without a sketch there is no view.
void PlotDefaultDomain(const Sketch* sketch, const GObj* plot, int32_t form, double* domainMin,
                       double* domainMax);
// Plot::SetDefaultDomain: stores it.
void PlotSetDefaultDomain(const Sketch* sketch, GObj* plot, int32_t form);
// Plot::PlanDomainResets: for each function plot (row FunctionPlot) of the function,
// adds kPlotDomainUndoBytes to *size and, with a cursor, writes a kind-9
// record holding the plot's default domain for the new form; the plots stay
// unchanged. The number of plots.
int32_t PlotPlanDomainResets(const Sketch& sketch, GObj* function, uint8_t** cursor, int32_t form,
                             uint32_t* size);

// The domains value loci start with, by driver kind.
enum LocusDomainKind : int32_t {
  kLocusDomainPlain = 0,
  kLocusDomainAngle = 1,
  kLocusDomainDistance = 2,
};
struct LocusDomain {
  double min = 0.0;
  double max = 0.0;
};
// The remembered domain of a kind, with the distance default (0 to one
// distance unit of the sketch, or 0 to 100 in pixels; pixels without a
// sketch) standing for (-1, -1).
LocusDomain RememberedLocusDomain(const Sketch* sketch, int32_t kind);
// Locus::RememberDomain: an accepted value locus' domain becomes the one of
// its kind; a distance locus on the distance default resets that entry.
void LocusRememberDomain(const Sketch* sketch, const GObj* locus);

// The paint layer of a locus tracing `traced` (a transformed picture paints
// with the interiors; a locus of a locus with its locus; others with their
// traced class, points as curves or, shown as points, below the points).
int32_t LocusPaintLayer(const Sketch& sketch, const Locus* locus, const GObj* traced);
// The default colour slot of a class-6 object by its genus: 4 plots, 5 loci
// of points, 15 (none) otherwise and for null.
int32_t LocusColorSlot(const GObj* obj);

// The class slots of ObjectClass::Locus, the layer resolver and the trace kind of a
// locus of a locus.
void InstallLocusClass(Modules& modules);
void InstallLocusTraceKind();

}  // namespace vel
