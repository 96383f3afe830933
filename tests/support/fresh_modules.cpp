// Compiled into every test program that links the support library: each
// test runs with a fresh set of modules, made before its fixture and
// dropped after it, so that what one test installs never reaches the next
// and nothing is given back by hand.
#include <gtest/gtest.h>

#include <memory>

#include "engine/services/modules.h"

namespace vel::testing_support {
namespace {

class FreshModulesPerTest : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    modules_ = std::make_unique<Modules>();
    scope_ = std::make_unique<ModulesScope>(*modules_);
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    scope_.reset();
    modules_.reset();
  }

 private:
  std::unique_ptr<Modules> modules_;
  std::unique_ptr<ModulesScope> scope_;
};

const bool g_registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshModulesPerTest);
  return true;
}();

}  // namespace
}  // namespace vel::testing_support
