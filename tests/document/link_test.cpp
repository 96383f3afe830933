/*
 * Checks how a link's scheme is recognised, how the end of the link refines its kind, and how the
 * link becomes a path or web address. The LinkScheme tests call the table lookup, the kind
 * functions and the scheme skipper directly, without any folder. The LinkPathTest tests go through
 * ClassifyLink, which adds the document, program and help folders and reports a status. The last
 * test joins link parts on their own. Paths come back as memory that the caller has to free.
 */
#include <gtest/gtest.h>

#include <string>

#include "document/link_path.h"
#include "document/link_scheme.h"
#include "engine/memory/reserve_alloc.h"
#include "fakes/failing_allocator.h"

namespace vel::testing {
namespace {

// The cast through unsigned char keeps a byte above 0x7F from being sign-extended where char is
// signed: 0xE9 would otherwise become 0xFFE9. Each byte gives one UTF-16 unit, so multi-byte text
// does not come out right.
std::u16string Widen(const char* s) {
  std::u16string out;
  for (; *s != 0; ++s) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s)));
  return out;
}

std::u16string Upper(std::u16string s) {
  // Works on its own copy, so the caller's text stays as it was. Only a to z change; the colon and
  // slashes of a scheme pass through.
  for (char16_t& c : s) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return s;
}

// Every row with a scheme, in either case, is found with the text after its
// "//" as the rest; its kind follows from the name only where the row
// tests extensions.
TEST(LinkScheme, EveryRowOfTheTableClassifiesItsOwnLinks) {
  for (int32_t row = kLinkProgramRelative; row < kLinkSchemeCount; ++row) {
    const LinkSchemeRow& entry = kLinkSchemeTable[static_cast<size_t>(row)];
    // A null scheme has to stop the test here, because Widen below would read through it.
    ASSERT_NE(entry.scheme, nullptr) << row;
    const struct {
      const char16_t* name;
      int32_t refined;
    } names[] = {
        {u"dir/page.html", row},
        {u"dir/lesson.vel", entry.testsExtensions ? kLinkKindDocument : row},
        {u"dir/LESSON.VEL", entry.testsExtensions ? kLinkKindDocument : row},
        {u"dir/set.rdb", entry.testsExtensions ? kLinkKindCollection : row},
    };
    // The upper-case LESSON.VEL shows that the extension, like the scheme, is compared without
    // regard to case. The names are joined straight to the scheme, so the table's text has to
    // bring its own separator.
    for (const auto& n : names) {
      for (const std::u16string& scheme : {Widen(entry.scheme), Upper(Widen(entry.scheme))}) {
        const std::u16string link = scheme + n.name;
        const char16_t* rest = nullptr;
        EXPECT_EQ(FindLinkScheme(link.c_str(), &rest), row);
        EXPECT_EQ(std::u16string(rest), n.name);
        // No row is -1, so a call that leaves the kind unwritten fails the comparison.
        int32_t kind = -1;
        EXPECT_EQ(ClassifyLinkKind(link.c_str(), &kind), row);
        EXPECT_EQ(kind, n.refined) << row << " " << std::string(link.begin(), link.end());
      }
    }
  }
}

TEST(LinkScheme, CollectionItemKindsFollowTheLinkKind) {
  EXPECT_EQ(CollectionItemKind(kLinkKindDocument), kCollectionItemDocument);
  EXPECT_EQ(CollectionItemKind(kLinkKindCollection), kCollectionItemCollection);
  // Plain link kinds are numbered below kLinkKindDocument. A refined kind placed below it would
  // break this loop.
  for (int32_t kind = 0; kind < kLinkKindDocument; ++kind) {
    EXPECT_EQ(CollectionItemKind(kind), kCollectionItemLink) << kind;
  }
  // Numbers outside the known kinds fall back to an ordinary link.
  EXPECT_EQ(CollectionItemKind(-1), kCollectionItemLink);
  EXPECT_EQ(CollectionItemKind(kLinkSchemeCount), kCollectionItemLink);
}

