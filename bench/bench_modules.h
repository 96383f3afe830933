#pragma once
// A benchmark program runs in one set of modules, and a benchmark function
// runs several times: the portable libraries install their seams into it
// once (the seams refuse a second answer).
#include "constructions/install.h"
#include "engine/modules.h"
#include "values/install.h"

namespace vel::bench {

inline void InstallConstructionsOnce() {
  static const bool installed = [] {
    InstallConstructions(ProgramModules());
    return true;
  }();
  (void)installed;
}

// After the constructions, whose class readers the values extend.
inline void InstallValuesOnce() {
  InstallConstructionsOnce();
  static const bool installed = [] {
    InstallValues(ProgramModules());
    return true;
  }();
  (void)installed;
}

// Any other library's install, once per program (its seams refuse a second
// answer too).
template <void (*Install)(Modules&)>
void InstallOnce() {
  static const bool installed = [] {
    Install(ProgramModules());
    return true;
  }();
  (void)installed;
}

}  // namespace vel::bench
