// Document collections: the INI-style reader, the collection keys and
// their errors, item addresses against the collection's own, and which
// selections open what.
#include "document/document_collection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/ini_reader.h"
#include "document/link_scheme.h"
#include "document/stream.h"
#include "engine/objects/engine_init.h"
#include "engine/services/modules.h"

namespace vel {
namespace {

// Streams take their memory from the engine's allocator.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(InitEngine(ProgramModules()), 0); }
  void TearDown() override { ShutdownEngine(ProgramModules()); }
};
using IniReaderTest = EngineTest;
using DocumentCollectionTest = EngineTest;

// Keeps the status beside the collection, so a test can also look at what a failed load left
// behind.
struct Loaded {
  Status status = 0;
  DocumentCollection collection;
};

// Loads a collection from text as if it came from the given address. The stream is closed before
// returning, so callers look only at the loaded result. A failed open is reported through EXPECT,
// because this function returns a value and cannot use ASSERT.
Loaded LoadText(const std::string& text, const std::u16string& address = u"") {
  Loaded out;
  StreamHandle stream = kNoStream;
  EXPECT_EQ(OpenMemoryStreamCopy(static_cast<uint32_t>(text.size()), text.data(), &stream),
            kStatusOk);
  out.status = LoadCollection(&out.collection, stream, address);
  CloseMemoryStream(stream);
  return out;
}

// Sends one value through the whole load path by making it the description of an info section. The
// value goes in as written, so it must not hold a line break. A collection with no items still
// loads here, because the info section alone is enough.
std::u16string Description(const std::string& value) {
  Loaded l = LoadText("[CollectionInfo]\nDescription=" + value + "\n");
  EXPECT_EQ(l.status, kStatusOk) << value;
  return l.collection.description;
}

// An opening quote is dropped even without a closing one, but a closing quote alone stays. A
// written \n becomes CR LF, and an unknown escape such as \q loses only its backslash. In the last
// case the line is "Description=a = b": it splits at the first equals sign, so the second one
// stays in the value.
TEST_F(IniReaderTest, ValuesLoseTheirQuotesAndResolveTheirEscapes) {
  struct Case {
    std::string written;
    std::u16string read;
  } cases[] = {
      {"  plain text  ", u"plain text"},
      {"\"abc\"", u"abc"},
      {"\"abc", u"abc"},
      {"abc\"", u"abc\""},
      {"\"", u""},
      {"\"one\\ntwo\"", u"one\r\ntwo"},
      {"tab\\there", u"tab\there"},
      {"back\\\\slash \\q", u"back\\slash q"},
      {"a = b", u"a = b"},
  };
  for (const Case& c : cases) EXPECT_EQ(Description(c.written), c.read) << c.written;
}

TEST_F(IniReaderTest, SectionsKeysAndOtherLinesReachTheHandlerAsTheyShould) {
  // Mixes the three line endings CR LF, lone CR and lone LF. The comment line and the line without
  // an equals sign never reach the handler, while the empty brackets arrive as a section with an
  // empty name.
  const std::string text = "; note\r\n[ Sec ]\r\n  key  =  v  \rnot a key\n[]\nlast=1";
  StreamHandle stream = kNoStream;
  ASSERT_EQ(OpenMemoryStreamCopy(static_cast<uint32_t>(text.size()), text.data(), &stream),
            kStatusOk);
  std::vector<std::u16string> seen;
  const Status status = IniRead(
      stream, [&](IniLineKind kind, const std::u16string& key, const std::u16string& value) {
        seen.push_back((kind == IniLineKind::kSection ? u"S:" : u"K:") + key + u"|" + value);
        return kStatusOk;
      });
  CloseMemoryStream(stream);
  EXPECT_EQ(status, kStatusOk);
  // The section name is not trimmed again; the last line has no ending.
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"S: Sec |", u"K:key|v", u"S:|", u"K:last|1"}));
}

TEST_F(IniReaderTest, AHandlerResultStopsTheRead) {
  const std::string text = "a=1\nb=2\nc=3\n";
  StreamHandle stream = kNoStream;
  ASSERT_EQ(OpenMemoryStreamCopy(static_cast<uint32_t>(text.size()), text.data(), &stream),
            kStatusOk);
  int calls = 0;
  const Status status =
      IniRead(stream, [&](IniLineKind, const std::u16string&, const std::u16string&) {
        // The second call returns a nonzero status, which must end the read and come back
        // unchanged as its result. The third line would make the count 3.
        return ++calls == 2 ? 77 : 0;
      });
  CloseMemoryStream(stream);
  EXPECT_EQ(status, 77);
  EXPECT_EQ(calls, 2);
}

