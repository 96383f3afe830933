#pragma once
// What the shell knows of the open documents: the document class installs
// these hooks (`Hooks<OpenDocumentsHooks>()` of the modules); without them
// no document is open and no sketch is active.
namespace vel {

struct Sketch;

using SketchVisitor = void (*)(Sketch* sketch, void* data);

struct OpenDocumentsHooks {
  // Calls the visitor for the sketch of every open document.
  void (*forEachSketch)(SketchVisitor visit, void* data) = nullptr;
  // The sketch of the active document, or null.
  Sketch* (*activeSketch)() = nullptr;
};

Sketch* ActiveSketch();
void ForEachOpenDocumentSketch(SketchVisitor visit, void* data);

}  // namespace vel
