#pragma once
// The rows of an action button's own page (hide/show, move, scroll, link,
// series, and the animation page of an animate button). Field 0 of the
// block holds the page's record, read from the button on load and written
// back on OK.
#include "interaction/action_button_pages.h"
#include "properties/page_rows.h"

namespace vel {

// The button page's record in a block of the pages HideShow to Series (null
// when memory was lacking), and the animation record in an Animation block.
ActionButtonPage* ButtonPageRecord(DialogField* block);
AnimationPageData* AnimationPageRecord(DialogField* block);

PropertyPageRow ButtonPageRow();
PropertyPageRow AnimationPageRow();

}  // namespace vel
