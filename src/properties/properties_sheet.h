#pragma once
// The Properties sheet itself, which the dialogs library answers: it runs
// modally over a run (object picking on when `picking`) and answers 1 on
// OK; *lastShown receives the kind of the page exchanged last. Without a
// sheet a run is cancelled (2).
#include <cstdint>

namespace vel {

class PropertiesRun;

class PropertiesSheet {
 public:
  virtual ~PropertiesSheet() = default;
  virtual int32_t Run(PropertiesRun& /*run*/, bool /*picking*/, int32_t* /*lastShown*/) {
    return 2;
  }
};

}  // namespace vel
