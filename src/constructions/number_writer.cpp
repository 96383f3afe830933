#include "constructions/number_writer.h"

#include "engine/services/modules.h"

namespace vel {

const NumberWriter& TheNumberWriter() {
  return ProgramModules().Hooks<NumberWriter>().Get();
}

}  // namespace vel
