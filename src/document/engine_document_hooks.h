#pragma once
// What the engine document needs of the libraries above it: the
// application document (told which page is shown), custom tools and menus
// (commands library) and action buttons (view library). The defaults do
// nothing, so documents work in tests and tools without those libraries.
#include <cstdint>
#include <span>

#include "engine/base/status.h"

namespace vel {

class Modules;
struct Sketch;
struct GObj;
struct ToolList;
struct SketchDocument;
struct FrameworkDocument;

class EngineDocumentHooks {
 public:
  virtual ~EngineDocumentHooks() = default;

  // The application document selects the tab of the page now shown and
  // takes its colours; index -1 when no page is shown.
  virtual void PageShown(FrameworkDocument* /*owner*/, int32_t /*index*/) {}

  // Appends a custom tool sketch to the document's tool list, creating the
  // list (room for 5, back pointer to the document) on first use and
  // keeping the current tool list pointer valid. 0, 100 when out of
  // memory, 20 when no tool support is installed; on failure the tool still
  // belongs to the caller.
  virtual Status AppendTool(SketchDocument* /*document*/, Sketch* /*tool*/) {
    return kStatusFailure;
  }
  // True when an entry of the list has state bit 0 or bit 2 set.
  virtual bool ToolListModified(ToolList* /*list*/) { return false; }
  // After the document was saved with its tools: clears state bits 0 and 2
  // of every entry.
  virtual void ToolListSaved(ToolList* /*list*/) {}
  // The entries in list order, for the file writer. A null sketch is an
  // entry without a tool sketch.
  virtual int32_t ToolCount(ToolList* /*list*/) { return 0; }
  virtual Sketch* ToolSketch(ToolList* /*list*/, int32_t /*index*/) { return nullptr; }
  // Raises (hold) or lowers the entry's use count around its writing, so
  // that the tool stays while the writer works on it.
  virtual void HoldTool(ToolList* /*list*/, int32_t /*index*/, bool /*hold*/) {}
  // Deselects the current custom tool when it belongs to the list, then
  // frees the list with its tools.
  virtual void FreeToolList(ToolList* /*list*/) {}

  // The id of an action button object (ObjectClass::ActionButton); -1 for other objects.
  virtual int32_t ActionButtonId(GObj* /*button*/) { return -1; }
  // Performs the button's action in the sketch that holds it.
  virtual void PerformButtonAction(Sketch& /*sketch*/, GObj* /*button*/) {}
  // The target of a page-link button (its page id and the id of the button
  // to press there, 0 for none); false for any other object.
  virtual bool PageLinkTarget(GObj* /*button*/, uint16_t* /*pageId*/, int32_t* /*buttonId*/) {
    return false;
  }
  // The document's pages were renamed, moved, added or removed: its
  // windows' titles and page tabs follow.
  virtual void PagesChanged(FrameworkDocument* /*owner*/) {}
  // The page links of the sketch's action buttons become page indexes
  // before saving (toIndexes) and page ids again after loading.
  virtual void RemapButtonPageLinks(Sketch* /*sketch*/, SketchDocument* /*document*/,
                                    bool /*toIndexes*/) {}

  // Builds and installs the menu bar; results above 2 are failures.
  virtual Status BuildMenuBar(std::span<const uint8_t> /*block*/) { return kStatusOk; }
  // The application's custom menu block (empty when none is loaded).
  virtual std::span<const uint8_t> ApplicationMenuBlock() { return {}; }
  virtual std::span<const uint8_t> BuiltInMenuBlock() { return {}; }
};

// The hooks in force are the top of a chain in the program's modules: a
// module puts its layer (a ForwardingDocumentHooks over the hooks it found)
// in place with Replace and keeps the one it replaced. Null: the do-nothing
// defaults.
struct DocumentHooksChain {
  EngineDocumentHooks* top = nullptr;
};

// The top of the modules' chain, or the defaults.
EngineDocumentHooks& DocumentHooksIn(Modules& modules);

}  // namespace vel
