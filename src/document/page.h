#pragma once
// One page of a document: the record that owns the page's sketch and
// carries its page id. The sketch points back at its page (Sketch::page),
// so the engine's displayed page follows the displayed sketch.
#include <cstdint>

#include "document/preferences.h"

namespace vel {

struct Sketch;
struct SketchDocument;
struct FrameworkDocument;
class Modules;

// Page ids have bit 15 set; 0 means "no id yet".
inline constexpr uint16_t kPageIdBit = 0x8000;

inline constexpr bool IsValidPageId(uint16_t id) {
  return (id & kPageIdBit) != 0;
}

struct PageRecord {
  Sketch* sketch = nullptr;            // owned; destroyed with the page
  SketchDocument* document = nullptr;  // null while the page is in no document
  uint16_t id = 0;
  // The page's own document preferences, saved with it. The part the
  // engine reads lives in the sketch's defaults block and is current there;
  // SketchPreferences puts the two together.
  DocumentPreferences preferences;
};

// The document preferences a sketch carries: its page's, with the part its
// defaults block holds taken from there; for a sketch without a page the
// application's take the page's place.
DocumentPreferences SketchPreferences(const Sketch* sketch);

// A page with a new empty sketch made with the modules and belonging to
// the application document owner (may be null); no id and no document yet;
// its preferences are the application's. Null when memory runs out.
PageRecord* NewPage(FrameworkDocument* owner, Modules& modules);
// A page that takes over an existing sketch (a sketch read from a stream).
// Null when memory runs out; the sketch is then left untouched and still
// belongs to the caller.
PageRecord* NewPageForSketch(Sketch* sketch);
// Destroys the sketch (undo history, objects, heap) and the record. The
// page must not be in a document any more (RemoveDocumentEntry first).
void DestroyPage(PageRecord* page);

// The page's sketch has at least one object.
bool PageHasObjects(const PageRecord* page);
// The page's undo position differs from the position of its last save.
bool PageHasUnsavedSteps(const PageRecord* page);
// Makes the current undo position the saved one.
void MarkPageSaved(PageRecord* page);

// Stops what a page runs while it is shown (sounds, motions, popups) before
// it is hidden. The sketch is the page's.
void StopPageActivity(Sketch* sketch);

}  // namespace vel
