// The engine document record: page list, ids, the current page and the
// modified state.
#include "document/engine_document.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "document/engine_document_hooks.h"
#include "engine/base/refresh_class.h"
#include "engine/objects/shared_slots.h"
#include "engine/runtime/listener_list.h"
#include "engine/services/command_services.h"
#include "engine/services/view_services.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// Growth of the lists: step and first capacity, in elements.
constexpr size_t kPageGrowth = 3;
constexpr size_t kMenuGrowth = 1;
constexpr size_t kReservedGrowth = 1;
constexpr size_t kFirstCapacity = 1;
// One id for each value of 15 random bits, 32768 in all; NewPageId gives up once a document holds
// that many pages.
constexpr size_t kPageIdCount = 0x8000;

// Makes room for `needed` elements: the larger of the need and capacity
// plus step (an empty list starts at the larger of the need and the first
// capacity). False when memory runs out; the list is unchanged then.
template <typename T>
bool Reserve(std::vector<T>* list, size_t needed, size_t step) {
  if (needed <= list->capacity()) return true;
  // With the page step of 3, adding pages one by one asks for room for 1, then max(2, 1 + 3) = 4,
  // then max(5, 4 + 3) = 7.
  const size_t grown = list->capacity() == 0 ? std::max(needed, kFirstCapacity)
                                             : std::max(needed, list->capacity() + step);
  try {
    list->reserve(grown);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

template <typename T>
void Release(std::vector<T>* list) {
  // Swapping with an empty temporary gives the storage back; clear() would keep the capacity.
  std::vector<T>().swap(*list);
}

// Looks only at the first count pages and skips self, so a page does not clash with its own id; a
// null self compares them all.
bool IdTakenByOther(const SketchDocument* document, uint16_t id, const PageRecord* self,
                    size_t count) {
  count = std::min(count, document->pages.size());
  for (size_t i = 0; i < count; ++i) {
    const PageRecord* other = document->pages[i];
    if (other != self && other->id == id) return true;
  }
  return false;
}

// Appends a page the caller has checked; the list has room.
void AppendPage(SketchDocument* document, PageRecord* page) {
  page->document = document;
  document->pages.push_back(page);
  // The first page of a document becomes its current one; so does the next page added after the
  // current one was removed.
  if (document->currentPage == nullptr) document->currentPage = page;
}

// Takes the display off a page that is about to leave its document.
void DetachDisplay(Sketch* sketch) {
  if (!IsDisplayedSketch(sketch)) return;
  ActivateSketch(nullptr);
}

}  // namespace

Status NewSketchDocument(FrameworkDocument* owner, Modules& modules, SketchDocument** document) {
  if (document == nullptr) return kStatusFailure;
  *document = new (std::nothrow) SketchDocument(modules);
  if (*document == nullptr) return kStatusOutOfMemory;
  (*document)->owner = owner;
  return kStatusOk;
}

void FreeSketchDocument(SketchDocument* document) {
  if (document == nullptr) return;
  // Asked before the lists are cleared: the answer comes from the displayed page's link to its
  // document, which removing the page cuts.
  const bool wasActive = document == ActiveSketchDocument();
  ClearDocumentList(document, kDocumentPages);
  ClearDocumentList(document, kDocumentTools);
  ClearDocumentList(document, kDocumentMenus);
  ClearDocumentList(document, kDocumentReserved);
  delete document;
  // Destroying the displayed page took it off screen already; the document
  // was active through that page.
  if (wasActive) ActivateSketch(nullptr);
}

Status SketchDocument::AddPage(SketchDocument* document, FrameworkDocument* owner,
                               bool markModified, PageRecord** page) {
  if (page != nullptr) *page = nullptr;
  if (document == nullptr) return kStatusFailure;
  // Room is made before the page exists, so that the append at the end cannot run out of memory
  // and leave a page nobody holds.
  if (!Reserve(&document->pages, document->pages.size() + 1, kPageGrowth)) {
    return kStatusOutOfMemory;
  }
  PageRecord* added = NewPage(owner != nullptr ? owner : document->owner, document->modules);
  if (added == nullptr) return kStatusOutOfMemory;
  // Drawn after the sketch exists, so that a failed add leaves the
  // program-wide sequence where it was.
  added->id = NewPageId(document);
  if (added->id == 0) {
    DestroyPage(added);
    return kStatusOutOfMemory;
  }
  AppendPage(document, added);
  if (markModified) SetModified(document, 1);
  if (page != nullptr) *page = added;
  return kStatusOk;
}

// Takes over a page that belongs to no document yet. On failure the page stays the caller's, which
// must destroy it, as the reader does.
Status SketchDocument::InsertPage(SketchDocument* document, PageRecord* page) {
  if (document == nullptr || page == nullptr || page->sketch == nullptr ||
      page->document != nullptr) {
    return kStatusFailure;
  }
  if (!Reserve(&document->pages, document->pages.size() + 1, kPageGrowth)) {
    return kStatusOutOfMemory;
  }
  // A valid stored id is kept. When two pages carry the same id, the one inserted first keeps it
  // and the later one gets a fresh id.
  if (!IsValidPageId(page->id) ||
      IdTakenByOther(document, page->id, page, document->pages.size())) {
    const uint16_t id = NewPageId(document);
    if (id == 0) return kStatusOutOfMemory;
    page->id = id;
  }
  if (page->sketch->document == nullptr) page->sketch->document = document->owner;
  AppendPage(document, page);
  return kStatusOk;
}

// When this fails the tool has not been taken over; the reader then destroys the sketch itself.
Status SketchDocument::InsertTool(SketchDocument* document, Sketch* tool) {
  if (document == nullptr || tool == nullptr) return kStatusFailure;
  return DocumentHooksIn(document->modules).AppendTool(document, tool);
}

Status SketchDocument::AddMenu(SketchDocument* document, std::span<const uint8_t> block) {
  if (document == nullptr) return kStatusFailure;
  if (!Reserve(&document->menus, document->menus.size() + 1, kMenuGrowth)) {
    return kStatusOutOfMemory;
  }
  try {
    // The bytes are copied, so the block may point into a stream's record buffer. The list already
    // has room, so only this copy can run out of memory, and the list is unchanged if it does.
    document->menus.emplace_back(block.begin(), block.end());
  } catch (const std::bad_alloc&) {
    return kStatusOutOfMemory;
  }
  return kStatusOk;
}

int32_t SketchDocument::PageCount(const SketchDocument* document) {
  return document == nullptr ? 0 : static_cast<int32_t>(document->pages.size());
}

int32_t SketchDocument::CurrentPageIndex(const SketchDocument* document) {
  if (document == nullptr || document->currentPage == nullptr) return -1;
  return PageIndexOf(document->currentPage);
}

void SketchDocument::SetCurrentPage(SketchDocument* document, int32_t index) {
  // Only the record changes here, with no display, listeners or hooks as in ShowPage; an index
  // that names no page keeps the current one.
  if (PageRecord* page = PageAt(document, index)) document->currentPage = page;
}

PageRecord* SketchDocument::FindPageById(const SketchDocument* document, uint16_t id,
                                         int32_t* index) {
  if (index != nullptr) *index = -1;
  if (document == nullptr) return nullptr;
  for (size_t i = 0; i < document->pages.size(); ++i) {
    if (document->pages[i]->id == id) {
      if (index != nullptr) *index = static_cast<int32_t>(i);
      return document->pages[i];
    }
  }
  return nullptr;
}

// Switches the current page and, where this document may use the display, the sketch on screen. A
// negative index means no page.
Status SketchDocument::ShowPage(SketchDocument* document, int32_t index) {
  if (document == nullptr) return kStatusOk;
  if (index < 0) index = -1;
  // An index past the last page names nothing: keep what is shown rather
  // than blank the document.
  if (index >= PageCount(document)) return kStatusOk;
  if (index == CurrentPageIndex(document)) return kStatusOk;

  SketchDocument* active = ActiveSketchDocument();
  PageRecord* hidden = document->currentPage;
  if (hidden != nullptr && hidden->sketch != nullptr) {
    // The old page is wound up while it is still the current one: its visible rectangle is
    // updated, its activity stopped and its listeners told before the switch.
    ViewSvc().UpdateSketchVisibleRect(*hidden->sketch);
    StopPageActivity(hidden->sketch);
    ListenerList::Notify(kSketchEventPageSwitch, &hidden->sketch->listeners, hidden->sketch);
  }

  PageRecord* shown = PageAt(document, index);
  document->currentPage = shown;
  Sketch* const shownSketch = shown != nullptr ? shown->sketch : nullptr;
  // While another document is on display it keeps the screen: this one changes its current page
  // only. With index -1 the sketch is null and the display is emptied.
  if (active == document || active == nullptr) ActivateSketch(shownSketch);
  DocumentHooksIn(document->modules).PageShown(document->owner, index);
  return kStatusOk;
}

void SketchDocument::SetModified(SketchDocument* document, int32_t value) {
  if (document == nullptr) return;
  // Zero clears only the document's own flag; unsaved page steps and a modified tool list still
  // make IsModified true. MarkSaved settles all three.
  document->modified = value;
  // The refresh is armed once however often this is called.
  if (document == ActiveSketchDocument()) {
    CommandSvc().MarkCommandClassDirty(RefreshClass::Document);
  }
}

bool SketchDocument::IsModified(const SketchDocument* document) {
  if (document == nullptr) return false;
  if (document->modified != 0) return true;
  for (const PageRecord* page : document->pages) {
    if (PageHasUnsavedSteps(page)) return true;
  }
  return document->tools != nullptr &&
         DocumentHooksIn(document->modules).ToolListModified(document->tools);
}

void SketchDocument::MarkSaved(SketchDocument* document) {
  if (document == nullptr) return;
  for (PageRecord* page : document->pages) MarkPageSaved(page);
  if (document->tools != nullptr) DocumentHooksIn(document->modules).ToolListSaved(document->tools);
  SetModified(document, 0);
}

// Returns false when the list type is not handled here or the index is out of range. With destroy
// false a removed page passes to the caller.
bool RemoveDocumentEntry(int32_t listType, SketchDocument* document, int32_t index, bool destroy) {
  if (document == nullptr || index < 0) return false;
  const auto at = static_cast<size_t>(index);
  switch (listType) {
    case kDocumentPages: {
      if (at >= document->pages.size()) return false;
      PageRecord* page = document->pages[at];
      // Done first, while the page is whole and still linked to its document, so that the display
      // does not keep a sketch that may be destroyed below.
      DetachDisplay(page->sketch);
      // Removing a page without objects or unsaved steps loses nothing, so the modified flag stays
      // as it was.
      if (PageHasObjects(page) || PageHasUnsavedSteps(page)) {
        SketchDocument::SetModified(document, 1);
      }
      document->pages.erase(document->pages.begin() + index);
      // A removed current page would dangle; the document shows none until
      // a page is shown again.
      if (document->currentPage == page) document->currentPage = nullptr;
      // InsertPage refuses a page that still has a document, so a page that is kept needs this
      // link cut before it can join another.
      page->document = nullptr;
      if (destroy) DestroyPage(page);
      return true;
    }
    case kDocumentMenus:
      if (at >= document->menus.size()) return false;
      // Frees the menu's bytes but leaves an empty entry, so the menus after it keep their indexes
      // and the count does not change.
      Release(&document->menus[at]);
      return true;
    case kDocumentReserved:
      if (at >= document->reserved.size()) return false;
      document->reserved.erase(document->reserved.begin() + index);
      return true;
    default:
      return false;
  }
}

bool RemovePage(SketchDocument* document, PageRecord* page, bool destroy) {
  if (document == nullptr || page == nullptr || page->document != document) return false;
  return RemoveDocumentEntry(kDocumentPages, document, PageIndexOf(page), destroy);
}

void ClearDocumentList(SketchDocument* document, int32_t listType) {
  if (document == nullptr) return;
  switch (listType) {
    case kDocumentPages:
      // Runs from the back so that no removal shifts a page still to be visited: three pages go as
      // 2, 1, 0. Removing pages with content marks the document modified, which a caller that
      // wants it unmodified must reset afterwards.
      for (auto i = static_cast<int32_t>(document->pages.size()); i-- > 0;) {
        RemoveDocumentEntry(kDocumentPages, document, i, true);
      }
      Release(&document->pages);
      document->currentPage = nullptr;
      break;
    case kDocumentTools:
      if (document->tools != nullptr) {
        ToolList* tools = document->tools;
        // The link is cleared before the list is freed, so that code reached from FreeToolList
        // finds no list in the document rather than one being torn down.
        document->tools = nullptr;
        DocumentHooksIn(document->modules).FreeToolList(tools);
      }
      break;
    case kDocumentMenus:
      Release(&document->menus);
      break;
    case kDocumentReserved:
      Release(&document->reserved);
      break;
    default:
      break;
  }
}

Status SetReservedCount(SketchDocument* document, int32_t count) {
  if (document == nullptr || count < 0) return kStatusFailure;
  const auto needed = static_cast<size_t>(count);
  if (!Reserve(&document->reserved, needed, kReservedGrowth)) return kStatusOutOfMemory;
  // A smaller count drops entries from the end, a larger one adds default entries.
  document->reserved.resize(needed);
  return kStatusOk;
}

// The position is searched for on each call, not stored, so it stays right after removals; -1
// means the page is in no document's list.
int32_t PageIndexOf(const PageRecord* page) {
  if (page == nullptr || page->document == nullptr) return -1;
  const std::vector<PageRecord*>& pages = page->document->pages;
  const auto found = std::find(pages.begin(), pages.end(), page);
  return found == pages.end() ? -1 : static_cast<int32_t>(found - pages.begin());
}

PageRecord* PageAt(const SketchDocument* document, int32_t index) {
  if (document == nullptr || index < 0 || static_cast<size_t>(index) >= document->pages.size()) {
    return nullptr;
  }
  return document->pages[static_cast<size_t>(index)];
}

// Zero means that no id is free, and callers treat it as running out of memory. The id is not
// reserved: it counts as taken only once its page is in the list.
uint16_t NewPageId(const SketchDocument* document) {
  const size_t count = document != nullptr ? document->pages.size() : 0;
  // With fewer pages than ids a free one exists, and the generator's full
  // period reaches it, so the draw ends.
  if (count >= kPageIdCount) return 0;
  for (;;) {
    const auto id = static_cast<uint16_t>(NextRandom15() | kPageIdBit);
    // Without a document there is nothing to clash with, and the first draw is returned. A
    // rejected draw still moves the program-wide sequence on.
    if (document == nullptr || !IdTakenByOther(document, id, nullptr, count)) return id;
  }
}

// Compares with the first count pages only: with count 2, a clash with the page at index 2 is not
// reported.
bool PageIdInUse(const SketchDocument* document, int32_t count, const PageRecord* page) {
  if (document == nullptr || page == nullptr || count <= 0) return false;
  return IdTakenByOther(document, page->id, page, static_cast<size_t>(count));
}

// A document is active only through its displayed page, so one that shows no page is not active
// even if it is open.
SketchDocument* ActiveSketchDocument() {
  const PageRecord* page = DisplayedPage();
  return page != nullptr ? page->document : nullptr;
}

}  // namespace vel
