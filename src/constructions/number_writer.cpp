/*
 * Fetches the sketch's number writer from its module hooks.
 */
#include "constructions/number_writer.h"

#include "engine/sketch/sketch.h"

namespace vel {

const NumberWriter& TheNumberWriter(const Sketch& sketch) {
  return sketch.modules.Hooks<NumberWriter>().Get();
}

}  // namespace vel