TEST_F(DocumentCollectionTest, ItemsLoadWithTheirFieldsAndKinds) {
  Loaded l = LoadText(
      "[CollectionInfo]\n"
      "Description=Geometry\n"
      "[Document]\n"
      "PrimaryDescription=Triangles\n"
      "SecondaryDescription=\"Two\\nlines\"\n"
      "Filename=tri.vel\n"
      "URL=tri.vel\n"
      "[Document]\n"
      "URL=http://example.org/more.rdb\n"
      "[Other]\n"
      "URL=ignored\n"
      "[Document]\n"
      "URL=https://example.org/page.html",  // no line ending
      u"http://host/lists/a.rdb");
  // The final URL line has no ending but still completes its item. The keys under [Other] are
  // ignored, which is why three items are expected and not four.
  ASSERT_EQ(l.status, kStatusOk);
  const DocumentCollection& c = l.collection;
  EXPECT_EQ(c.description, u"Geometry");
  ASSERT_EQ(c.items.size(), 3u);
  EXPECT_EQ(c.items[0].primaryDescription, u"Triangles");
  EXPECT_EQ(c.items[0].secondaryDescription, u"Two\r\nlines");
  EXPECT_EQ(c.items[0].fileName, u"tri.vel");
  EXPECT_EQ(c.items[0].kind, kLinkKindDocument);
  // Without a title the address stands for it.
  EXPECT_EQ(c.items[1].primaryDescription, u"http://example.org/more.rdb");
  EXPECT_EQ(c.items[1].kind, kLinkKindCollection);
  EXPECT_EQ(c.items[2].address, u"https://example.org/page.html");
  // This kind is worked out from the collection and an index, and it uses its own set of
  // constants, apart from the link kind stored in the item.
  EXPECT_EQ(CollectionItemKindOf(c, 2), kCollectionItemLink);
}

// An item without an address or a key given twice in one section fails the whole load, even when
// other items are complete. A section of an unknown name counts as nothing, so a file holding just
// that is as empty as no text at all.
TEST_F(DocumentCollectionTest, FaultsAndEmptyCollectionsGiveTheirCodes) {
  struct Case {
    std::string text;
    Status expected;
  } cases[] = {
      {"", kStatusEmptyCollection},
      {"[Other]\nDescription=x\n", kStatusEmptyCollection},
      {"[CollectionInfo]\nDescription=only\n", kStatusOk},
      {"[Document]\nPrimaryDescription=no address\n", kStatusCollectionSyntax},
      {"[Document]\nURL=a.vel\n[Document]\nFilename=b\n[Document]\nURL=c.vel\n",
       kStatusCollectionSyntax},
      {"[Document]\nURL=a.vel\nURL=b.vel\n", kStatusCollectionSyntax},
      {"[CollectionInfo]\nDescription=a\nDescription=b\n", kStatusCollectionSyntax},
      // A second info section starts its description afresh.
      {"[CollectionInfo]\nDescription=a\n[CollectionInfo]\nDescription=b\n", kStatusOk},
  };
  for (const Case& c : cases) {
    Loaded l = LoadText(c.text);
    EXPECT_EQ(l.status, c.expected) << c.text;
    // Items read before the fault must not remain: in the case of three documents the first is
    // complete, yet the collection comes back empty.
    if (l.status != kStatusOk) {
      EXPECT_TRUE(l.collection.items.empty());
      EXPECT_TRUE(l.collection.description.empty());
    }
  }
}

TEST_F(DocumentCollectionTest, ManyItemsGrowTheArrayInSteps) {
  std::string text;
  for (int i = 0; i < 130; ++i) text += "[Document]\nURL=d" + std::to_string(i) + ".vel\n";
  Loaded l = LoadText(text);
  ASSERT_EQ(l.status, kStatusOk);
  ASSERT_EQ(l.collection.items.size(), 130u);
  // Indexes run from 0 to 129, so the last address shows that items were neither lost nor shifted
  // as the array grew.
  EXPECT_EQ(l.collection.items[129].address, u"d129.vel");
}

