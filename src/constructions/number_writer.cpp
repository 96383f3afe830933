#include "constructions/number_writer.h"

namespace vel {
namespace {

NumberWriter g_writer;

}  // namespace

const NumberWriter& TheNumberWriter() {
  return g_writer;
}

void SetNumberWriter(const NumberWriter& writer) {
  g_writer = writer;
}

}  // namespace vel
