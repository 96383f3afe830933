/*
 * Loads a collection of document links from an INI-style stream and opens its items.
 * LoadCollection drives a CollectionReader that gathers one item at a time from the parsed lines,
 * then derives the base address and classifies each item's link. Item addresses stay as they were
 * read and are resolved against the base whenever they are needed. Opening goes through a callback
 * supplied by the caller, and failures are shown as engine messages when several items are opened.
 */
#include "document/document_collection.h"

#include <algorithm>
#include <new>

#include "document/ini_reader.h"
#include "document/link_scheme.h"
#include "engine/base/string_list.h"
#include "engine/services/command_services.h"
#include "engine/strings/messages.h"

namespace vel {
namespace {

// An opener status that is reported without a message but still counts as a failure.
constexpr Status kMessageSilent = 105;

enum class HandlerState { kNone, kInfo, kItem };

struct CollectionReader {
  explicit CollectionReader(DocumentCollection* out) : collection(out) {}
  DocumentCollection* collection;
  HandlerState state = HandlerState::kNone;
  bool descriptionSet = false;
  bool inItem = false;
  CollectionItem item;
  // Which keys the current item has had, in the order of kKeys: 0 primary description, 1 secondary
  // description, 2 file name, 3 address.
  bool set[4] = {};

  // Closes the item being gathered, if there is one. An address is required, and it doubles as the
  // primary description when that key was absent.
  Status FinishItem() {
    if (!inItem) return kStatusOk;
    inItem = false;
    if (!set[3]) return kStatusCollectionSyntax;
    if (!set[0]) item.primaryDescription = item.address;
    auto& items = collection->items;
    // Growing by a share of the size, not by a fixed step, keeps a large
    // collection's load linear.
    if (items.size() == items.capacity()) {
      // Reserves room for half the current size or the fixed step, whichever is larger.
      items.reserve(items.size() + std::max(kCollectionItemStep, items.size() / 2));
    }
    items.push_back(std::move(item));
    return kStatusOk;
  }