TEST_F(DocumentCollectionTest, RelativeAddressesResolveAgainstTheCollectionsFolder) {
  Loaded l = LoadText(
      "[Document]\nURL=one.vel\n"
      "[Document]\nURL=//sub/two.vel\n"
      "[Document]\nURL=http://other.org/x.vel\n"
      "[Document]\nURL=rdl://host/y.vel\n"
      "[Document]\nURL=c:/not a scheme? no: c is one\n",
      u"http://host/lists/a.rdb");
  ASSERT_EQ(l.status, kStatusOk);
  // The base is the collection's address up to and including its last slash, so a.rdb is cut off.
  EXPECT_EQ(l.collection.base, u"http://host/lists/");
  EXPECT_EQ(ResolveCollectionItemAddress(l.collection, 0), u"http://host/lists/one.vel");
  // Leading slashes of an item are dropped before it is joined to the base, so //sub/two.vel
  // becomes sub/two.vel below lists/.
  EXPECT_EQ(ResolveCollectionItemAddress(l.collection, 1), u"http://host/lists/sub/two.vel");
  EXPECT_EQ(ResolveCollectionItemAddress(l.collection, 2), u"http://other.org/x.vel");
  EXPECT_EQ(ResolveCollectionItemAddress(l.collection, 3), u"rdl://host/y.vel");
  EXPECT_EQ(ResolveCollectionItemAddress(l.collection, 4), u"c:/not a scheme? no: c is one");

  // An address without a slash gives no base: items stay as written.
  Loaded bare = LoadText("[Document]\nURL=one.vel\n", u"a.rdb");
  ASSERT_EQ(bare.status, kStatusOk);
  EXPECT_FALSE(bare.collection.hasBase);
  EXPECT_EQ(ResolveCollectionItemAddress(bare.collection, 0), u"one.vel");
}

// Sets up two nested collections, one document with a file name and one address that the opener
// refuses. The opener records what it is asked to open, so the tests can check both the choice of
// items and the combined result without opening anything.
class CollectionOpeningTest : public EngineTest {
 protected:
  void SetUp() override {
    // The engine must be up first, because LoadText opens a memory stream.
    EngineTest::SetUp();
    loaded = LoadText(
        "[Document]\nURL=http://h/n1.rdb\n"
        "[Document]\nURL=http://h/n2.rdb\n"
        "[Document]\nURL=http://h/doc.vel\nFilename=Mine\n"
        "[Document]\nURL=http://h/fails.vel\n",
        u"http://h/list.rdb");
    ASSERT_EQ(loaded.status, kStatusOk);
  }
  Loaded loaded;
  std::vector<std::u16string> opened;
  CollectionLinkOpener opener = [this](const std::u16string& address,
                                       const std::u16string& name) -> Status {
    // Recorded before the answer is chosen, so that failed attempts are counted too.
    opened.push_back(address + u"|" + name);
    if (address.find(u"fails") != std::u16string::npos) return 105;
    return address.find(u"doc") != std::u16string::npos ? 7 : 0;  // warnings count as 0
  };
};

TEST_F(CollectionOpeningTest, NestedCollectionsArePassedOverInAWiderSelection) {
  const DocumentCollection& c = loaded.collection;
  // Items 0 and 1 are collections and are left out because a document is selected with them. The
  // opener answers 7 for the document, and the result is still true.
  EXPECT_TRUE(OpenSelectedCollectionItems(c, {0, 1, 2}, opener));
  EXPECT_EQ(opened, (std::vector<std::u16string>{u"http://h/doc.vel|Mine"}));

  opened.clear();
  EXPECT_TRUE(OpenSelectedCollectionItems(c, {1}, opener));
  // A collection selected alone is opened. Nothing follows the bar because the item has no
  // Filename.
  EXPECT_EQ(opened, (std::vector<std::u16string>{u"http://h/n2.rdb|"}));

  opened.clear();
  // One refused item makes the whole call false, although the document before it was opened.
  EXPECT_FALSE(OpenSelectedCollectionItems(c, {2, 3}, opener));
  EXPECT_EQ(opened.size(), 2u);
}

// Two collections without another item cannot be opened together, but adding the document makes
// the same selection openable. Item 3 counts as openable although opening it fails, since the
// check takes no opener and looks only at the items.
TEST_F(CollectionOpeningTest, ASelectionIsOpenableWithOneCollectionAloneOrAnyOtherItem) {
  const DocumentCollection& c = loaded.collection;
  struct Case {
    std::vector<int32_t> selected;
    bool openable;
  } cases[] = {{{}, false}, {{0}, true}, {{0, 1}, false}, {{0, 1, 2}, true}, {{3}, true}};
  for (const Case& k : cases) {
    EXPECT_EQ(CollectionSelectionIsOpenable(c, k.selected), k.openable) << k.selected.size();
  }
}

}  // namespace
}  // namespace vel
