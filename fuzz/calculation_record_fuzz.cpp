// The class data of every calculation comes from documents: a value
// display record followed by the 0x907 record with its tokens. Any bytes
// must give a status, never a read past the record or a leaked token array,
// and a record that reads must write back to the same size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "constructions/install.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/transfer_context.h"
#include "values/calculation.h"
#include "values/install.h"

namespace {

using namespace vel;

struct Setup {
  Setup() {
    InstallConstructions(ProgramModules());
    InstallValues(ProgramModules());
    sketch = CreateSketch(nullptr, ProgramModules());
  }
  Sketch* sketch;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  if (size > (1u << 20)) return 0;
  // The record alone.
  std::vector<uint8_t> bytes(data, data + size);
  CalculationRecord record;
  int32_t used = 0;
  const Status status =
      ReadCalculationRecord(bytes.data(), static_cast<int32_t>(bytes.size()), &record, &used);
  if (!IsFailure(status)) {
    if (used < 12 || used > static_cast<int32_t>(size)) __builtin_trap();
    std::vector<uint8_t> out(static_cast<size_t>(CalculationRecordSize(record.source.count)));
    if (WriteCalculationRecord(record, out.data(), static_cast<int32_t>(out.size())) != 0) {
      __builtin_trap();
    }
  }
  FreeExpressionSource(&record.source);

  // The whole class data into a creation record, as a document reader does.
  CalculationRequest request;
  // A calculation's class data is read into its sketch's heap.
  TransferContext context(*setup.sketch);
  context.source.kind = kEndpointFile;
  context.source.callerWord = size > 0 ? data[0] % 4 : 0;  // format versions 1, 2 and current
  context.source.position = bytes.data();
  context.source.size = static_cast<int32_t>(bytes.size());
  context.destination.kind = kEndpointCreation;
  context.destination.position = reinterpret_cast<uint8_t*>(&request);
  const Status read = Calculation::TransferClassData(&context);
  if (IsFailure(read) && request.tokens != nullptr) __builtin_trap();
  CalculationRequest::Release(&request);
  return 0;
}
