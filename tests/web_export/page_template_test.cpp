/*
 * Checks the HTML around an exported sketch: its title, the head that opens the applet, and the
 * tail that closes it. WebPageTitle yields escaped UTF-8 of at most 320 bytes in the cases here.
 * AppendPageHead ends inside the quoted value of the Construction parameter, and AppendPageTail
 * begins by closing that quote, so the two are only well formed together and in that order. The
 * script block is cut out for the exact comparison and examined separately by its fragments.
 */
#include "web_export/page_template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/strings/utf8.h"

namespace vel {
namespace {

// A sketch title wins over the file name. Otherwise only the last extension goes, so
// "lesson.v2.htm" keeps "lesson.v2", and a name without a dot stays whole. A file name that begins
// with a dot is expected to give an empty title.
TEST(WebPageTitle, SketchTitleElseFileNameWithoutExtension) {
  const struct {
    std::u16string sketchTitle;
    std::u16string fileName;
    std::string title;
  } cases[] = {
      {u"", u"lesson.htm", "lesson"},
      {u"", u"lesson.v2.htm", "lesson.v2"},
      {u"", u"lesson", "lesson"},
      {u"勾股定理", u"lesson.htm", "\xE5\x8B\xBE\xE8\x82\xA1\xE5\xAE\x9A\xE7\x90\x86"},
      {u"", u".hidden.htm", ""},
      {u"", u"", ""},
      // Characters that would end the tag or start an entity are escaped:
      // the page shows the name as it was typed, and no markup from it.
      {u"<b>\"A&B\"</b>", u"x.htm", "&lt;b&gt;&quot;A&amp;B&quot;&lt;/b&gt;"},
      {u"", u"a<script>.htm", "a&lt;script&gt;"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WebPageTitle(c.sketchTitle, c.fileName), c.title);
  }
}

// Steps from lead byte to lead byte and checks that the continuation bytes each lead calls for are
// there. It is meant for finding a character cut in two, not for full validation: overlong forms,
// for example, pass.
bool IsWholeUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length: 0xE4 starts three bytes, 0xC3 two and 0xF0 four.
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // A character cut off at the end fails here, before the loop below could read past the text.
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      // Continuation bytes have 10 as their top two bits.
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

TEST(WebPageTitle, LongTitleIsCutBetweenCharacters) {
  // 107 three-byte characters are 321 bytes: the cut at 320 would split the
  // last one, so it goes whole.
  const std::u16string title(107, u'中');
  const std::string cut = WebPageTitle(title, u"x.htm");
  // 106 whole characters of three bytes make 318.
  EXPECT_EQ(cut.size(), 318u);
  EXPECT_TRUE(IsWholeUtf8(cut));

  // Two-byte and four-byte characters as well.
  std::u16string mixed(159, u'é');  // 318 bytes
  mixed += u"\U0001F600";           // 4 more: 322
  const std::string mixedCut = WebPageTitle(mixed, u"x.htm");
  // The text reaches 322 bytes with the last character, which is dropped whole although two of its
  // bytes would still fit. In UTF-16 it is a surrogate pair, so the limit has to be applied to
  // characters and their UTF-8 bytes, not to UTF-16 units.
  EXPECT_EQ(mixedCut.size(), 318u);
  EXPECT_TRUE(IsWholeUtf8(mixedCut));

  // The limit is inclusive: 320 bytes stay as they are, and one more byte is cut back to 320.
  const std::u16string exact(320, u'a');
  EXPECT_EQ(WebPageTitle(exact, u"x.htm").size(), 320u);
  EXPECT_EQ(WebPageTitle(exact + u"b", u"x.htm").size(), 320u);
}

constexpr char kScriptStart[] = "<SCRIPT LANGUAGE=\"JavaScript\">";
// The line break belongs to the marker, so cutting the block out removes it too.
constexpr char kScriptEnd[] = "</SCRIPT>\r\n";

// The head with the script block left out (it is checked on its own).
std::string HeadWithoutScript(const WebPageSettings& settings) {
  std::string head;
  AppendPageHead(settings, &head);
  const size_t start = head.find(kScriptStart);
  const size_t end = head.find(kScriptEnd);
  // These are EXPECT and not ASSERT because a fatal assertion can only be used in a function
  // returning void; the early return below keeps substr from being called with npos.
  EXPECT_NE(start, std::string::npos);
  EXPECT_NE(end, std::string::npos);
  if (start == std::string::npos || end == std::string::npos) return head;
  // sizeof counts the terminating null, hence the minus one.
  return head.substr(0, start) + "<SCRIPT/>" + head.substr(end + sizeof kScriptEnd - 1);
}

TEST(WebPageHead, AppletAndItsParameters) {
  WebPageSettings settings;
  settings.title = "lesson";
  settings.width = 640;
  settings.height = 480;
  settings.angleUnit = 1;
  // More digits than the page carries: six significant ones are written, 37.7953.
  settings.pixelsPerLengthUnit = 37.7952755905512;
  settings.background = 0x00FFEEDD;  // red DD, green EE, blue FF
  const std::string head = HeadWithoutScript(settings);
  // The credit runs from "<P>" through the first "</P>" and its line break, six characters in all.
  // It is taken from the head itself, so the comparison below proves only its position; its
  // wording is checked afterwards.
  const std::string credit =
      head.substr(head.find("<P>"), head.find("</P>\r\n") + 6 - head.find("<P>"));
  EXPECT_EQ(head,
            "<!--This file created by Velora 5.06-->\r\n"
            "<HTML><HEAD><meta http-equiv=\"Content-Type\" content=\"text/html; "
            "charset=UTF-8\"/>\r\n"
            "<TITLE>lesson</TITLE></HEAD><BODY>\r\n" +
                credit +
                "<H4 ALIGN=CENTER><SCRIPT/>"
                "<APPLET CODE=\"Vel.class\"  ARCHIVE=\"jvr5.jar\" CODEBASE=\".\" WIDTH=640 "
                "HEIGHT=480 ALIGN=CENTER>"
                "<PARAM NAME=MinGrammarVersion VALUE=2>\r\n"
                "<PARAM NAME=MeasureInDegrees VALUE=1><PARAM NAME=DirectedAngles VALUE=0>\r\n"
                "<PARAM NAME=PixelsPerLengthUnit VALUE=37.7953>\r\n"
                "<PARAM NAME=BackRed VALUE=221>\r\n"
                "<PARAM NAME=BackGreen VALUE=238>\r\n"
                "<PARAM NAME=BackBlue VALUE=255>\r\n"
                "<PARAM NAME=Construction VALUE=\"\r\n");
  // The credit names the viewer and the program between two rules.
  EXPECT_EQ(credit.rfind("<P><HR SIZE=\"4\">", 0), 0u);
  EXPECT_NE(credit.find("<HR SIZE=\"4\"></P>\r\n"), std::string::npos);
  EXPECT_NE(credit.find("JavaVelora"), std::string::npos);
}

TEST(WebPageHead, TheCreditAndTheJavaSentenceLinkToTheSitesTheUserSet) {
  struct Case {
    const char* name;
    // Given in the order viewer, program, Java page. A default-constructed value still links the
    // Java page, whereas an explicitly empty third address leaves the plain words without a link.
    WebPageLinks links;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {"no sites set: names without links, Java's own page",
       WebPageLinks{},
       {"本页的绘图由JavaVelora显示，它是Velora的网页查看器。<HR",
        "请从<A HREF=\"https://www.java.com/download/\">Java下载页面</A>安装Java"},
       {"HREF=\"\"", "example"}},
      {"sites set",
       WebPageLinks{"https://viewer.test/", "https://program.test/", ""},
       {"<A HREF=\"https://viewer.test/\">JavaVelora</A>",
        "<A HREF=\"https://program.test/\">Velora</A>", "请从Java下载页面安装Java"},
       {"java.com"}},
      {"an address cannot end the attribute",
       WebPageLinks{"https://v.test/?a=1&b=\"><script>", "", ""},
       {"<A HREF=\"https://v.test/?a=1&amp;b=&quot;&gt;&lt;script&gt;\">JavaVelora</A>"},
       {"<script>"}},
  };
  for (const Case& c : cases) {
    WebPageSettings settings;
    settings.links = c.links;
    // The credit stands in the head and the Java sentence in the tail, so both are joined before
    // searching.
    std::string page = HeadWithoutScript(settings);
    AppendPageTail(settings, &page);
    for (const std::string& text : c.present) {
      EXPECT_NE(page.find(text), std::string::npos) << c.name << ": " << text << "\n" << page;
    }
    for (const std::string& text : c.absent) {
      EXPECT_EQ(page.find(text), std::string::npos) << c.name << ": " << text;
    }
  }
}

// Unit 0 writes no angle parameter, 1 writes degrees with undirected angles, and 2 writes degrees
// alone.
TEST(WebPageHead, AngleUnitParameters) {
  const struct {
    int32_t unit;
    const char* expected;  // between the grammar version and the pixels
  } cases[] = {
      {0, ""},
      {1, "<PARAM NAME=MeasureInDegrees VALUE=1><PARAM NAME=DirectedAngles VALUE=0>\r\n"},
      {2, "<PARAM NAME=MeasureInDegrees VALUE=1>\r\n"},
  };
  for (const auto& c : cases) {
    WebPageSettings settings;
    settings.angleUnit = c.unit;
    std::string head;
    AppendPageHead(settings, &head);
    const std::string from = "<PARAM NAME=MinGrammarVersion VALUE=2>\r\n";
    const size_t start = head.find(from) + from.size();
    // The search relies on the default settings giving one pixel per length unit; another default
    // would have to be reflected here.
    const size_t end = head.find("<PARAM NAME=PixelsPerLengthUnit VALUE=1>");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(head.substr(start, end - start), c.expected) << c.unit;
  }
}

TEST(WebPageHead, ArchiveCheckScript) {
  std::string head;
  AppendPageHead(WebPageSettings{}, &head);
  const size_t start = head.find(kScriptStart);
  ASSERT_NE(start, std::string::npos);
  // The length is the distance from the start marker to the end marker, so the closing tag is left
  // out.
  const std::string script = head.substr(start, head.find(kScriptEnd) - start);
  // Only the presence of these fragments is checked, not their order or the script's behaviour.
  for (const char* part :
       {"IsFileMissing( \"./jvr5.jar\")", "MSXML2.XMLHTTP.6.0", "MSXML2.XMLHTTP.3.0",
        "XMLHttpRequest", "\"HEAD\"", "status == 200 || request.status == 0", "new Date()",
        "file:", "Opera", "Chrome", "JavaFigure"}) {
    EXPECT_NE(script.find(part), std::string::npos) << part;
  }
  // The warning is the program's own text, in the UTF-8 the page declares.
  std::string warning;
  AppendUtf8(u"缺少applet文件（jvr5.jar）", &warning);
  EXPECT_NE(script.find(warning), std::string::npos);
  EXPECT_TRUE(IsWholeUtf8(head));
}

TEST(WebPageTail, ClosesTheParameterAndRepeatsTheTitle) {
  WebPageSettings settings;
  settings.title = "lesson";
  std::string tail;
  AppendPageTail(settings, &tail);
  // rfind from position 0 can match only at the start, so this asks whether the tail begins by
  // closing the attribute and the tag.
  ASSERT_EQ(tail.rfind("\">\r\n", 0), 0u);
  const size_t applet = tail.find("</APPLET>\r\n");
  ASSERT_NE(applet, std::string::npos);
  // Four is the length of that opening: quote, angle bracket, carriage return and line feed. What
  // follows up to the end of the applet is the sentence shown when Java is not there.
  const std::string sentence = tail.substr(4, applet - 4);
  std::string install;
  AppendUtf8(u"安装Java（1.4或更高版本）", &install);
  EXPECT_NE(sentence.find(install), std::string::npos);
  EXPECT_NE(sentence.find("1.4"), std::string::npos);
  EXPECT_NE(sentence.find("<A HREF="), std::string::npos);
  // From the applet's end onwards the tail is compared exactly, so any markup added after it must
  // be added here as well.
  EXPECT_EQ(tail.substr(applet),
            "</APPLET>\r\n<P ALIGN=CENTER>lesson</P></H4>\r\n</BODY>\r\n</HTML>\r\n");
}

}  // namespace
}  // namespace vel
