// The template reader on arbitrary text: no crash, no hang, no read past
// the input; what reads must write, read back and write the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "../tests/text/template_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const vel::template_input::Outcome outcome = vel::template_input::CheckTemplateInput(data, size);
  if (!outcome.roundTrip) std::abort();
  return 0;
}
