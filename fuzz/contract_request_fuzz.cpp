// Lines that another process sends to the program's contract socket, and
// the state lines the program sends back: parsing never fails hard, and a
// request that parses formats back to a line that parses the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "packaging/format/contract_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  if (const std::optional<vel::ContractRequest> request = vel::ParseContractRequest(line)) {
    const std::string again = vel::FormatContractRequest(*request);
    const std::optional<vel::ContractRequest> reparsed = vel::ParseContractRequest(again);
    if (!reparsed || !(*reparsed == *request)) std::abort();
  }
  if (const std::optional<vel::ContractState> state = vel::ParseContractState(line)) {
    if (vel::ParseContractState(vel::FormatContractState(*state)) != state) std::abort();
  }
  return 0;
}
