#pragma once
// Saves a sketch as a web page in which the applet viewer runs it: the page
// template around the sketch's construction written in the applet's
// grammar, one line per object.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/status.h"
#include "web_export/page_template.h"

namespace vel {

struct Sketch;

// Results of an export (shown through the engine message table).
inline constexpr Status kWebExportComplete = 16;
inline constexpr Status kWebExportPartial = 17;  // some objects are left out
inline constexpr Status kWebExportCompleteNoArchive = 18;
inline constexpr Status kWebExportPartialNoArchive = 19;
// A writer met a variant of an object it cannot write.
inline constexpr Status kWebExportUnwritable = 101;

// Writes the page for the sketch into *page. fileName is the exported
// file's name without its folder (it gives the title when the sketch has
// none). 16 when every object was written; 17 when some were not, which are
// then the selection; 101 when an object could not be written at all (the
// page is then incomplete). The sketch that was current stays current.
// links: where the page's credit and Java sentence point.
Status ExportWebPage(Sketch* sketch, std::u16string_view fileName, std::string* page,
                     const WebPageLinks& links = WebPageLinks{});

// The construction text alone (the value of the "Construction" parameter),
// for the sketch (the current one; null: nothing to write); result as
// above, without touching the selection.
Status WriteConstruction(Sketch* sketch, std::string* text, int32_t* unexported);

}  // namespace vel
