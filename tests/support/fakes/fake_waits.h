#pragma once
// The engine's waits answered by the test, on the test's modules until the
// test ends: each wait it is given runs in place of sleeping (a wait it is
// not given sleeps as the program does).
#include <functional>

#include "engine/runtime/waits.h"
#include "engine/services/modules.h"
#include "fakes/scoped_service.h"
#include "fresh_modules.h"

namespace vel::fakes {

class FakeWaits : public Waits {
 public:
  using Wait = std::function<void(TimeValue)>;
  Wait undoStep;
  Wait flashStep;
  Wait animationFrame;

  void UntilUndoStep(TimeValue deadline) override {
    if (undoStep) {
      undoStep(deadline);
    } else {
      Waits::UntilUndoStep(deadline);
    }
  }
  void UntilFlashStep(TimeValue deadline) override {
    if (flashStep) {
      flashStep(deadline);
    } else {
      Waits::UntilFlashStep(deadline);
    }
  }
  void UntilAnimationFrame(TimeValue deadline) override {
    if (animationFrame) {
      animationFrame(deadline);
    } else {
      Waits::UntilAnimationFrame(deadline);
    }
  }

 private:
  ScopedService<Waits> inPlace_{this};
};

// The test's waits, made on first use.
inline FakeWaits& TestWaits() {
  if (auto* waits = dynamic_cast<FakeWaits*>(&ProgramModules().Service<Waits>().Get()))
    return *waits;
  return testing_support::MakeForTest<FakeWaits>();
}

}  // namespace vel::fakes
