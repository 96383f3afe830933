#pragma once
// Parent-genus templates (62 token lists) and the distinctness rules that
// creation checks before building an object on its parents.
#include <cstdint>

#include "engine/base/handles.h"
#include "engine/sketch/gobj.h"

namespace vel {

inline constexpr int32_t kTemplateCount = 62;

// 1 when the parents in the heap block fit the row's template; on a mismatch
// writes the diagnostic line to the debug output and returns 0.
int32_t CheckParentGenusTemplate(const Sketch& sketch, HeapHandle parents, int32_t row);
// The same for an explicit list of parent genera (used by the heap form).
int32_t CheckParentGenera(const int32_t* genera, int32_t count, int32_t row);
// The same by template index (0..61; 62 and above: no template, accepted).
int32_t CheckTemplateGenera(int32_t templateIndex, const int32_t* genera, int32_t count);
// The genus the row's template asks of parent `parent` (0-based) given the
// genera of all the parents; 0 when it asks nothing of it.
int32_t TemplateParentDemand(int32_t row, const int32_t* genera, int32_t count, int32_t parent);
// 1 when the parents satisfy the row's distinctRule.
int32_t CheckParentsDistinct(int32_t row, const ObjRef* parents, int32_t count);

// Where the template diagnostic goes (stderr by default); tests capture it.
using DiagnosticSink = void (*)(const char* line);
void SetDiagnosticSink(DiagnosticSink sink);
void WriteDiagnostic(const char* line);

}  // namespace vel
