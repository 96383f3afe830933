#pragma once
// One object at a time may be emphasised for the user's eye: a menu row or
// a text link naming it lights it up in the sketch. Emphasis borrows the
// emphasized look, shows a label the object keeps but does not show, and
// shows a hidden object; all of it is given back when another object (or
// none) takes the emphasis, or when the object leaves its sketch.
#include <cstdint>

#include "engine/sketch/gobj.h"

namespace vel {

struct Sketch;

// kDisplayEmphasized is drawn as the emphasized look (the mark colour,
// wider lines), shared with hovering, object picking and label drags.

// Makes the object (null: none) of the sketch the emphasised one; returns
// the one emphasised before, which gets back its look in its own sketch.
// Nothing changes when it already is; without a sketch only the old
// emphasis goes.
GObj* EmphasizeObject(Sketch* sketch, GObj* obj);
GObj* EmphasizedObject();

// The emphasised or picked object leaves its sketch, or the sketch goes:
// what emphasis and picking lent it is given back and they forget it.
void ForgetEmphasisOf(GObj* obj);
void ForgetEmphasisInSketch(Sketch* sketch);

}  // namespace vel
