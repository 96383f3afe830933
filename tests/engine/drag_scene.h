#pragma once
// The construction shared by the drag planning tests, with names for the
// objects so that plans and lists read as names in failure messages.
#include <initializer_list>
#include <map>
#include <string>

#include "engine/sketch/gobj.h"
#include "fakes/engine_fixture.h"

namespace vel {

// A construction that exercises every kind of link:
//   A, B free; s = segment AB; m = midpoint AB; P, Q free; I, J = P, Q
//   translated by the vector AB; X on s; meas = length of s; calc from
//   meas; btn = action button on A; O free; C = circle with centre O and
//   radius s.
class DragScene : public fakes::EngineFixture {
 protected:
  void SetUp() override {
    fakes::EngineFixture::SetUp();
    A = Named("A", FreePoint(0, 0));
    B = Named("B", FreePoint(10, 0));
    s = Named("s", Make(ConstraintRow::Segment, {A, B}));
    m = Named("m", Make(ConstraintRow::Midpoint, {A, B}));
    P = Named("P", FreePoint(0, 10));
    I = Named("I", Make(ConstraintRow::TranslateByVector, {P, A, B}));
    Q = Named("Q", FreePoint(0, 20));
    J = Named("J", Make(ConstraintRow::TranslateByVector, {Q, A, B}));
    X = Named("X", Make(ConstraintRow::PointOnPath, {s}));
    meas = Named("meas", Make(ConstraintRow::MeasureLength, {s}));
    calc = Named("calc", Make(ConstraintRow::Calculation, {meas}));
    btn = Named("btn", Make(ConstraintRow::ActionButton, {A}));
    O = Named("O", FreePoint(50, 50));
    C = Named("C", Make(ConstraintRow::CircleCenterRadius, {O, s}));
  }

  GObj* Named(const std::string& name, GObj* obj) {
    EXPECT_NE(obj, nullptr) << name;
    if (obj != nullptr) names[obj] = name;
    return obj;
  }
  std::string NameOf(const GObj* obj) {
    auto it = names.find(obj);
    return it == names.end() ? "?" : it->second;
  }
  GObj* Chain(std::initializer_list<GObj*> grabbed) {
    GObj* head = nullptr;
    GObj* tail = nullptr;
    for (GObj* obj : grabbed) {
      obj->nextInChain = kNoObject;
      if (tail != nullptr) {
        tail->nextInChain = obj->self;
      } else {
        head = obj;
      }
      tail = obj;
    }
    return head;
  }

  void ExpectMarksCleared() {
    for (GObj* obj : sketch->objects) {
      if (obj != nullptr) {
        EXPECT_EQ(obj->marks, 0u) << NameOf(obj);
      }
    }
  }

  std::map<const GObj*, std::string> names;
  GObj *A = nullptr, *B = nullptr, *s = nullptr, *m = nullptr, *P = nullptr, *I = nullptr;
  GObj *Q = nullptr, *J = nullptr, *X = nullptr, *meas = nullptr, *calc = nullptr;
  GObj *btn = nullptr, *O = nullptr, *C = nullptr;
};

}  // namespace vel
