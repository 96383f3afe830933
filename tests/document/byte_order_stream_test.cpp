/*
 * Checks that values written through WriteStream come back through ReadStream in both byte orders,
 * and that short or impossible reads end in the right error. The streams encode and decode while a
 * sink beneath them holds the bytes, so a round trip writes, rewinds the sink and reads in the
 * same order with the same swap setting. Later tests turn to the sinks: a window onto part of
 * another sink, and a stdio file. Expected bytes are built from plain integers, and thrown stream
 * errors are turned into status codes for comparison.
 */
#include "document/byte_order_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "document/os_file_sink.h"

namespace vel {
namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> out;
  for (int b : list) out.push_back(static_cast<uint8_t>(b));
  return out;
}

// Runs the action and gives the code of a thrown VelErrTag, or kStatusOk when nothing is thrown.
// Other exception types pass through and fail the test.
Status CodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const VelErrTag& e) {
    return e.code;
  }
  return kStatusOk;
}

// The parameter is the swap setting, given to writer and reader alike.
class ByteOrderRoundTrip : public ::testing::TestWithParam<bool> {};

TEST_P(ByteOrderRoundTrip, EveryTypeComesBackBitForBit) {
  BufferSink sink;
  WriteStream out(&sink);
  out.SetSwapping(GetParam());
  out.WriteU8(0xFE);
  out.WriteS8(-128);
  out.WriteChar('z');
  out.WriteBool(true);
  out.WriteU16(0xBEEF);
  // The extreme values use the sign bit, which a wrong widening or swap would disturb.
  out.WriteS16(std::numeric_limits<int16_t>::min());
  out.WriteU32(0xDEADBEEF);
  out.WriteS32(std::numeric_limits<int32_t>::min());
  out.WriteF32(-0.0f);
  out.WriteF32(std::numeric_limits<float>::denorm_min());
  out.WriteF64(3.1415926535898);
  out.WriteF64(std::numeric_limits<double>::quiet_NaN());
  out.WriteBytes("abc", 3);

  // Writer and reader share one sink, so reading has to start again from the first byte.
  sink.Rewind();
  ReadStream in(&sink);
  in.SetSwapping(GetParam());
  EXPECT_EQ(in.ReadU8(), 0xFE);
  EXPECT_EQ(in.ReadS8(), -128);
  EXPECT_EQ(in.ReadChar(), 'z');
  EXPECT_TRUE(in.ReadBool());
  EXPECT_EQ(in.ReadU16(), 0xBEEF);
  EXPECT_EQ(in.ReadS16(), std::numeric_limits<int16_t>::min());
  EXPECT_EQ(in.ReadU32(), 0xDEADBEEFu);
  EXPECT_EQ(in.ReadS32(), std::numeric_limits<int32_t>::min());
  float negativeZero = in.ReadF32();
  EXPECT_EQ(negativeZero, 0.0f);
  // -0.0f compares equal to 0.0f, so the sign bit needs its own check.
  EXPECT_TRUE(std::signbit(negativeZero));
  EXPECT_EQ(in.ReadF32(), std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(in.ReadF64(), 3.1415926535898);
  // A NaN is unequal even to itself, so it is tested by kind and not by value.
  EXPECT_TRUE(std::isnan(in.ReadF64()));
  char text[3];
  in.ReadBytes(text, 3);
  EXPECT_EQ(std::memcmp(text, "abc", 3), 0);
  // Nothing is left over: the reads together took as many bytes as the writes produced.
  EXPECT_EQ(sink.ReadableCount(), 0);
}

// Swapping must work within each element, not across the whole array. With swapping on, 0x0102 and
// 0xFFFE become 01 02 FF FE, just as two single writes would give.
TEST_P(ByteOrderRoundTrip, ArraysMatchTheirElementsWrittenOneByOne) {
  const uint16_t shorts[] = {0x0102, 0xFFFE, 0};
  const uint32_t longs[] = {0x01020304, 0x80000000};
  const double reals[] = {1.5, -2.25e300};
  BufferSink arrays, elements;
  WriteStream a(&arrays), e(&elements);
  a.SetSwapping(GetParam());
  e.SetSwapping(GetParam());
  a.WriteArray16(shorts, 3);
  a.WriteArray32(longs, 2);
  a.WriteArrayF64(reals, 2);
  for (uint16_t v : shorts) e.WriteU16(v);
  for (uint32_t v : longs) e.WriteU32(v);
  for (double v : reals) e.WriteF64(v);
  EXPECT_EQ(arrays.Bytes(), elements.Bytes());

  arrays.Rewind();
  ReadStream in(&arrays);
  in.SetSwapping(GetParam());
  uint16_t s[3];
  uint32_t l[2];
  double r[2];
  in.ReadArray16(s, 3);
  in.ReadArray32(l, 2);
  in.ReadArrayF64(r, 2);
  EXPECT_EQ(std::memcmp(s, shorts, sizeof s), 0);
  EXPECT_EQ(std::memcmp(l, longs, sizeof l), 0);
  EXPECT_EQ(r[0], reals[0]);
  EXPECT_EQ(r[1], reals[1]);
}

// Bool() supplies false and true, so each parameterized test runs once in either order; true is
// the big-endian run.
INSTANTIATE_TEST_SUITE_P(ByteOrder, ByteOrderRoundTrip, ::testing::Bool(), [](const auto& info) {
  return info.param ? "BigEndian" : "LittleEndian";
});

TEST(ByteOrderStream, SwapFlagStartsSetAndChoosesTheWireOrder) {
  struct Case {
    bool swap;
    std::vector<uint8_t> expected;
  };
  // 1.0 is 0x3FF0000000000000 as a double, so its bytes begin 3F F0 with swapping on and end F0 3F
  // with it off.
  const Case cases[] = {
      {true, Bytes({0x12, 0x34, 0x01, 0x02, 0x03, 0x04, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0})},
      {false, Bytes({0x34, 0x12, 0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F})},
  };
  for (const Case& c : cases) {
    BufferSink sink;
    WriteStream out(&sink);
    // The default can only be seen before SetSwapping replaces it.
    EXPECT_TRUE(out.Swapping());
    out.SetSwapping(c.swap);
    out.WriteU16(0x1234);
    out.WriteU32(0x01020304);
    out.WriteF64(1.0);
    EXPECT_EQ(sink.Bytes(), c.expected) << "swap " << c.swap;
  }
}

// The three swaps work on the same array, one after the other. Reversing the first four bytes of 2
// 1 3 4 gives 4 3 1 2, and reversing all eight then puts 8 first and leaves 2 1 3 4 at the end.
// Bytes beyond a routine's width stay as they were.
TEST(ByteOrderStream, SwapRoutinesReverseInPlace) {
  uint8_t b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  SwapBytes2(b);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 8), Bytes({2, 1, 3, 4, 5, 6, 7, 8}));
  SwapBytes4(b);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 8), Bytes({4, 3, 1, 2, 5, 6, 7, 8}));
  SwapBytes8(b);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 8), Bytes({8, 7, 6, 5, 2, 1, 3, 4}));
}

