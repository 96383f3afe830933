/*
 * Checks how ReadTextLine splits a stream into lines and decodes them from UTF-8 to UTF-16. Each
 * test puts its bytes on a stream, then reads until the end-of-data status. That status can still
 * come with text, when the last line has no terminator, so callers have to look at the line as
 * well.
 */
#include "document/text_line.h"

#include <gtest/gtest.h>

#include "document/stream.h"
#include "stream_test_support.h"

namespace vel {
namespace {

using testing_support::Bytes;
using testing_support::ScratchFolder;
using StreamTextLine = testing_support::StreamTest;

Bytes Text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// Every line of a stream and the status that ended the reading.
std::vector<std::u16string> Lines(StreamHandle h, Status* last) {
  std::vector<std::u16string> lines;
  std::u16string line;
  for (;;) {
    *last = ReadTextLine(h, &line);
    if (*last != kStatusOk) {
      // An unterminated last line arrives together with the ending status; without this check it
      // would be lost.
      if (!line.empty()) lines.push_back(line);
      return lines;
    }
    lines.push_back(line);
  }
}

TEST_F(StreamTextLine, LfCrLfAndALoneCrAllEndALine) {
  const std::vector<std::u16string> expected = {u"alpha", u"beta", u"gamma", u"", u"delta"};
  // CR LF ends beta once, but the two CRs after gamma end two lines, the second of them empty.
  const Bytes text = Text("alpha\nbeta\r\ngamma\r\rdelta\n");
  ScratchFolder folder;
  testing_support::WriteBytes(folder.File("lines.txt"), text);
  StreamHandle file = 0;
  ASSERT_EQ(OpenFileStreamForRead(folder.WideFile("lines.txt").c_str(), &file), kStatusOk);
  const StreamHandle memory = MemoryOver(text);
  for (StreamHandle h : {memory, file}) {
    Status last = kStatusOk;
    EXPECT_EQ(Lines(h, &last), expected);
    EXPECT_EQ(last, kStatusEndOfData);
  }
  CloseMemoryStream(memory);
  CloseFileStream(file, nullptr);
}

TEST_F(StreamTextLine, LinesAreDecodedFromUtf8) {
  StreamHandle h = MemoryOver(Text("[集合]\r\n名字=几何\n"));
  std::u16string line;
  ASSERT_EQ(ReadTextLine(h, &line), kStatusOk);
  EXPECT_EQ(line, u"[集合]");
  ASSERT_EQ(ReadTextLine(h, &line), kStatusOk);
  EXPECT_EQ(line, u"名字=几何");
  CloseMemoryStream(h);
}

TEST_F(StreamTextLine, AnUnfinishedLastLineComesConvertedWithTheEndOfData) {
  StreamHandle h = MemoryOver(Text("one\ntwo 几何"));
  std::u16string line;
  ASSERT_EQ(ReadTextLine(h, &line), kStatusOk);
  EXPECT_EQ(line, u"one");
  EXPECT_EQ(ReadTextLine(h, &line), kStatusEndOfData);
  EXPECT_EQ(line, u"two 几何");
  // With nothing left, the line is emptied, so the text of the previous call is not seen twice.
  EXPECT_EQ(ReadTextLine(h, &line), kStatusEndOfData);
  EXPECT_TRUE(line.empty());
  CloseMemoryStream(h);
}

// No byte follows the CR to show whether an LF belongs to it, yet the line counts as finished; end
// of data comes only with the next call.
TEST_F(StreamTextLine, ACrAtTheVeryEndStillEndsItsLine) {
  StreamHandle h = MemoryOver(Text("last\r"));
  std::u16string line;
  EXPECT_EQ(ReadTextLine(h, &line), kStatusOk);
  EXPECT_EQ(line, u"last");
  EXPECT_EQ(ReadTextLine(h, &line), kStatusEndOfData);
  CloseMemoryStream(h);
}

TEST_F(StreamTextLine, LongLinesGrowPastTheFirstBlock) {
  const std::string longLine(5000, 'q');
  StreamHandle h = MemoryOver(Text(longLine + "\n"));
  std::u16string line;
  ASSERT_EQ(ReadTextLine(h, &line), kStatusOk);
  EXPECT_EQ(line.size(), 5000u);
  CloseMemoryStream(h);
}

}  // namespace
}  // namespace vel
