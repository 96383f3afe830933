// Compiled into every test program that links the support library: each
// test runs with a fresh set of modules and a fresh workspace, made before
// its fixture and dropped after it, so that what one test installs, puts
// on screen or leaves half done never reaches the next and nothing is
// given back by hand.
#include "fresh_modules.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/services/modules.h"
#include "engine/sketch/workspace.h"

namespace vel::testing_support {
namespace {

std::vector<std::shared_ptr<void>>& Kept() {
  static std::vector<std::shared_ptr<void>> kept;
  return kept;
}

class FreshModulesPerTest : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    modules_ = std::make_unique<Modules>();
    scope_ = std::make_unique<ModulesScope>(*modules_);
    workspace_ = std::make_unique<Workspace>();
    workspaceScope_ = std::make_unique<WorkspaceScope>(*workspace_);
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    while (!Kept().empty()) Kept().pop_back();
    workspaceScope_.reset();
    workspace_.reset();
    scope_.reset();
    modules_.reset();
  }

 private:
  std::unique_ptr<Modules> modules_;
  std::unique_ptr<ModulesScope> scope_;
  std::unique_ptr<Workspace> workspace_;
  std::unique_ptr<WorkspaceScope> workspaceScope_;
};

const bool g_registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshModulesPerTest);
  return true;
}();

}  // namespace

void KeepUntilTestEnd(std::shared_ptr<void> object) {
  Kept().push_back(std::move(object));
}

}  // namespace vel::testing_support