TEST(ByteOrderStream, ShortInputThrowsEndOfDataAndConsumesNothing) {
  struct Case {
    const char* name;
    // Fewer bytes than the read wants. For array16 there are 5 of 6: two whole elements are
    // present, yet neither may be consumed.
    size_t available;
    std::function<void(ReadStream&)> read;
  };
  const Case cases[] = {
      {"u8", 0, [](ReadStream& s) { s.ReadU8(); }},
      {"u16", 1, [](ReadStream& s) { s.ReadU16(); }},
      {"s32", 3, [](ReadStream& s) { s.ReadS32(); }},
      {"f32", 3, [](ReadStream& s) { s.ReadF32(); }},
      {"f64", 7, [](ReadStream& s) { s.ReadF64(); }},
      {"bytes", 4,
       [](ReadStream& s) {
         uint8_t b[5];
         s.ReadBytes(b, 5);
       }},
      {"skip", 10, [](ReadStream& s) { s.Skip(600); }},
      {"array16", 5,
       [](ReadStream& s) {
         uint16_t v[3];
         s.ReadArray16(v, 3);
       }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> data(c.available, 0xAA);
    BufferSink sink(data.data(), data.size());
    ReadStream in(&sink);
    EXPECT_EQ(CodeOf([&] { c.read(in); }), kStatusEndOfData) << c.name;
    // The position stays at the start, so a caller that catches the error has lost no input.
    EXPECT_EQ(sink.Position(), 0) << c.name;
  }
}

TEST(ByteOrderStream, HugeOrNegativeCountsFailBeforeTouchingTheBuffer) {
  uint8_t data[16] = {};
  BufferSink sink(data, sizeof data);
  ReadStream in(&sink);
  // The sevens are markers: the checks at the end show that no failed read stored anything here.
  uint32_t small[2] = {7, 7};
  // The buffer holds two values; a count this large must fail before any
  // byte is stored.
  EXPECT_EQ(CodeOf([&] { in.ReadArray32(small, 0x1FFFFFFF); }), kStatusEndOfData);
  // The two counts lie on either side of a 32-bit limit: 0x1FFFFFFF elements of four bytes make
  // 0x7FFFFFFC, while 0x20000000 make 0x80000000, which no longer fits a signed 32-bit number.
  // Both must report the end of the data.
  EXPECT_EQ(CodeOf([&] { in.ReadArray32(small, 0x20000000); }), kStatusEndOfData);
  EXPECT_EQ(CodeOf([&] { in.ReadArray16(reinterpret_cast<uint16_t*>(small), -1); }),
            kStatusMalformed);
  // A negative skip is refused as malformed rather than moving backwards.
  EXPECT_EQ(CodeOf([&] { in.Skip(-4); }), kStatusMalformed);
  EXPECT_EQ(small[0], 7u);
  EXPECT_EQ(small[1], 7u);
  EXPECT_EQ(sink.Position(), 0);
}

TEST(ByteOrderLimitingSink, ReadingPastTheAllowanceDeliversItThenUnderflows) {
  const uint8_t data[] = {1, 2, 3, 4, 5, 6, 7, 8};
  BufferSink inner(data, sizeof data);
  uint8_t got[6] = {};
  {
    LimitingReadSink limited(&inner, 4);
    EXPECT_EQ(limited.ReadableCount(), 4);
    EXPECT_EQ(limited.Length(), 4);
    try {
      // Six bytes are asked of an allowance of four. The four arrive before the exception, and the
      // last two places keep their zeros.
      limited.Read(got, 6);
      ADD_FAILURE() << "no underflow";
    } catch (const std::underflow_error& e) {
      EXPECT_STREQ(e.what(), "LimitingReadSink - underflow");
    }
    EXPECT_EQ(std::vector<uint8_t>(got, got + 6), Bytes({1, 2, 3, 4, 0, 0}));
    EXPECT_FALSE(limited.CanRead());
    // The window is for reading only, so even a single byte is refused.
    EXPECT_THROW(limited.Write(data, 1), std::overflow_error);
  }
  EXPECT_EQ(inner.Position(), 4);
}

TEST(ByteOrderLimitingSink, LeavesTheInnerSinkBehindTheRegion) {
  const uint8_t data[] = {1, 2, 3, 4, 5, 6, 7, 8};
  BufferSink inner(data, sizeof data);
  {
    LimitingReadSink limited(&inner, 5);
    ReadStream in(&limited);
    EXPECT_EQ(in.ReadU8(), 1);
  }
  // Only one of the five bytes was read, yet once the window is gone the inner sink stands behind
  // all five.
  EXPECT_EQ(inner.Position(), 5);
  // An allowance beyond the inner data consumes only what is there.
  {
    LimitingReadSink limited(&inner, 1000);
    // Position 5 of 8 leaves three bytes, whatever the allowance says.
    EXPECT_EQ(limited.ReadableCount(), 3);
  }
  EXPECT_EQ(inner.Position(), 8);
}

TEST(ByteOrderFileSink, RoundTripsThroughAFileAndReportsItsEnd) {
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  {
    FileSink sink(file);
    WriteStream out(&sink);
    out.WriteU32(0xCAFEF00D);
    out.WriteS16(-2);
  }
  // A second sink over the same FILE: the first one has gone out of scope without closing it.
  FileSink sink(file);
  EXPECT_EQ(sink.Length(), 6);
  // Writing left the file at its end, so it is rewound before reading. The six bytes are four for
  // the U32 and two for the S16.
  EXPECT_EQ(sink.Rewind(), 6);
  ReadStream in(&sink);
  EXPECT_EQ(in.ReadU32(), 0xCAFEF00Du);
  EXPECT_EQ(sink.ReadableCount(), 2);
  EXPECT_EQ(in.ReadS16(), -2);
  EXPECT_EQ(CodeOf([&] { in.ReadU8(); }), kStatusEndOfData);
  EXPECT_EQ(sink.ReadableCount(), 0);
  // The test closes the file itself, and a tmpfile disappears when closed.
  std::fclose(file);
}

}  // namespace
}  // namespace vel
