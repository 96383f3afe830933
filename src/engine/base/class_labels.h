#pragma once
// Whether an object's class draws a label for it: the label commands, the
// label pages, placement and emphasis all ask the same question.
namespace vel {

struct GObj;
struct Sketch;

bool ClassDrawsLabel(const Sketch& sketch, const GObj* obj);

}  // namespace vel
