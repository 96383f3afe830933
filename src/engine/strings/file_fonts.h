#pragma once
// The font table of the document run being read or written. Texts kept in
// class data name their fonts by number in that table (1-based; 0 keeps
// the inherited font), so that a document names faces rather than places
// in this process's font table.
#include <cstdint>
#include <vector>

namespace vel {

// The engine font attribute of each file font number (0-based), in the
// order of the run's font records; null outside a document run.
const std::vector<uint16_t>* CurrentFileFonts();

// Puts a run's table in force until the scope ends (runs may nest).
class ScopedFileFonts {
 public:
  explicit ScopedFileFonts(const std::vector<uint16_t>* fonts);
  ~ScopedFileFonts();
  ScopedFileFonts(const ScopedFileFonts&) = delete;
  ScopedFileFonts& operator=(const ScopedFileFonts&) = delete;

 private:
  const std::vector<uint16_t>* previous_;
};

}  // namespace vel
