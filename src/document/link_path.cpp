/*
 * Turns a link into the text that opens it. ClassifyLink lets FindLinkScheme split the link, picks
 * a prefix and base folder by scheme and passes the parts to ConcatLinkParts, which joins them in
 * one new zero-terminated block that the caller owns. A missing document or help folder and a
 * failed allocation come back as null with their own codes.
 */
#include "document/link_path.h"

#include <string_view>

#include "document/link_scheme.h"
#include "engine/memory/reserve_alloc.h"

namespace vel {
namespace {

// Null counts as empty.
size_t NarrowLength(const char* s) {
  return s != nullptr ? std::string_view(s).size() : 0;
}

size_t WideLength(const char16_t* s) {
  return s != nullptr ? std::u16string_view(s).size() : 0;
}

// A folder path as a file URL prefix: an absolute POSIX path already brings
// the slash that separates it from the empty host.
const char* FileUrlPrefix(const char16_t* folder) {
  return (folder != nullptr && folder[0] == u'/') ? "file://" : "file:///";
}

}  // namespace

char16_t* ConcatLinkParts(const char* prefix, const char16_t* base, const char16_t* tail) {
  const size_t prefixLength = NarrowLength(prefix);
  const size_t baseLength = WideLength(base);
  const size_t tailLength = WideLength(tail);
  const size_t total = prefixLength + baseLength + tailLength + 1;
  auto* text = static_cast<char16_t*>(AllocWithReserve(total * sizeof(char16_t), 0));
  if (text == nullptr) return nullptr;
  char16_t* out = text;
  // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended into a wrong
  // 16-bit unit.
  for (size_t i = 0; i < prefixLength; ++i) {
    *out++ = static_cast<char16_t>(static_cast<unsigned char>(prefix[i]));
  }
  for (size_t i = 0; i < baseLength; ++i) *out++ = base[i];
  for (size_t i = 0; i < tailLength; ++i) *out++ = tail[i];
  *out = 0;
  return text;
}

char16_t* ClassifyLink(const LinkFolders& folders, int32_t* kind, const char16_t* link,
                       Status* code) {
  *code = kStatusOk;
  if (link == nullptr) link = u"";
  const char16_t* rest = nullptr;
  const int32_t scheme = FindLinkScheme(link, &rest);
  ClassifyLinkKind(link, kind);
  char16_t* result = nullptr;
  switch (scheme) {
    case kLinkProgramRelative:
      result = ConcatLinkParts(FileUrlPrefix(folders.program), folders.program, rest);
      break;
    case kLinkDocumentRelative:
      if (folders.document == nullptr) {
        *code = kStatusLinkNeedsSavedDocument;
        return nullptr;
      }
      result = ConcatLinkParts(FileUrlPrefix(folders.document), folders.document, rest);
      break;
    case kLinkHelp:
      if (folders.help == nullptr) {
        *code = kStatusHelpNotFound;
        return nullptr;
      }
      result = ConcatLinkParts(nullptr, folders.help, rest);
      break;
    case kLinkRemoteDocument:
    case kLinkRemoteCollection:
      result = ConcatLinkParts("http://", nullptr, rest);
      break;
    default:  // no scheme, the web and local files: the link itself
      result = ConcatLinkParts(nullptr, nullptr, link);
      break;
  }
  if (result == nullptr) *code = kStatusOutOfMemory;
  return result;
}

}  // namespace vel
