#pragma once
// A benchmark program runs in one set of modules, and a benchmark function
// runs several times: the portable libraries install their seams into it
// once (the seams refuse a second answer).
#include "constructions/install.h"
#include "engine/services/modules.h"
#include "values/install.h"

namespace vel::bench {

// Any library's install, once per program (its seams refuse a second
// answer).
template <void (*Install)(Modules&)>
void InstallOnce() {
  static const bool installed = [] {
    Install(ProgramModules());
    return true;
  }();
  (void)installed;
}

inline void InstallConstructionsOnce() {
  InstallOnce<&InstallConstructions>();
}

// After the constructions, whose class readers the values extend.
inline void InstallValuesOnce() {
  InstallConstructionsOnce();
  InstallOnce<&InstallValues>();
}

}  // namespace vel::bench
