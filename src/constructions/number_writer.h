#pragma once
// The number writer of the values library as construction texts use it
// (coordinates and equations): the values library installs it at start-up;
// until then numbers are left unwritten.
#include <cstdint>
#include <vector>

namespace vel {

struct Sketch;

struct TextNode;

struct NumberWriter {
  // Writes x into the number whose plain run sits at the slot; the writer
  // keeps the other nodes it makes on need (scientific and pi layouts) in
  // the slots after it. context: 0 plain, 1 signed term, 2 coefficient,
  // 3 signed coefficient.
  void (*write)(double x, int32_t slot, std::vector<TextNode*>* nodes, int32_t precision,
                int32_t context) = nullptr;
  // Writes x as a multiple or fraction of pi; false when it is not one.
  bool (*writePiForm)(double x, int32_t slot, std::vector<TextNode*>* nodes) = nullptr;
};

// The values library installs it: Modules::Hooks<NumberWriter>().
const NumberWriter& TheNumberWriter(const Sketch& sketch);

}  // namespace vel
