#pragma once
// A custom tool of another document (an open one or a tool folder's) copied
// into a document: written as a tool section into memory and read back, so
// the copy shares nothing with its source and has passed the checks every
// tool read from a file passes.
#include "engine/base/status.h"

namespace vel {

struct Sketch;
struct SketchDocument;

// Appends a copy of the tool to the document's tool list, its entry flagged
// as new (the document counts as modified until it is saved). The source
// stays as it was. 0 or a warning below 20 on success; a failure (20 and up,
// 100 out of memory) leaves the document's tools as they were.
Status ImportToolIntoDocument(SketchDocument* document, Sketch* tool);

}  // namespace vel
