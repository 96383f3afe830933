// The feature tests share one QApplication on the offscreen platform.
// `--remake` makes every document anew through the program before it is
// checked (README.md).
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <cstring>

#include "feature_remake.h"

namespace vel::feature_testing {
bool g_remake = false;
}  // namespace vel::feature_testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--remake") == 0) vel::feature_testing::g_remake = true;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The machines that run the tests may have no sound device.
  setenv("VELORA_AUDIO", "null", 0);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