  Status Handle(IniLineKind kind, const std::u16string& key, const std::u16string& value) {
    if (kind == IniLineKind::kSection) {
      if (key == u"CollectionInfo") {
        // A repeated section starts the description afresh, so the last one wins, whereas a
        // repeated key inside one section is a syntax error.
        collection->description.clear();
        descriptionSet = false;
        state = HandlerState::kInfo;
      } else if (key == u"Document") {
        // A new Document section is what ends the previous item, so that item must be stored
        // before its fields and flags are reset.
        const Status finished = FinishItem();
        if (finished != kStatusOk) return finished;
        item = CollectionItem{};
        for (bool& s : set) s = false;
        inItem = true;
        state = HandlerState::kItem;
      } else {
        // Keys of an unknown section are skipped. An item already begun stays pending and is
        // stored later.
        state = HandlerState::kNone;
      }
      return kStatusOk;
    }
    if (state == HandlerState::kInfo && key == u"Description") {
      if (descriptionSet) return kStatusCollectionSyntax;
      collection->description = value;
      descriptionSet = true;
    } else if (state == HandlerState::kItem) {
      static const char16_t* const kKeys[] = {u"PrimaryDescription", u"SecondaryDescription",
                                              u"Filename", u"URL"};
      std::u16string* fields[] = {&item.primaryDescription, &item.secondaryDescription,
                                  &item.fileName, &item.address};
      for (size_t k = 0; k < 4; ++k) {
        if (key != kKeys[k]) continue;
        if (set[k]) return kStatusCollectionSyntax;
        *fields[k] = value;
        set[k] = true;
      }
    }
    return kStatusOk;
  }
};

// True when the address begins with letters, digits, '+', '-' or '.' directly followed by a colon.
// "abc:x" has a scheme; "dir/a:b" does not, because the slash ends the scan, and neither does
// ":x".
bool HasScheme(const std::u16string& address) {
  size_t i = 0;
  while (i < address.size()) {
    const char16_t c = address[i];
    const bool schemeChar = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                            (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
    if (!schemeChar) break;
    ++i;
  }
  return i > 0 && i < address.size() && address[i] == u':';
}

Status LoadInto(DocumentCollection* out, StreamHandle stream, const std::u16string& address) {
  CollectionReader reader(out);
  const Status read = IniRead(
      stream, [&reader](IniLineKind kind, const std::u16string& key, const std::u16string& value) {
        return reader.Handle(kind, key, value);
      });
  if (read != kStatusOk) return read;
  // The last item has no following section to close it.
  const Status finished = reader.FinishItem();
  if (finished != kStatusOk) return finished;
  const size_t slash = address.rfind(u'/');
  if (slash != std::u16string::npos) {
    // Keeps everything up to and including the last slash: "a/b/list" gives the base "a/b/". This
    // has to happen before the items are classified below, since resolving them uses the base.
    out->base = address.substr(0, slash + 1);
    out->hasBase = true;
  }
  // A collection without items is accepted only if it had a description of its own.
  if (out->items.empty()) return reader.descriptionSet ? kStatusOk : kStatusEmptyCollection;
  if (!reader.descriptionSet) {
    char16_t text[256] = {};
    const int32_t n = CommandSvc().LoadListString(StringList::ShortText, 68, text, 256);
    // A length outside 1 to 255 gives an empty description.
    out->description.assign(text, static_cast<size_t>(n > 0 && n < 256 ? n : 0));
  }
  for (size_t i = 0; i < out->items.size(); ++i) {
    const std::u16string resolved = ResolveCollectionItemAddress(*out, i);
    ClassifyLinkKind(resolved.c_str(), &out->items[i].kind);
  }
  return kStatusOk;
}

}  // namespace

void DocumentCollection::Free(DocumentCollection* collection) {
  collection->description.clear();
  collection->base.clear();
  collection->hasBase = false;
  // Swapping with an empty vector also gives the memory back, which clear() would not do.
  std::vector<CollectionItem>().swap(collection->items);
}

Status LoadCollection(DocumentCollection* out, StreamHandle stream, const std::u16string& address) {
  // The old contents go first and a failed load is emptied again below, so the caller gets either
  // a complete collection or an empty one.
  DocumentCollection::Free(out);
  Status status = kStatusOk;
  try {
    status = LoadInto(out, stream, address);
  } catch (const std::bad_alloc&) {
    status = kStatusOutOfMemory;
  }
  if (status != kStatusOk) DocumentCollection::Free(out);
  return status;
}

std::u16string ResolveCollectionItemAddress(const DocumentCollection& collection, size_t index) {
  if (index >= collection.items.size()) return std::u16string();
  const std::u16string& address = collection.items[index].address;
  if (!collection.hasBase || HasScheme(address)) return address;
  // Leading slashes are dropped because the base already ends in one: "//c" under "a/b/" becomes
  // "a/b/c". An address of slashes alone yields the base itself.
  const size_t start = address.find_first_not_of(u'/');
  return collection.base +
         (start == std::u16string::npos ? std::u16string() : address.substr(start));
}

int32_t CollectionItemKindOf(const DocumentCollection& collection, size_t index) {
  if (index >= collection.items.size()) return kCollectionItemLink;
  return CollectionItemKind(collection.items[index].kind);
}

bool CollectionSelectionIsOpenable(const DocumentCollection& collection,
                                   const std::vector<int32_t>& selected) {
  size_t nested = 0;
  size_t others = 0;
  for (const int32_t index : selected) {
    if (index < 0 || static_cast<size_t>(index) >= collection.items.size()) continue;
    if (CollectionItemKindOf(collection, static_cast<size_t>(index)) == kCollectionItemCollection) {
      ++nested;
    } else {
      ++others;
    }
  }
  // A single nested collection can be opened, but two of them with nothing else cannot. Beside any
  // other item they do not matter, as OpenSelectedCollectionItems passes over them. Indices
  // outside the collection are ignored, and an empty selection gives false.
  return others > 0 || nested == 1;
}

Status OpenCollectionItem(const DocumentCollection& collection, size_t index,
                          const CollectionLinkOpener& opener) {
  if (index >= collection.items.size() || !opener) return kStatusFailure;
  std::u16string address;
  // Covers only the building of the address; an exception from the opener passes through to the
  // caller.
  try {
    address = ResolveCollectionItemAddress(collection, index);
  } catch (const std::bad_alloc&) {
    return kStatusOutOfMemory;
  }
  const Status status = opener(address, collection.items[index].fileName);
  // Any status below kStatusFailure is reported as success.
  return status < kStatusFailure ? kStatusOk : status;
}

bool OpenSelectedCollectionItems(const DocumentCollection& collection,
                                 const std::vector<int32_t>& selected,
                                 const CollectionLinkOpener& opener) {
  bool all = true;
  for (const int32_t index : selected) {
    if (index < 0 || static_cast<size_t>(index) >= collection.items.size()) continue;
    const auto item = static_cast<size_t>(index);
    if (selected.size() >= 2 &&
        CollectionItemKindOf(collection, item) == kCollectionItemCollection) {
      // Skipping a nested collection in a larger selection is not a failure and leaves the result
      // alone.
      continue;
    }
    const Status status = OpenCollectionItem(collection, item, opener);
    if (status != kStatusOk) {
      // One failure does not stop the loop; the remaining items are still tried.
      all = false;
      if (status != kMessageSilent) ShowEngineMessage(status, 0);
    }
  }
  return all;
}

}  // namespace vel
