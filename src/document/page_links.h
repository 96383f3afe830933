#pragma once
// Page links: action buttons and the page keys go to a page of the
// current document, optionally pressing a button there.
#include <cstdint>

#include "engine/base/status.h"

namespace vel {

inline constexpr Status kStatusPageLinkLost = 400;    // no such page
inline constexpr Status kStatusButtonLinkLost = 402;  // page shown, button missing

struct SketchDocument;

// Shows page index of the document; with a button id other than 0,
// performs the action button with that id on the new page (in that page's
// sketch). 400 without a document or for an index outside its pages
// (nothing changes then); 402 when the page has no such button.
Status FollowPageLink(SketchDocument* document, int32_t index, int32_t buttonId);

}  // namespace vel
