#pragma once
// The intersection operations (PathSamplingInfo) of straight objects and
// circles, and the point defined as a numbered crossing of two paths.
#include "engine/sketch/gobj.h"

namespace vel {

class Modules;

void InstallStraightAndCircleSamplers();

// Parents: the two paths, as OrderGeneralIntersectionPair put them; the
// parameter block holds the number of the crossing.
void EvaluateGeneralIntersection(Sketch& sketch, GObj* obj, GObj** parents);
// The evaluator of the general-intersection row and the result-cache
// callbacks that keep the crossings of each pair.
void InstallGeneralIntersection(Modules& modules);

}  // namespace vel
