// Links come from documents (action buttons, captions, collections), which
// anyone can write. Whatever the text, classifying it ends in a kind and an
// address or a code, never reads past its end, and the address is text
// that ends where it says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "document/link_path.h"
#include "document/link_scheme.h"
#include "engine/memory/reserve_alloc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Two bytes a character, zero-terminated as links are.
  std::u16string link;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (c == 0) break;
    link.push_back(c);
  }
  const char16_t* rest = nullptr;
  const int32_t scheme = vel::FindLinkScheme(link.c_str(), &rest);
  if (scheme < 0 || scheme > 9 || rest == nullptr) std::abort();
  int32_t kind = -1;
  vel::ClassifyLinkKind(link.c_str(), &kind);
  if (kind < 0 || kind > 9) std::abort();
  const vel::LinkFolders folders{u"/home/user/docs", u"/opt/velora", u"/opt/velora/help"};
  vel::Status code = 0;
  if (char16_t* address = vel::ClassifyLink(folders, &kind, link.c_str(), &code)) {
    size_t length = 0;
    while (address[length] != 0) ++length;
    vel::FreeMemory(address);
  }
  return 0;
}
