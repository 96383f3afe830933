#pragma once
// Loci and plots built the way set-up builds them: the record's fields,
// its trace kind and a sample buffer of the kind's stride, on a parents
// block of traced object, path and driver (or driver value) and the chain.
// Functions of a plot form, coordinate systems through the Graph builder,
// and the worker pool with a chosen number of processors.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "constructions/locus.h"
#include "constructions/point_trace.h"
#include "coord_system_builder.h"
#include "engine/base/genus.h"
#include "engine/base/object_class.h"
#include "engine/memory/reserve_alloc.h"
#include "fakes/stand_in_worker_threads.h"
#include "value_test_support.h"
#include "values/locus_evaluation.h"
#include "values/worker_pool.h"

namespace vel::testing {

struct LocusSetup {
  double min = 0.0;
  double max = 1.0;
  int32_t count = 100;
  int32_t mode = kDomainBounded;
  int32_t angleDomain = 0;
  int32_t distanceDomain = 0;
  int32_t endpointMarks = 1;
};

// The pool with a chosen processor count for the time of a test.
inline std::atomic<int>& TestProcessors() {
  static std::atomic<int> processors{4};
  return processors;
}

inline void UsePoolOf(int processors) {
  WorkerPool::ResetForTesting();
  TestProcessors() = processors;
  fakes::WorkerThreadAnswers hooks;
  hooks.processorCount = [] { return TestProcessors().load(); };
  fakes::UseWorkerThreads(hooks);
}

class LocusFixture : public ValueFixture {
 protected:
  void SetUp() override {
    ValueFixture::SetUp();
    GObjClass* cls = MutableClass(ObjectClass::Locus);
    cls->instanceSize = InstanceSizeOf<Locus>();
    if (cls->Destroy == nullptr) cls->Destroy = &FreeSamples;
  }
  void TearDown() override {
    ValueFixture::TearDown();
    WorkerPool::ResetForTesting();
  }

  static void FreeSamples(Sketch&, GObj* obj) { ReleaseSamples(AsLocus(obj)); }
  static void ReleaseSamples(Locus* l) {
    if (l->traceKind != nullptr && l->traceKind->freeBuffer != nullptr) {
      l->traceKind->freeBuffer(l->samples, l->sampleStride, l->sampleCount);
    }
    l->samples = nullptr;
  }

  // Allocates the samples of a traced class as set-up does.
  static void PrepareSamples(Locus* l, GObj* traced, int32_t count) {
    // The buffer set-up's Init made goes first.
    if (l->samples != nullptr) ReleaseSamples(l);
    const int32_t classIndex = traced != nullptr ? traced->classIndex : ToIndex(ObjectClass::Point);
    l->tracedClass = classIndex;
    l->traceKind = GetTraceKind(GetClass(classIndex)->shapeKind);
    ASSERT_NE(l->traceKind, nullptr);
    ASSERT_NE(l->traceKind->sampleSize, nullptr);
    const int32_t stride =
        l->traceKind->sampleSize(traced, kTraceForLocus) + (l->perSampleColor ? 4 : 0);
    l->sampleStride = static_cast<uint16_t>(stride);
    l->sampleCount = count;
    l->samples = l->traceKind->allocate(stride, count);
    ASSERT_NE(l->samples, nullptr);
  }

  // A locus of the row on its parents block, evaluated.
  Locus* MakeLocus(ConstraintRow row, std::initializer_list<GObj*> parents, const LocusSetup& setup,
                   int32_t genus = ToIndex(Genus::Locus)) {
    ObjectBasics basics;
    basics.row = ToIndex(row);
    basics.classIndex = ToIndex(ObjectClass::Locus);
    basics.genus = genus;
    GObj* obj = CreateConstrainedObject(*sketch, basics, nullptr, Block(parents), 0, nullptr, true,
                                        false, nullptr, false);
    EXPECT_NE(obj, nullptr);
    if (obj == nullptr) return nullptr;
    Locus* l = AsLocus(obj);
    l->domainMin = setup.min;
    l->domainMax = setup.max;
    l->form = kFormLocus;
    l->domainMode = setup.mode;
    l->endpointMarks = setup.endpointMarks;
    l->angleDomain = setup.angleDomain;
    l->distanceDomain = setup.distanceDomain;
    PrepareSamples(l, *parents.begin(), setup.count);
    Eval(obj);
    return l;
  }

