#pragma once
// Link schemes: the table of the schemes a link may start with and the
// classification of a link by its scheme and, for schemes that can name a
// file, by the extension of a document or a document collection.
#include <array>
#include <cstdint>

namespace vel {

inline constexpr int32_t kLinkSchemeCount = 10;

// Scheme indices (rows of the table).
inline constexpr int32_t kLinkNoScheme = 1;
inline constexpr int32_t kLinkProgramRelative = 2;   // "sketchapp://"
inline constexpr int32_t kLinkDocumentRelative = 3;  // "sketchdoc://"
inline constexpr int32_t kLinkHelp = 4;              // "help://"
inline constexpr int32_t kLinkHttp = 5;
inline constexpr int32_t kLinkHttps = 6;
inline constexpr int32_t kLinkFile = 7;
inline constexpr int32_t kLinkRemoteDocument = 8;    // "rdl://"
inline constexpr int32_t kLinkRemoteCollection = 9;  // "rdb://"

// Link kinds beyond the scheme index: a schemed link whose name ends in
// ".vel" or ".rdb" is a document or a collection, like the two remote
// schemes.
inline constexpr int32_t kLinkKindDocument = 8;
inline constexpr int32_t kLinkKindCollection = 9;

// How a document collection treats an item of a link kind.
inline constexpr int32_t kCollectionItemDocument = 0;
inline constexpr int32_t kCollectionItemLink = 1;
inline constexpr int32_t kCollectionItemCollection = 2;

struct LinkSchemeRow {
  const char* scheme;      // null for rows 0 and 1
  bool testsExtensions;    // the name may make the link a document or collection
  int32_t collectionItem;  // read with a link kind as the row
};

extern const std::array<LinkSchemeRow, kLinkSchemeCount> kLinkSchemeTable;

// The text after a scheme of ASCII letters and ":" (one "/" and a second
// one when present are skipped too), or null when the link has no scheme.
const char16_t* SkipLinkScheme(const char16_t* link);
// The row whose scheme starts the link (case-insensitive), else 1. *rest
// (may be null) receives the text after the scheme, or the link itself
// when it has none.
int32_t FindLinkScheme(const char16_t* link, const char16_t** rest);
// The scheme index; *kind (may be null) the same, or 8 and 9 for a
// document or collection name in a row that tests extensions.
int32_t ClassifyLinkKind(const char16_t* link, int32_t* kind);
// The collection item kind of a link kind; a link for kinds outside the table.
int32_t CollectionItemKind(int32_t linkKind);

}  // namespace vel
