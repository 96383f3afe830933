// The round-trip property (write, read, write gives the same text) over the
// fuzz target's seed corpus.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "template_input.h"

namespace vel {
namespace {

TEST(TemplateCorpusTest, EverySeedRoundTrips) {
  int32_t read = 0;
  int32_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(VELORA_TEMPLATE_CORPUS)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    ++files;
    const template_input::Outcome outcome =
        template_input::CheckTemplateInput(bytes.data(), bytes.size());
    EXPECT_TRUE(outcome.roundTrip) << entry.path();
    if (outcome.result <= 1) ++read;
  }
  EXPECT_GT(files, 10);
  EXPECT_GT(read, files / 2) << "most seeds are well-formed templates";
}

}  // namespace
}  // namespace vel
