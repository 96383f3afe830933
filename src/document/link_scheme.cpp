/*
 * Splits a link at its scheme and sorts it into a row of one table. SkipLinkScheme finds where the
 * scheme ends, FindLinkScheme compares that part with the table, and ClassifyLinkKind refines the
 * row by file extension where the row allows it. Scheme index, link kind and the index taken by
 * CollectionItemKind share one numbering, so the order of the rows must match the constants in the
 * header.
 */
#include "document/link_scheme.h"

#include <cstddef>
#include <string_view>

namespace vel {
namespace {

constexpr int32_t kExtensionLength = 4;

char16_t AsciiLower(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool IsAsciiLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The text [begin, end) equals the scheme, ignoring ASCII case.
bool SameScheme(const char16_t* begin, const char16_t* end, const char* scheme) {
  const char16_t* p = begin;
  for (; p != end && *scheme != 0; ++p, ++scheme) {
    if (AsciiLower(*p) != AsciiLower(static_cast<char16_t>(*scheme))) return false;
  }
  return p == end && *scheme == 0;
}

// The name is longer than the extension and ends in it, ignoring case.
bool EndsWithExtension(const char16_t* name, const char* extension) {
  const auto n = static_cast<int32_t>(std::u16string_view(name).size());
  // A bare ".vel" has length 4 and is refused: something must stand before the extension.
  if (n <= kExtensionLength) return false;
  return SameScheme(name + n - kExtensionLength, name + n, extension);
}

}  // namespace

const std::array<LinkSchemeRow, kLinkSchemeCount> kLinkSchemeTable{{
    {nullptr, false, kCollectionItemLink},
    {nullptr, false, kCollectionItemLink},
    {"sketchapp://", true, kCollectionItemLink},
    {"sketchdoc://", true, kCollectionItemLink},
    {"help://", false, kCollectionItemLink},
    {"http://", true, kCollectionItemLink},
    {"https://", true, kCollectionItemLink},
    {"file://", true, kCollectionItemLink},
    {"rdl://", false, kCollectionItemDocument},
    {"rdb://", false, kCollectionItemCollection},
}};

const char16_t* SkipLinkScheme(const char16_t* link) {
  if (link == nullptr) return nullptr;
  const char16_t* p = link;
  while (IsAsciiLetter(*p)) ++p;
  if (p == link || *p != u':') return nullptr;
  ++p;
  if (*p == u'/') ++p;
  if (*p == u'/') ++p;
  return p;
}

int32_t FindLinkScheme(const char16_t* link, const char16_t** rest) {
  const char16_t* after = SkipLinkScheme(link);
  if (after != nullptr) {
    // Rows 0 and 1 hold a null scheme, which SameScheme would read through, so the search starts
    // at row 2.
    for (int32_t row = kLinkProgramRelative; row < kLinkSchemeCount; ++row) {
      if (SameScheme(link, after, kLinkSchemeTable[static_cast<std::size_t>(row)].scheme)) {
        if (rest != nullptr) *rest = after;
        return row;
      }
    }
  }
  if (rest != nullptr) *rest = after != nullptr ? after : (link != nullptr ? link : u"");
  return kLinkNoScheme;
}

int32_t ClassifyLinkKind(const char16_t* link, int32_t* kind) {
  const char16_t* rest = nullptr;
  const int32_t scheme = FindLinkScheme(link, &rest);
  int32_t refined = scheme;
  if (kLinkSchemeTable[static_cast<std::size_t>(scheme)].testsExtensions) {
    if (EndsWithExtension(rest, ".vel")) {
      refined = kLinkKindDocument;
    } else if (EndsWithExtension(rest, ".rdb")) {
      refined = kLinkKindCollection;
    }
  }
  if (kind != nullptr) *kind = refined;
  return scheme;
}

int32_t CollectionItemKind(int32_t linkKind) {
  if (linkKind < 0 || linkKind >= kLinkSchemeCount) return kCollectionItemLink;
  return kLinkSchemeTable[static_cast<std::size_t>(linkKind)].collectionItem;
}

}  // namespace vel