  // A function of the kind (0 y = f(x) ... 3 theta = f(r)) in the source
  // notation of expression_test_support.h.
  GObj* Function(std::string_view source, int32_t kind = kExprYOfX,
                 std::initializer_list<GObj*> parents = {}) {
    return Function(*sketch, source, kind, parents);
  }
  // The same in another sketch.
  static GObj* Function(Sketch& in, std::string_view source, int32_t kind = kExprYOfX,
                        std::initializer_list<GObj*> parents = {}) {
    CalculationRequest request;
    if (!ValueDisplaySettings::Init(&in, kMeasureCalculation, &request)) return nullptr;
    const std::vector<uint16_t> tokens = testing_support::Tokens(source);
    EXPECT_TRUE(request.SetTokens(tokens.data(), static_cast<int32_t>(tokens.size())));
    request.kind = kind;
    ObjectBasics objectBasics;
    objectBasics.row = ToIndex(ConstraintRow::Function);
    objectBasics.classIndex = ToIndex(ObjectClass::Calculation);
    objectBasics.genus = ToIndex(Genus::ScalarValue);
    GObj* obj =
        CreateConstrainedObject(in, objectBasics, &request, parents.size() ? Block(in, parents) : 0,
                                0, nullptr, true, false, nullptr, false);
    EXPECT_NE(obj, nullptr) << source;
    if (obj != nullptr) Eval(in, obj);
    return obj;
  }

  // A function plot (row FunctionPlot) or a parametric plot on its
  // functions and coordinate system, evaluated.
  Locus* MakePlot(ConstraintRow row, std::initializer_list<GObj*> parents, double min, double max,
                  int32_t count, int32_t mode = kDomainUnbounded) {
    return MakePlot(*sketch, row, parents, min, max, count, mode);
  }
  // The same in another sketch.
  static Locus* MakePlot(Sketch& in, ConstraintRow row, std::initializer_list<GObj*> parents,
                         double min, double max, int32_t count, int32_t mode = kDomainUnbounded) {
    LocusSetup setup;
    setup.min = min;
    setup.max = max;
    setup.count = count;
    setup.mode = mode;
    ObjectBasics basics;
    basics.row = ToIndex(row);
    basics.classIndex = ToIndex(ObjectClass::Locus);
    basics.genus = row == ConstraintRow::FunctionPlot ? ToIndex(Genus::FunctionPlot) : 76;
    GObj* obj = CreateConstrainedObject(in, basics, nullptr, Block(in, parents), 0, nullptr, true,
                                        false, nullptr, false);
    EXPECT_NE(obj, nullptr);
    if (obj == nullptr) return nullptr;
    Locus* l = AsLocus(obj);
    l->domainMin = min;
    l->domainMax = max;
    l->domainMode = mode;
    l->endpointMarks = 1;
    PrepareSamples(l, nullptr, count);  // the samples of a traced point
    Eval(in, obj);
    return l;
  }

  // A system with its origin at (400, 300) and 30 pixels per unit.
  BuiltSystem System(double unit = 30.0) { return System(*sketch, unit); }
  // The same in another sketch.
  static BuiltSystem System(Sketch& in, double unit = 30.0) {
    return BuildUnitPointSystem(in, 400, 300, unit, unit, kGridSquare);
  }

  static std::vector<PlotSample> Samples(const Locus* l) {
    std::vector<PlotSample> out;
    for (int32_t i = 0; i < l->sampleCount; ++i) out.push_back(*l->PointSample(i));
    return out;
  }
  static int32_t CountState(const Locus* l, int32_t state) {
    int32_t n = 0;
    for (int32_t i = 0; i < l->sampleCount; ++i) n += l->PointSample(i)->state == state ? 1 : 0;
    return n;
  }
};

}  // namespace vel::testing
