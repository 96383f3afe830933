#pragma once
// Document collections: an INI-style list of documents and other links
// with descriptions (".rdb"), its items' addresses resolved against the
// collection's own address, and the rules for opening a selection.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/stream_record.h"

namespace vel {

inline constexpr Status kStatusEmptyCollection = 413;
inline constexpr Status kStatusCollectionSyntax = 414;
// Items are added in steps of at least this many (half the items held,
// once there are more).
inline constexpr size_t kCollectionItemStep = 64;

struct CollectionItem {
  std::u16string primaryDescription;  // the address when the file gives none
  std::u16string secondaryDescription;
  std::u16string fileName;
  std::u16string address;
  int32_t kind = 0;  // link kind of the resolved address
};

struct DocumentCollection {
  std::u16string description;
  std::vector<CollectionItem> items;
  std::u16string base;  // the collection's address up to its last "/"
  bool hasBase = false;

  static void Free(DocumentCollection* collection);
};

// 0 with the collection filled, else the failure with nothing kept.
Status LoadCollection(DocumentCollection* out, StreamHandle stream, const std::u16string& address);

// The item's address, against the collection's base when it has no scheme.
std::u16string ResolveCollectionItemAddress(const DocumentCollection& collection, size_t index);

// The item's collection item kind (document, link, nested collection).
int32_t CollectionItemKindOf(const DocumentCollection& collection, size_t index);

// Exactly one nested collection alone, or at least one other item.
bool CollectionSelectionIsOpenable(const DocumentCollection& collection,
                                   const std::vector<int32_t>& selected);

// What opens one resolved address under a document name (the shell's link
// opener); its result is a status code.
using CollectionLinkOpener =
    std::function<Status(const std::u16string& address, const std::u16string& fileName)>;

// Opens one item: results below 20 count as 0.
Status OpenCollectionItem(const DocumentCollection& collection, size_t index,
                          const CollectionLinkOpener& opener);
// Opens each selected item (nested collections are passed over when two or
// more are selected); failures other than 105
// are shown. True when all opened.
bool OpenSelectedCollectionItems(const DocumentCollection& collection,
                                 const std::vector<int32_t>& selected,
                                 const CollectionLinkOpener& opener);

}  // namespace vel
