#pragma once
// What the test's fresh modules (fresh_modules.cpp) keep for it: an object
// a helper puts in place for the rest of the test (a fake clock, fake
// waits) lives until the test ends, newest first dropped, before its
// modules go.
#include <memory>
#include <utility>

namespace vel::testing_support {

void KeepUntilTestEnd(std::shared_ptr<void> object);

template <class T, class... Args>
T& MakeForTest(Args&&... args) {
  auto object = std::make_shared<T>(std::forward<Args>(args)...);
  T& made = *object;
  KeepUntilTestEnd(std::move(object));
  return made;
}

}  // namespace vel::testing_support
