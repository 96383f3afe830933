// The picture alpha scan on the worker pool: the bands of 1, 2 and many
// workers find the same pixels as a scan on the calling thread.
#include "values/picture_alpha_scan.h"

#include <gtest/gtest.h>

#include <vector>

#include "fakes/stand_in_worker_threads.h"
#include "values/worker_pool.h"

namespace vel::testing {
namespace {

class PictureAlphaScanTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    WorkerPool::ResetForTesting();
    processors = GetParam();
    fakes::WorkerThreadAnswers hooks;
    hooks.processorCount = [] { return processors; };
    fakes::UseWorkerThreads(hooks);
  }
  void TearDown() override { WorkerPool::ResetForTesting(); }

  static int processors;
};

int PictureAlphaScanTest::processors = 1;

TEST_P(PictureAlphaScanTest, FindsWhatTheRowsHoldWhateverTheWorkers) {
  // 300 × 640 (20 bands); transparent except where a case puts one opaque
  // pixel.
  constexpr int32_t kWidth = 300;
  constexpr int32_t kHeight = 640;
  const int32_t spots[] = {-1, 0, kWidth * kHeight - 1, kWidth * 333 + 17};
  for (int32_t spot : spots) {
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth * kHeight), 0x7FFFFFFF);
    if (spot >= 0) pixels[static_cast<size_t>(spot)] = 0x80000000;
    const PixelBlock block{reinterpret_cast<uint8_t*>(pixels.data()), kWidth, kHeight, kWidth * 4};
    int32_t opaque = 0;
    int32_t transparent = 0;
    ASSERT_TRUE(ScanAlphaOnWorkers(block, AlphaBandCount(kWidth, kHeight), &opaque, &transparent));
    EXPECT_EQ(opaque, spot >= 0 ? 1 : 0) << "spot " << spot;
    EXPECT_EQ(transparent, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Workers, PictureAlphaScanTest, ::testing::Values(1, 2, 8));

TEST(PictureAlphaScan, NoWorkerLeavesTheScanToTheCaller) {
  WorkerPool::ResetForTesting();
  WorkerPool::Shutdown();  // the pool cannot start again
  std::vector<uint32_t> pixels(4, 0xFF000000);
  const PixelBlock block{reinterpret_cast<uint8_t*>(pixels.data()), 2, 2, 8};
  int32_t opaque = 0;
  int32_t transparent = 0;
  EXPECT_FALSE(ScanAlphaOnWorkers(block, 1, &opaque, &transparent));
  WorkerPool::ResetForTesting();
}

}  // namespace
}  // namespace vel::testing