TEST(LinkScheme, LinksWithoutAKnownSchemeAreIndexOne) {
  const struct {
    const char16_t* link;
    const char16_t* rest;
  } cases[] = {
      {u"HTTP:/X/A.VEL", u"X/A.VEL"},  // one slash is no "http://"
      {u"mailto:someone@example.org", u"someone@example.org"},
      {u"ftp://host/a.vel", u"host/a.vel"},
      {u"lesson.vel", u"lesson.vel"},
      {u"1http://host/a.vel", u"1http://host/a.vel"},  // a digit ends the scheme
      {u"ht tp://x", u"ht tp://x"},
      {u"://x", u"://x"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    const char16_t* rest = nullptr;
    int32_t kind = -1;
    EXPECT_EQ(FindLinkScheme(c.link, &rest), kLinkNoScheme);
    EXPECT_EQ(std::u16string(rest), c.rest);
    EXPECT_EQ(ClassifyLinkKind(c.link, &kind), kLinkNoScheme);
    // A file name alone makes no document: the row does not test it.
    EXPECT_EQ(kind, kLinkNoScheme);
  }
  // A null link counts as one without a scheme, and the kind is still written.
  int32_t kind = -1;
  EXPECT_EQ(ClassifyLinkKind(nullptr, &kind), kLinkNoScheme);
  EXPECT_EQ(kind, kLinkNoScheme);
}

TEST(LinkScheme, SkippingTakesAtMostTwoSlashes) {
  EXPECT_EQ(std::u16string(SkipLinkScheme(u"ab:x")), u"x");
  EXPECT_EQ(std::u16string(SkipLinkScheme(u"ab:/x")), u"x");
  EXPECT_EQ(std::u16string(SkipLinkScheme(u"ab://x")), u"x");
  // The third slash belongs to the rest, which keeps an absolute path absolute.
  EXPECT_EQ(std::u16string(SkipLinkScheme(u"ab:///x")), u"/x");
  // Null means that no scheme was found: no colon, a character other than a letter before it,
  // nothing before it, or no link at all.
  EXPECT_EQ(SkipLinkScheme(u"abc"), nullptr);
  EXPECT_EQ(SkipLinkScheme(u"a-b:x"), nullptr);
  EXPECT_EQ(SkipLinkScheme(u":x"), nullptr);
  EXPECT_EQ(SkipLinkScheme(nullptr), nullptr);
}

TEST(LinkScheme, ADocumentNameNeedsMoreThanItsExtension) {
  // The kind is not reset between the calls. Each expected value differs from the one before, so a
  // stale kind would show.
  int32_t kind = -1;
  ClassifyLinkKind(u"http://.vel", &kind);
  EXPECT_EQ(kind, kLinkHttp);
  ClassifyLinkKind(u"http://a.vel", &kind);
  EXPECT_EQ(kind, kLinkKindDocument);
  // Only the end of the link counts.
  ClassifyLinkKind(u"http://h/a.vel?x=1", &kind);
  EXPECT_EQ(kind, kLinkHttp);
}

struct PathCase {
  const char16_t* link;
  const char16_t* path;
  int32_t kind;
};

class LinkPathTest : public ::testing::Test {
 protected:
  // Copies the text before freeing the path, and turns a null path into "(null)" so that failures
  // compare like any other result.
  std::u16string Classify(const LinkFolders& f, const char16_t* link, int32_t* kind, Status* code) {
    char16_t* path = ClassifyLink(f, kind, link, code);
    std::u16string text = path != nullptr ? std::u16string(path) : u"(null)";
    FreeMemory(path);
    return text;
  }

  // The folders end in a slash because the rest of the link is appended directly. The help folder
  // is already a file address, the other two are plain paths. Each test gets a fresh fixture, so
  // setting a folder to null affects that test alone.
  LinkFolders folders{u"/home/ann/lessons/", u"/opt/velora/", u"file:///opt/velora/help/"};
};

TEST_F(LinkPathTest, EachSchemeBuildsItsPathOrAddress) {
  const PathCase cases[] = {
      {u"sketchapp://Samples/a.vel", u"file:///opt/velora/Samples/a.vel", kLinkKindDocument},
      {u"SketchApp://Vel2Exe.exe", u"file:///opt/velora/Vel2Exe.exe", kLinkProgramRelative},
      {u"sketchdoc://more/b.rdb", u"file:///home/ann/lessons/more/b.rdb", kLinkKindCollection},
      {u"help://Manualis/index.html", u"file:///opt/velora/help/Manualis/index.html", kLinkHelp},
      {u"rdl://example.org/x", u"http://example.org/x", kLinkKindDocument},
      {u"rdb://example.org/list.rdb", u"http://example.org/list.rdb", kLinkKindCollection},
      {u"https://example.org/a.VEL", u"https://example.org/a.VEL", kLinkKindDocument},
      {u"http://example.org/", u"http://example.org/", kLinkHttp},
      {u"file:///tmp/a.vel", u"file:///tmp/a.vel", kLinkKindDocument},
      {u"page.html", u"page.html", kLinkNoScheme},
      {u"", u"", kLinkNoScheme},
  };
  // The rdl and rdb links become http addresses, and an rdl link is a document even without an
  // extension. A link with no scheme comes back unchanged, the empty one as an empty text and not
  // as null.
  for (const PathCase& c : cases) {
    int32_t kind = -1;
    Status code = -1;
    EXPECT_EQ(Classify(folders, c.link, &kind, &code), c.path);
    EXPECT_EQ(code, kStatusOk);
    EXPECT_EQ(kind, c.kind);
  }
}

TEST_F(LinkPathTest, AFolderWithADriveGetsTheThirdSlash) {
  // "/opt/velora/" brings the third slash itself, but "C:/Velora/" does not. Without the added
  // slash, "C:" would stand where a file address has its host.
  const LinkFolders drive{u"D:/docs/", u"C:/Velora/", nullptr};
  int32_t kind = 0;
  Status code = 0;
  EXPECT_EQ(Classify(drive, u"sketchapp://a.vel", &kind, &code), u"file:///C:/Velora/a.vel");
  EXPECT_EQ(Classify(drive, u"sketchdoc://b.vel", &kind, &code), u"file:///D:/docs/b.vel");
}

TEST_F(LinkPathTest, AnUnsavedDocumentHasNoFolderForItsOwnLinks) {
  folders.document = nullptr;
  int32_t kind = -1;
  Status code = 0;
  EXPECT_EQ(Classify(folders, u"sketchdoc://b.vel", &kind, &code), u"(null)");
  EXPECT_EQ(code, kStatusLinkNeedsSavedDocument);
  // The kind is settled from the link alone, so it is set even though no path can be built.
  EXPECT_EQ(kind, kLinkKindDocument);
  // Links that do not need the document's folder are not affected.
  EXPECT_EQ(Classify(folders, u"sketchapp://b.vel", &kind, &code), u"file:///opt/velora/b.vel");
  EXPECT_EQ(code, kStatusOk);
}

TEST_F(LinkPathTest, HelpLinksNeedTheHelpFolder) {
  folders.help = nullptr;
  int32_t kind = -1;
  Status code = 0;
  EXPECT_EQ(Classify(folders, u"help://Manualis/index.html", &kind, &code), u"(null)");
  EXPECT_EQ(code, kStatusHelpNotFound);
  // The missing folder matters only to help links; the next call succeeds and sets the status back
  // to OK.
  EXPECT_EQ(Classify(folders, u"http://h/index.html", &kind, &code), u"http://h/index.html");
  EXPECT_EQ(code, kStatusOk);
}

TEST_F(LinkPathTest, ShortMemoryGivesCode100) {
  // Takes effect merely by existing; no call receives it as an argument.
  fakes::FailingAllocator failing(0);
  int32_t kind = -1;
  Status code = 0;
  EXPECT_EQ(Classify(folders, u"rdl://h/x", &kind, &code), u"(null)");
  EXPECT_EQ(code, kStatusOutOfMemory);
}

TEST(LinkParts, PrefixBaseAndTailJoinWithNullsEmpty) {
  char16_t* text = ConcatLinkParts("file:///", u"C:/中文/", u"a.vel");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text), u"file:///C:/中文/a.vel");
  FreeMemory(text);
  // Three null parts give an allocated empty text, which still has to be freed.
  text = ConcatLinkParts(nullptr, nullptr, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text), u"");
  FreeMemory(text);
}

}  // namespace
}  // namespace vel::testing
