/*
 * Edits the page list of a document and can take a whole batch of such edits back. While a
 * snapshot is open, DeletePage only takes the snapshot's pages off the list and leaves the records
 * alive. DocOptionsCommitPages then either destroys those records or rebuilds the list from the
 * snapshot, so each snapshot that was begun has to be committed before another can open. Copies do
 * not clone objects in memory: the page is written to a memory stream and read back as a new
 * sketch, with its page links turned into indexes and then into ids of the receiving document.
 */
#include "document/page_management.h"

#include <algorithm>

#include "document/bounded_text.h"
#include "document/document_format.h"
#include "document/engine_document.h"
#include "document/engine_document_hooks.h"
#include "document/page.h"
#include "document/sketch_records.h"
#include "document/stream.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/strings/messages.h"

namespace vel {
namespace {

// A duplicate's stream starts with this much room.
constexpr uint32_t kDuplicateStreamBlock = 2048;
// The form a page is copied through: a page section in UTF-8, records of
// version 4, format byte 5.
constexpr FormatContext kDuplicateFormat{kSectionPage, kEncodingUtf8, 4, 5};

// Points at the caller's own snapshot, not at a copy, so that object must stay alive and in place
// until DocOptionsCommitPages clears this pointer.
PageSnapshot* g_openSnapshot = nullptr;

// The digits are plain ASCII, so each char widens directly: index 0 gives "1" and index 11 gives
// "12".
std::u16string PageNumberText(int32_t index) {
  const std::string digits = std::to_string(index + 1);
  return std::u16string(digits.begin(), digits.end());
}

std::u16string CutTitle(std::u16string_view text) {
  return BoundedText(text, static_cast<size_t>(kPageTitleLimit));
}

// With no snapshot open the answer is false, which makes DeletePage destroy the page at once.
bool SnapshotHolds(const PageRecord* page) {
  if (g_openSnapshot == nullptr) return false;
  for (const PageSnapshotEntry& e : g_openSnapshot->pages) {
    if (e.page == page) return true;
  }
  return false;
}

bool InDocument(const SketchDocument* document, const PageRecord* page) {
  return std::find(document->pages.begin(), document->pages.end(), page) != document->pages.end();
}

void PagesChanged(SketchDocument* document) {
  DocumentHooksIn(document->modules).PagesChanged(document->owner);
}

// Objects of the sketch in list order, bounded by the table so that a
// damaged list cannot loop.
template <typename Fn>
void ForEachObject(Sketch* sketch, Fn fn) {
  size_t steps = sketch->objects.size();
  for (ObjRef ref = sketch->firstObject; ref > 0 && steps-- > 0;) {
    GObj* obj = sketch->At(ref);
    if (obj == nullptr) break;
    // The link is read before fn runs, so fn may change the object's place in the list without
    // derailing the walk.
    const ObjRef next = obj->next;
    fn(obj);
    ref = next;
  }
}

bool PageHasButton(PageRecord* page, int32_t buttonId) {
  if (page == nullptr || page->sketch == nullptr) return false;
  bool found = false;
  ForEachObject(page->sketch, [&](GObj* obj) {
    // ForEachObject cannot stop early; testing found first at least spares the hook call for the
    // remaining objects.
    if (!found && DocumentHooksIn(page->sketch->modules).ActionButtonId(obj) == buttonId) {
      found = true;
    }
  });
  return found;
}

}  // namespace

bool GetPageName(const SketchDocument* document, int32_t index, std::u16string* name) {
  name->clear();
  const PageRecord* page = PageAt(document, index);
  if (page == nullptr) return false;
  if (page->sketch != nullptr && !page->sketch->name.empty()) {
    *name = CutTitle(page->sketch->name);
    return true;
  }
  *name = PageNumberText(index);
  return false;
}

Status SetPageName(SketchDocument* document, int32_t index, std::u16string_view text) {
  PageRecord* page = PageAt(document, index);
  if (page == nullptr || page->sketch == nullptr) return kStatusFailure;
  // Entering the number the page already shows must not turn it into a fixed title. For index 2
  // the text "3" gives an empty title, so the page goes on being numbered by its position after a
  // move.
  const std::u16string title =
      text.empty() || text == PageNumberText(index) ? std::u16string() : CutTitle(text);
  if (title == page->sketch->name) return kStatusOk;
  if (SketchSetName(page->sketch, title.c_str()) != 0) return kStatusOutOfMemory;
  PagesChanged(document);
  SketchDocument::SetModified(document, 1);
  return kStatusOk;
}

Status MovePage(SketchDocument* document, int32_t from, int32_t to) {
  if (PageAt(document, from) == nullptr || PageAt(document, to) == nullptr) {
    return kStatusFailure;
  }
  if (from == to) return kStatusOk;
  auto& pages = document->pages;
  // The range between the two indexes is rotated by one place, and pages outside it keep theirs.
  // With A B C D, moving 1 to 3 gives A C D B, and moving 3 to 1 gives A D B C. The current page
  // is held as a pointer, so it needs no adjusting.
  if (from < to) {
    std::rotate(pages.begin() + from, pages.begin() + from + 1, pages.begin() + to + 1);
  } else {
    std::rotate(pages.begin() + to, pages.begin() + from, pages.begin() + from + 1);
  }
  SketchDocument::SetModified(document, 1);
  PagesChanged(document);
  return kStatusOk;
}

Status DeletePage(SketchDocument* document, int32_t index) {
  PageRecord* page = PageAt(document, index);
  // A document keeps at least one page.
  if (page == nullptr || document->pages.size() < 2) return kStatusFailure;
  if (document->currentPage == page) {
    // Of three pages, deleting index 1 shows index 2, while deleting index 2 has no follower and
    // shows index 1.
    const int32_t next = index + 1 < SketchDocument::PageCount(document) ? index + 1 : index - 1;
    SketchDocument::ShowPage(document, next);
    // If ShowPage did not leave the page, removing it anyway would keep currentPage pointing at a
    // record outside the list.
    if (document->currentPage == page) return kStatusFailure;
  }
  // A page deleted in the dialog lives on until its changes take effect.
  RemoveDocumentEntry(kDocumentPages, document, PageIndexOf(page), !SnapshotHolds(page));
  PagesChanged(document);
  return kStatusOk;
}

Status DuplicatePage(SketchDocument* document, int32_t index, PageRecord** copyOut) {
  return CopyPageInto(document, document, index, copyOut);
}

Status CopyPageInto(SketchDocument* document, SketchDocument* source, int32_t index,
                    PageRecord** copyOut) {
  if (copyOut != nullptr) *copyOut = nullptr;
  PageRecord* page = PageAt(source, index);
  if (document == nullptr) return kStatusFailure;
  if (page == nullptr || page->sketch == nullptr) return kStatusFailure;
  StreamHandle stream{};
  if (OpenMemoryStream(kDuplicateStreamBlock, true, &stream) != kStatusOk) {
    return kStatusOutOfMemory;
  }
  // Page links are written as page indexes and read back as ids, as a
  // saved document carries them.
  DocumentHooksIn(source->modules).RemapButtonPageLinks(page->sketch, source, true);
  SketchRunInfo info;
  info.pageId = page->id;
  info.right = static_cast<int16_t>(source->pageWidth);
  info.bottom = static_cast<int16_t>(source->pageHeight);
  Status result = WriteSketchToStream(stream, page->sketch, true, kDuplicateFormat, &info);
  if (IsFailure(result)) {
    CloseMemoryStream(stream);
    return result;
  }
  Sketch* sketch = nullptr;
  // Reading has to start at the beginning of what was just written.
  Status read = StreamSeek(stream, 0, 0);
  if (!IsFailure(read)) {
    SketchRunInfo readInfo;
    read = ReadSketchFromStream(page->sketch->modules, stream, kDuplicateFormat, true, nullptr,
                                nullptr, &sketch, &readInfo);
  }
  // Nothing below uses the stream, so this one close serves a successful and a failed read alike.
  CloseMemoryStream(stream);
  if (IsFailure(read) || sketch == nullptr) {
    // No page owns the sketch yet, so one handed back along with a failure has to be destroyed
    // here.
    if (sketch != nullptr) DestroySketch(sketch);
    return IsFailure(read) ? read : kStatusFailure;
  }
  // Neither status is a failure at this point, so the greater one is the warning passed to the
  // caller.
  result = std::max(result, read);
  PageRecord* copy = NewPageForSketch(sketch);
  if (copy == nullptr) {
    // NewPageForSketch leaves the sketch with its caller when it fails. Once it has succeeded the
    // page owns the sketch, and the later error path calls DestroyPage for both.
    DestroySketch(sketch);
    return kStatusOutOfMemory;
  }
  copy->id = page->id;
  // Replaces what NewPageForSketch gathered from the sketch with the source page's own
  // preferences.
  copy->preferences = page->preferences;
  const Status inserted = SketchDocument::InsertPage(document, copy);
  if (IsFailure(inserted)) {
    DestroyPage(copy);
    return inserted;
  }
  // This runs after the insert and against the receiving document, so the copy is already among
  // the pages when indexes become ids.
  DocumentHooksIn(document->modules).RemapButtonPageLinks(sketch, document, false);
  SketchDocument::SetModified(document, 1);
  PagesChanged(document);
  if (copyOut != nullptr) *copyOut = copy;
  return result;
}

// For example, "a.txt" with three pages and index 1 gives "a:2". In "a.html" the dot is fifth from
// the end, so nothing is removed there.
std::u16string CopiedPageName(std::u16string_view sourceTitle, int32_t sourcePages, int32_t index) {
  std::u16string base(sourceTitle);
  // An extension is a "." among the last four characters and what follows.
  for (size_t back = 1; back <= 4 && back <= base.size(); ++back) {
    if (base[base.size() - back] == u'.') {
      base.resize(base.size() - back);
      break;
    }
  }
  if (sourcePages > 1) {
    base += u':';
    base += PageNumberText(index);
  }
  // Cutting the text would drop the page number from its end, so an overlong name is given up
  // altogether.
  if (base.size() > static_cast<size_t>(kPageTitleLimit)) return std::u16string();
  return base;
}

// Null is also the answer for an object that is no page link at all. Code that looks for broken
// links has to filter those out first, as SelectBrokenPageLinks does.
PageRecord* ResolvePageLinkTarget(GObj* button, const SketchDocument* document) {
  uint16_t pageId = 0;
  int32_t buttonId = 0;
  if (document == nullptr ||
      !DocumentHooksIn(document->modules).PageLinkTarget(button, &pageId, &buttonId)) {
    return nullptr;
  }
  PageRecord* page = SketchDocument::FindPageById(document, pageId, nullptr);
  if (page == nullptr) return nullptr;
  // A button id of 0 means that the link names only the page, so finding the page is enough.
  if (buttonId != 0 && !PageHasButton(page, buttonId)) return nullptr;
  return page;
}

int32_t SelectBrokenPageLinks(Sketch* sketch, bool select, const SketchDocument* document) {
  if (sketch == nullptr) return 0;
  if (select) ClearSelection(*sketch);
  // At first this holds every page link of the sketch, broken or not. The second loop sorts them
  // after the walk has ended, so showing and selecting objects cannot disturb the list being
  // walked.
  std::vector<GObj*> broken;
  ForEachObject(sketch, [&](GObj* obj) {
    uint16_t pageId = 0;
    int32_t buttonId = 0;
    if (DocumentHooksIn(sketch->modules).PageLinkTarget(obj, &pageId, &buttonId)) {
      broken.push_back(obj);
    }
  });
  int32_t count = 0;
  for (GObj* obj : broken) {
    if (ResolvePageLinkTarget(obj, document) != nullptr) continue;
    ++count;
    if (!select) continue;
    if (obj->hidden != 0) {
      obj->hidden = 0;
      InvalidateObject(*sketch, obj);
    }
    SelectObject(*sketch, obj);
  }
  return count;
}

bool AskEngineQuestion(int32_t message) {
  return EngineMessageBox(false, message, 0);
}

const PageSnapshot* OpenPageSnapshot() {
  return g_openSnapshot;
}

bool DocOptionsBeginPages(SketchDocument* document, PageSnapshot* snapshot) {
  // There is one pointer for the open snapshot, so a second one is refused instead of replacing
  // the first.
  if (document == nullptr || snapshot == nullptr || g_openSnapshot != nullptr) return false;
  *snapshot = PageSnapshot{};
  snapshot->document = document;
  snapshot->pageCount = SketchDocument::PageCount(document);
  snapshot->currentPage = document->currentPage;
  snapshot->modified = document->modified;
  snapshot->options = document->options;
  snapshot->pages.reserve(document->pages.size());
  for (PageRecord* page : document->pages) {
    PageSnapshotEntry entry;
    entry.page = page;
    // This is the baseline for the commit: links that were broken before the dialog opened must
    // not raise the question about broken links.
    entry.brokenLinks = SelectBrokenPageLinks(page->sketch, false, document);
    if (page->sketch != nullptr) entry.title = CutTitle(page->sketch->name);
    snapshot->pages.push_back(std::move(entry));
  }
  g_openSnapshot = snapshot;
  return true;
}

namespace {

// Every page back as the snapshot had it; pages made meanwhile go.
void RollBackPages(PageSnapshot* snapshot) {
  SketchDocument* document = snapshot->document;
  // The shown page may be one made since the snapshot, which the loop below destroys, so it is
  // left first.
  if (document->currentPage != snapshot->currentPage) {
    SketchDocument::ShowPage(document, -1);
  }
  // Going backwards keeps the indexes of the pages still to be removed valid.
  for (int32_t i = SketchDocument::PageCount(document); i-- > 0;) {
    PageRecord* page = document->pages[static_cast<size_t>(i)];
    // SnapshotHolds looks at g_openSnapshot, so the snapshot must still be open during the
    // rollback. Were it cleared earlier, the pages to be restored would count as new and be
    // destroyed.
    const bool known = SnapshotHolds(page);
    RemoveDocumentEntry(kDocumentPages, document, i, !known);
  }
  for (PageSnapshotEntry& e : snapshot->pages) {
    // A page that is in no document has a null document pointer, so it is set again together with
    // the list entry.
    e.page->document = document;
    document->pages.push_back(e.page);
    if (e.page->sketch != nullptr && e.page->sketch->name != e.title) {
      SketchSetName(e.page->sketch, e.title.c_str());
    }
  }
  document->modified = snapshot->modified;
  document->options = snapshot->options;
  SketchDocument::SetModified(document, snapshot->modified);
  PagesChanged(document);
  // The index is looked up only now, because the pages have just got their old places back.
  const int32_t current = PageIndexOf(snapshot->currentPage);
  if (current >= 0) SketchDocument::ShowPage(document, current);
}

}  // namespace

bool DocOptionsCommitPages(PageSnapshot* snapshot, bool ok, PageQuestion ask) {
  if (snapshot == nullptr || snapshot->document == nullptr) return false;
  SketchDocument* document = snapshot->document;
  bool stand = ok;
  if (stand) {
    // A page counts as deleted when the snapshot has it and the document does not; pages added
    // meanwhile play no part. A null ask accepts the changes without a question.
    const bool anyDeleted =
        std::any_of(snapshot->pages.begin(), snapshot->pages.end(),
                    [&](const PageSnapshotEntry& e) { return !InDocument(document, e.page); });
    if (anyDeleted && ask != nullptr && !ask(kMessagePagesDeleted)) stand = false;
  }
  if (stand) {
    for (const PageSnapshotEntry& e : snapshot->pages) {
      if (!InDocument(document, e.page)) continue;
      // Counts are compared page by page: a page with 2 broken links before and 2 now passes,
      // while 3 now leads to the question. The break keeps it from being asked more than once.
      if (SelectBrokenPageLinks(e.page->sketch, false, document) > e.brokenLinks) {
        if (ask != nullptr && !ask(kMessageLinksBroken)) stand = false;
        break;
      }
    }
  }
  if (stand) {
    std::vector<PageRecord*> gone;
    for (const PageSnapshotEntry& e : snapshot->pages) {
      if (!InDocument(document, e.page)) gone.push_back(e.page);
    }
    // The snapshot is closed before its deleted pages are destroyed, so OpenPageSnapshot cannot
    // lead anyone to entries whose pages are gone.
    g_openSnapshot = nullptr;
    for (PageRecord* page : gone) DestroyPage(page);
  } else {
    RollBackPages(snapshot);
    g_openSnapshot = nullptr;
  }
  // The entries may point at destroyed pages by now. With the document cleared as well, a second
  // commit of the same snapshot returns false at the top.
  snapshot->pages.clear();
  snapshot->document = nullptr;
  return stand;
}

}  // namespace vel
