// The private clipboard block over arbitrary bytes: the block's header,
// then its sketch through the document reader (as the current format, or
// the older one when the first byte is odd), and what reads is placed in a
// sketch as a paste places it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "constructions/install.h"
#include "custom_tools/tool_paste.h"
#include "document/clipboard_block.h"
#include "document/file_string.h"
#include "document_model.h"
#include "engine/objects/engine_init.h"
#include "engine/services/modules.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch/sketch.h"
#include "interaction/action_button.h"
#include "interaction/action_button_codec.h"
#include "text/captions.h"
#include "text/text_node.h"
#include "values/install.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!fuzz_support::InstallDocumentModel() || size < 1 || size > (1u << 20)) return 0;
  const bool older = (data[0] & 1) != 0;
  vel::ShortRect copied;
  std::vector<uint8_t> sketchBytes;
  if (!vel::DecodeClipboardBlock(data + 1, size - 1, &copied, &sketchBytes)) return 0;
  vel::Sketch* pasted = nullptr;
  const vel::Status status = vel::ReadClipboardSketch(vel::ProgramModules(), sketchBytes.data(),
                                                      sketchBytes.size(), older, &pasted);
  if (vel::IsFailure(status)) {
    // A refused block leaves nothing behind.
    if (pasted != nullptr) std::abort();
    return 0;
  }
  if (pasted == nullptr) return 0;
  vel::Sketch* target = vel::CreateSketch(nullptr, vel::ProgramModules());
  if (target != nullptr) {
    target->visibleRect = vel::ShortRect{0, 0, 800, 600};
    vel::PlacePastedObjects(*target, pasted, copied);
    vel::DestroySketch(target);
  }
  vel::DestroySketch(pasted);
  return 0;
}
