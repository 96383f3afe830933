// The control's document rules: which stored bytes count as a document,
// which addresses are taken, the keys, the filter order and the
// background-colour patch of private copies.
#include "embedding/control_document.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vel {
namespace {

// Both ends are inclusive: 1712 bytes and the maximum itself are usable, while 1711 and one byte
// above the maximum are not.
TEST(ControlDocument, StoredBytesCountFromTheirMinimumToTheBound) {
  const struct {
    size_t length;
    bool usable;
  } cases[] = {{0, false},
               {1, false},
               {1711, false},
               {1712, true},
               {kEmbeddedDocumentMaximumBytes, true},
               {kEmbeddedDocumentMaximumBytes + 1, false}};
  for (const auto& c : cases) EXPECT_EQ(EmbeddedBytesUsable(c.length), c.usable) << c.length;
}

// Schemes match in any letter case. A file address may name no host or localhost; another host is
// refused. Percent groups are decoded for local paths, and %00 is refused because a zero byte
// would end the path early for the system calls. A relative name is refused too.
TEST(ControlDocument, OnlyLocalPathsFileAndWebAddressesAreTaken) {
  const struct {
    const char* text;
    DocumentSource source;
    const char* local;
  } cases[] = {
      {"", DocumentSource::kNone, ""},
      {"/home/ann/lesson.vel", DocumentSource::kLocal, "/home/ann/lesson.vel"},
      {"file:///tmp/two%20words.vel", DocumentSource::kLocal, "/tmp/two words.vel"},
      {"FILE://localhost/tmp/a.vel", DocumentSource::kLocal, "/tmp/a.vel"},
      {"file:/tmp/a.vel", DocumentSource::kLocal, "/tmp/a.vel"},
      {"file://server/share/a.vel", DocumentSource::kRefused, ""},
      {"file:///tmp/a%00b.vel", DocumentSource::kRefused, ""},
      {"http://example.org/a.vel", DocumentSource::kWeb, ""},
      {"HTTPS://example.org/a.vel", DocumentSource::kWeb, ""},
      {"ftp://example.org/a.vel", DocumentSource::kRefused, ""},
      {"lesson.vel", DocumentSource::kRefused, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClassifyDocumentSource(c.text), c.source) << c.text;
    // Refused and empty addresses must give an empty local path. Web addresses are left out of
    // this check.
    if (c.source != DocumentSource::kWeb) {
      EXPECT_EQ(LocalPathOf(c.text), c.local) << c.text;
    }
  }
}

TEST(ControlDocument, ArrowKeysScrollAsTheProgramsMessagesAreNumbered) {
  const struct {
    int32_t key;
    bool vertical;
    int32_t step;
  } cases[] = {{37, false, 1}, {39, false, -1}, {38, true, 1}, {40, true, -1}};
  // Keys 37 and 38 step by 1, keys 39 and 40 by -1, and the even ones scroll vertically. The
  // neighbours 36 and 41, tested below, give no scroll.
  for (const auto& c : cases) {
    const std::optional<LineScroll> scroll = ScrollForKey(c.key);
    ASSERT_TRUE(scroll) << c.key;
    EXPECT_EQ(scroll->vertical, c.vertical) << c.key;
    EXPECT_EQ(scroll->step, c.step) << c.key;
  }
  EXPECT_FALSE(ScrollForKey(36));
  EXPECT_FALSE(ScrollForKey(41));
}

TEST(ControlDocument, DigitKeysSelectPagesFromTheFirst) {
  EXPECT_EQ(PageForKey('1'), 0);
  EXPECT_EQ(PageForKey('9'), 8);
  // '0' and ':' are the characters just before '1' and just after '9', so they catch a range that
  // is one too wide.
  EXPECT_FALSE(PageForKey('0'));
  EXPECT_FALSE(PageForKey(':'));
}

TEST(ControlDocument, HexTextRoundTripsWithTwoDigitsAByte) {
  const std::vector<uint8_t> bytes = {0x05, 0xab, 0x00, 0xff};
  EXPECT_EQ(BytesToHex(bytes.data(), bytes.size()), "05AB00FF");
  EXPECT_EQ(HexToBytes("05AB00FF"), bytes);
  // Reading accepts small letters although writing gives capitals, and a last digit without a
  // partner is dropped: "05ab0" yields two bytes.
  EXPECT_EQ(HexToBytes("05ab0"), (std::vector<uint8_t>{0x05, 0xab}));
}

// Gives each test a new folder with the path of one file in it. The file does not exist until
// Write is called, which the missing-file test relies on.
class BackColourPatch : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/velpatch-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    path = folder + "/copy.vel";
  }
  void TearDown() override {
    // The file goes first because rmdir removes only empty folders.
    std::remove(path.c_str());
    rmdir(folder.c_str());
  }
  void Write(const std::vector<uint8_t>& bytes) {
    // The stream closes when the function returns, so the bytes are in the file before the code
    // under test opens it.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<uint8_t> Read() {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // A record is the fixed marker followed directly by one byte each of red, green and blue.
  static void AddRecord(std::vector<uint8_t>* bytes, uint8_t r, uint8_t g, uint8_t b) {
    bytes->insert(bytes->end(), std::begin(kBackColourRecord), std::end(kBackColourRecord));
    bytes->insert(bytes->end(), {r, g, b});
  }

  std::string folder;
  std::string path;
};

