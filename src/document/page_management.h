#pragma once
// Managing the pages of a document: their titles, order, copies and
// removal, the checks of page-link buttons, and the snapshot that lets the
// document options dialog take all of its page changes back.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/status.h"

namespace vel {

struct GObj;
struct Sketch;
struct PageRecord;
struct SketchDocument;

// Titles longer than this are cut.
inline constexpr int32_t kPageTitleLimit = 80;
inline constexpr Status kMessagePagesDeleted = 411;
inline constexpr Status kMessageLinksBroken = 410;

// The page's own title (cut to 80 characters; true), or its 1-based number
// (false). Empty and false for an index outside the pages.
bool GetPageName(const SketchDocument* document, int32_t index, std::u16string* name);
// A text equal to the page's number, or empty, removes the title; an
// unchanged title does nothing; otherwise the first 80 characters become
// the title, the document is marked modified and its page tabs follow.
// 0; 20 for an index outside the pages; 100 when memory runs out.
Status SetPageName(SketchDocument* document, int32_t index, std::u16string_view text);
// Takes the page out and puts it back at the new index. 0, or 20 for an
// index outside the pages.
Status MovePage(SketchDocument* document, int32_t from, int32_t to);
// Removes the page. The current page is first left for the next page (the
// previous one when it is the last). The sketch is destroyed unless the
// open page snapshot holds it. 0; 20 for an index outside the pages or the
// document's only page.
Status DeletePage(SketchDocument* document, int32_t index);
// A copy of the page (through the document format, so its page-link
// buttons keep their targets) appended to the document. The highest
// warning, a failure of the write or read (the document left as it was),
// or 100 when no stream could be opened.
Status DuplicatePage(SketchDocument* document, int32_t index, PageRecord** copy);
// The same for a page of another document (or the same one), appended to
// document; its page-link buttons are mapped by page index.
Status CopyPageInto(SketchDocument* document, SketchDocument* source, int32_t index,
                    PageRecord** copy);
// The name a copy of an unnamed page of another document takes: the
// source's title without its extension (a "." among its last four
// characters and what follows), with ":" and the page number when the
// source has several pages; empty when that is longer than 80 characters.
std::u16string CopiedPageName(std::u16string_view sourceTitle, int32_t sourcePages, int32_t index);

// The page a page-link button leads to, or null when the page is gone or
// the button it names is not on it.
PageRecord* ResolvePageLinkTarget(GObj* button, const SketchDocument* document);
// The number of page-link buttons of the sketch whose target is missing;
// with select the selection becomes exactly those (hidden ones shown).
int32_t SelectBrokenPageLinks(Sketch* sketch, bool select, const SketchDocument* document);

// The state of the pages when the document options dialog opened.
struct PageSnapshotEntry {
  PageRecord* page = nullptr;
  int32_t brokenLinks = 0;
  std::u16string title;
};
struct PageSnapshot {
  SketchDocument* document = nullptr;
  int32_t pageCount = 0;
  PageRecord* currentPage = nullptr;
  int32_t modified = 0;
  uint16_t options = 0;
  std::vector<PageSnapshotEntry> pages;
};

// Asks a Yes/No question of the message table; true for Yes.
using PageQuestion = bool (*)(int32_t message);
bool AskEngineQuestion(int32_t message);

// Takes the snapshot; it stays open (pages deleted meanwhile stay alive)
// until committed. False when memory runs out or another is open.
bool DocOptionsBeginPages(SketchDocument* document, PageSnapshot* snapshot);
// With ok the changes stand, after asking about deleted pages (411) and,
// when that was accepted, about links they break (410); a declined
// question, or !ok, puts every page back as the snapshot had it. Closes
// the snapshot. True when the changes stand.
bool DocOptionsCommitPages(PageSnapshot* snapshot, bool ok, PageQuestion ask = &AskEngineQuestion);
// The open snapshot, or null.
const PageSnapshot* OpenPageSnapshot();

}  // namespace vel
