// The app tests share one QApplication on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The machines that run the tests may have no sound device.
  setenv("VELORA_AUDIO", "null", 0);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