TEST_F(BackColourPatch, EveryRecordTakesTheColourAndRestoreGivesTheOldOnesBackInOrder) {
  std::vector<uint8_t> original = {'V', 'E', 'L', 0x01};
  AddRecord(&original, 0x10, 0x20, 0x30);
  original.insert(original.end(), {0x99, 0x98});
  AddRecord(&original, 0xff, 0x05, 0x00);
  // A record cut off at the end of the file has no colour to patch.
  original.insert(original.end(), std::begin(kBackColourRecord), std::end(kBackColourRecord));
  // One byte follows the last marker where a colour needs three, so this record must be neither
  // patched nor saved.
  original.push_back(0x42);
  Write(original);

  const uint8_t key[3] = {0x05, 0xc0, 0x0a};
  const std::optional<std::vector<std::string>> saved = PatchDocumentBackColour(path, key);
  ASSERT_TRUE(saved);
  // Colours are saved as six hex digits in file order. That order is their sole link to the
  // records, as no offsets are kept.
  EXPECT_EQ(*saved, (std::vector<std::string>{"102030", "FF0500"}));
  const std::vector<uint8_t> patched = Read();
  ASSERT_EQ(patched.size(), original.size());
  // The colour starts after 4 leading bytes and a 10-byte marker, at 14. It ends at 17, two filler
  // bytes and the next marker follow, and the second colour starts at 17 + 2 + 10 = 29.
  EXPECT_EQ(std::vector<uint8_t>(patched.begin() + 14, patched.begin() + 17),
            (std::vector<uint8_t>{0x05, 0xc0, 0x0a}));
  EXPECT_EQ(std::vector<uint8_t>(patched.begin() + 29, patched.begin() + 32),
            (std::vector<uint8_t>{0x05, 0xc0, 0x0a}));
  EXPECT_EQ(patched.back(), 0x42);

  // The restore has to bring back the whole file, so bytes outside the two colours are compared as
  // well.
  ASSERT_TRUE(RestoreDocumentBackColour(path, *saved));
  EXPECT_EQ(Read(), original);
}

TEST_F(BackColourPatch, AMissingFileIsNoPatch) {
  const uint8_t key[3] = {1, 2, 3};
  EXPECT_FALSE(PatchDocumentBackColour(path, key));
  EXPECT_FALSE(RestoreDocumentBackColour(path, {"010203"}));
}

// The filter text alternates names and patterns. The pair whose patterns include the extension
// moves to the front and the others keep their order, so .vl4 turns Text, drawing, All into
// drawing, Text, All. An extension that no pair names, such as .doc, changes nothing.
TEST(ControlDocument, TheFilterOfTheCurrentKindComesFirst) {
  const std::string filter = "Text(*.txt)|*.txt|维创绘图文件(*.vel;*.vl4)|*.vel;*.vl4|All|*";
  auto names = [](const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::vector<std::string> out;
    for (const auto& pair : pairs) out.push_back(pair.first);
    return out;
  };
  EXPECT_EQ(names(OrderFilterForExtension(filter, ".vl4")),
            (std::vector<std::string>{"维创绘图文件(*.vel;*.vl4)", "Text(*.txt)", "All"}));
  EXPECT_EQ(names(OrderFilterForExtension(filter, ".doc")),
            (std::vector<std::string>{"Text(*.txt)", "维创绘图文件(*.vel;*.vl4)", "All"}));
  const auto single = OrderFilterForExtension("维创绘图文件(*.vel;*.vl4)|*.vel;*.vl4", ".vel");
  // The size is asserted before the first element is read, as an empty list would make the index
  // invalid.
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].second, "*.vel;*.vl4");
  // A name without its patterns is dropped.
  EXPECT_EQ(OrderFilterForExtension("Text|*.txt|Dangling", ".txt").size(), 1u);
}

}  // namespace
}  // namespace vel
