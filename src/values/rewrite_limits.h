#pragma once
// The bounds of one symbolic rewrite: a service of the modules, so that a
// test reaches them with small programs on its own modules. The defaults
// are the program's (rewrite_engine.h); a value at or below 0 is taken as
// the default, and the constant pool never grows past its default.
#include <cstdint>

namespace vel {

class RewriteLimits {
 public:
  virtual ~RewriteLimits() = default;
  // Passes over the whole program.
  virtual int32_t Passes();
  // Rules applied at one node in one pass.
  virtual int32_t RulesAtNode();
  // Entries of the constant pool.
  virtual int32_t Constants();
};

}  // namespace vel
