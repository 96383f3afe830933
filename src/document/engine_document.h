#pragma once
// The engine's record of one open document: its pages (each owns a
// sketch), custom tools, document menus, the current page, the modified
// state and the document-wide settings stored in the file header. The
// application document owns the record; the file reader fills it through
// the operations below.
//
// A reader builds a document like this:
//   NewSketchDocument(owner, modules, &doc);
//   per page: NewPage(owner, doc->modules) (or NewPageForSketch), set page->id from the
//             file (0 when it has none), read into page->sketch, then
//             SketchDocument::InsertPage(doc, page) (keeps the id unless it
//             is missing or taken; the first page becomes current);
//   SketchDocument::InsertTool, SketchDocument::AddMenu, SetReservedCount;
//   SketchDocument::SetCurrentPage(doc, index from the header);
//   SketchDocument::MarkSaved(doc) after a clean load.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "document/page.h"
#include "engine/base/status.h"

namespace vel {

struct Sketch;
struct ToolList;
struct FrameworkDocument;
class Modules;

// The lists of a document, as RemoveDocumentEntry and ClearDocumentList
// name them.
enum DocumentListType : int32_t {
  kDocumentPages = 1,
  kDocumentTools = 2,
  kDocumentMenus = 3,
  kDocumentReserved = 4,
};

inline constexpr uint16_t kDefaultDocumentOptions = 1;

struct SketchDocument {
  // A document is made with the modules of the program it is open in; the
  // sketches of its pages and tools are made with them.
  explicit SketchDocument(Modules& programModules) : modules(programModules) {}
  SketchDocument(const SketchDocument&) = delete;
  SketchDocument& operator=(const SketchDocument&) = delete;

  Modules& modules;
  std::vector<PageRecord*> pages;           // owned
  ToolList* tools = nullptr;                // owned through the document hooks
  std::vector<std::vector<uint8_t>> menus;  // binary menu records; empty once freed
  std::vector<uint32_t> reserved;           // written to files only as a count
  PageRecord* currentPage = nullptr;        // the page the views show
  FrameworkDocument* owner = nullptr;
  int32_t modified = 0;
  uint16_t options = kDefaultDocumentOptions;
  // Size of the sketch window shared by the pages; 0 until a page read
  // from a file sets it.
  uint16_t pageWidth = 0;
  uint16_t pageHeight = 0;

  // Appends a new page with an empty sketch for owner (the document's
  // owner when null) and a fresh id; the first page becomes current. With
  // markModified the document becomes modified. 0, or 100 when out of
  // memory (the document is left as it was).
  static Status AddPage(SketchDocument* document, FrameworkDocument* owner, bool markModified,
                        PageRecord** page);
  // Appends an existing page that is in no document; its id is replaced by
  // a fresh one when it is 0, lacks bit 15 or is used by another page. The
  // first page becomes current. 0; 100 when out of memory; 20 for a null
  // page or one already in a document (the caller keeps it then).
  static Status InsertPage(SketchDocument* document, PageRecord* page);
  // Appends a custom tool sketch to the tool list (document hooks).
  static Status InsertTool(SketchDocument* document, Sketch* tool);
  // Appends a copy of a menu block (may be empty: a placeholder). 0 or 100.
  static Status AddMenu(SketchDocument* document, std::span<const uint8_t> block);

  static int32_t PageCount(const SketchDocument* document);
  // -1 when there is no current page.
  static int32_t CurrentPageIndex(const SketchDocument* document);
  // Makes a page current without switching the display (the file reader's
  // header index); an index outside the pages is ignored.
  static void SetCurrentPage(SketchDocument* document, int32_t index);
  // The page with the id (and its index), or null (and -1).
  static PageRecord* FindPageById(const SketchDocument* document, uint16_t id, int32_t* index);

  // Switches the document to the page at index (-1: no page): the page
  // shown so far stores its visible rectangle, stops its activity and
  // tells its listeners (page switch event); the display follows when this
  // is the active document or no document is active; the owner is told.
  // Always 0.
  static Status ShowPage(SketchDocument* document, int32_t index);

  // Sets the modified flag; the command states of the active document are
  // refreshed.
  static void SetModified(SketchDocument* document, int32_t value);
  // The flag, or a page whose undo position is not the saved one, or a
  // changed custom tool.
  static bool IsModified(const SketchDocument* document);
  // After a successful save or a clean load: clears the flag, makes every
  // page's undo position its saved one and clears the tools' change bits.
  static void MarkSaved(SketchDocument* document);
};

// 0 with a new empty document (options 1) for owner, open in the program
// of the modules; 100 when out of memory.
Status NewSketchDocument(FrameworkDocument* owner, Modules& modules, SketchDocument** document);
// Frees the pages with their sketches, the tools, menus and the record;
// clears the engine's current and displayed sketch when they belonged to
// it. Null does nothing.
void FreeSketchDocument(SketchDocument* document);

// Owns a document and frees it with FreeSketchDocument.
struct SketchDocumentDeleter {
  void operator()(SketchDocument* document) const { FreeSketchDocument(document); }
};
using SketchDocumentPtr = std::unique_ptr<SketchDocument, SketchDocumentDeleter>;

// Removes entry index of a list. Pages: the display is detached first when
// the page is displayed; a page with objects or unsaved steps marks the
// document modified; with destroy the page and its sketch are destroyed,
// otherwise the caller owns the page. Menus: the block is freed and the
// entry stays, empty. Tools are removed through the commands library, not
// here. False when nothing was removed.
bool RemoveDocumentEntry(int32_t listType, SketchDocument* document, int32_t index, bool destroy);
bool RemovePage(SketchDocument* document, PageRecord* page, bool destroy);
// Removes every entry of a list, last first (pages destroyed), and frees it.
void ClearDocumentList(SketchDocument* document, int32_t listType);
// Sets the reserved list's entry count (zero entries). 0 or 100.
Status SetReservedCount(SketchDocument* document, int32_t count);

// Index of the page in its document, -1 when it is in none.
int32_t PageIndexOf(const PageRecord* page);
PageRecord* PageAt(const SketchDocument* document, int32_t index);

// A fresh id from the program-wide random sequence, unused in the document;
// 0 only when all 32768 ids are taken.
uint16_t NewPageId(const SketchDocument* document);
// Whether another of the first count pages has the page's id.
bool PageIdInUse(const SketchDocument* document, int32_t count, const PageRecord* page);

// The document of the displayed page (the one the user works in); null
// when there is none.
SketchDocument* ActiveSketchDocument();

}  // namespace vel
