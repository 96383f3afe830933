#pragma once
// From a link to what opens it: the local path (as a file URL) or the web
// address behind each scheme, built against the folders of the document,
// the program and the help pages.
#include <cstdint>

#include "engine/base/status.h"

namespace vel {

// A document-relative link in a document that was never saved.
inline constexpr Status kStatusLinkNeedsSavedDocument = 412;
// The help pages cannot be found.
inline constexpr Status kStatusHelpNotFound = 416;

// Base folders of relative links, each ending in "/" (null when unknown).
// The document and program folders are paths; the help folder is the
// address its topics are appended to.
struct LinkFolders {
  const char16_t* document = nullptr;
  const char16_t* program = nullptr;
  const char16_t* help = nullptr;
};

// prefix + base + tail as one new text (AllocWithReserve; free with
// FreeMemory); null parts count as empty, null when memory is short.
char16_t* ConcatLinkParts(const char* prefix, const char16_t* base, const char16_t* tail);

// The path or address of a link, as new text (free with FreeMemory), with
// *kind the link kind (ClassifyLinkKind). Null with *code 412, 416 or 100
// (memory) when it cannot be built; *code 0 otherwise.
char16_t* ClassifyLink(const LinkFolders& folders, int32_t* kind, const char16_t* link,
                       Status* code);

}  // namespace vel
