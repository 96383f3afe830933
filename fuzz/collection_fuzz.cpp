// Document collections over arbitrary bytes: the INI-style reader and the
// collection keys. A load that succeeds has items with addresses, each of
// which resolves; one that fails keeps nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "document/document_collection.h"
#include "document/stream.h"
#include "engine/objects/engine_init.h"
#include "engine/services/modules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = vel::InitEngine(vel::ProgramModules()) != 0;
  if (!ready || size > (1u << 20)) return 0;
  vel::StreamHandle stream = vel::kNoStream;
  if (vel::OpenMemoryStreamCopy(static_cast<uint32_t>(size), data, &stream) != vel::kStatusOk) {
    return 0;
  }
  vel::DocumentCollection collection;
  const vel::Status status = vel::LoadCollection(&collection, stream, u"http://host/lists/a.rdb");
  vel::CloseMemoryStream(stream);
  if (status != vel::kStatusOk) {
    if (!collection.items.empty() || !collection.description.empty()) std::abort();
    return 0;
  }
  for (size_t i = 0; i < collection.items.size(); ++i) {
    if (collection.items[i].address.empty() && collection.items[i].primaryDescription.empty()) {
      continue;
    }
    if (vel::ResolveCollectionItemAddress(collection, i).empty() &&
        !collection.items[i].address.empty()) {
      std::abort();
    }
  }
  return 0;
}
