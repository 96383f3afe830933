/*
 * Checks that caret templates are filled from parameter records or from a callback, and that text
 * is appended, without writing past the given capacity. In the first group Fill hands records to
 * FormatTemplate, which gets genus and object texts from the installed FieldText and list strings
 * from the catalogue fake. The second group drives ExpandCaretTemplate through CaretField, whose
 * texts and recorded calls live in CaretFields. Both helpers prefill their buffer with '#', so a
 * stray write beyond the capacity shows up. The list separator is shared between tests, so the
 * first fixture puts it back after each one.
 */
#include "values/string_template.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "engine/base/string_list.h"
#include "engine/services/modules.h"
#include "engine/services/template_field_services.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "fakes/string_catalog_fake.h"

namespace vel {
namespace {

// Answers template fields with texts that spell out the arguments.
class FieldText : public TemplateFieldServices {
 public:
  // The three numbers come back joined by slashes, so an expected text such as "genus4/1/0" shows
  // which genus, form and variant reached the service.
  int32_t GetGenusName(int32_t genus, int32_t form, int32_t variant, char16_t* out,
                       int32_t capacity) override {
    return Write("genus" + std::to_string(genus) + "/" + std::to_string(form) + "/" +
                     std::to_string(variant),
                 out, capacity);
  }
  int32_t FormatGenusAndLabel(Sketch* sketch, GObj* obj, int32_t flags, int32_t subIndex,
                              char16_t* out, int32_t capacity) override {
    asked.push_back(sketch);
    return Write("obj" + std::to_string(obj->self) + "/" + std::to_string(flags) + "/" +
                     std::to_string(subIndex),
                 out, capacity);
  }
  int32_t GetLabelText(Sketch* sketch, GObj* obj, int32_t level, char16_t* out,
                       int32_t capacity) override {
    asked.push_back(sketch);
    // Appended: g++ 12 at -O3 warns falsely (-Wrestrict) on "text" + string.
    return Write(std::string("L").append(std::to_string(obj->self)) + "@" + std::to_string(level),
                 out, capacity);
  }
  // A service that claims more than it wrote must not make the caller read
  // past what it wrote.
  bool overstate = false;
  // The sketch each object field was asked in.
  std::vector<Sketch*> asked;

 private:
  // Copies at most capacity - 1 units and always ends with a terminator, so capacity must be at
  // least 1. It returns the count without the terminator. With overstate set, the text is still
  // written and ended correctly, but the result is capacity + 100.
  int32_t Write(const std::string& text, char16_t* out, int32_t capacity) {
    int32_t n = 0;
    for (; n < static_cast<int32_t>(text.size()) && n < capacity - 1; ++n) out[n] = text[n];
    out[n] = 0;
    return overstate ? capacity + 100 : n;
  }
};

class StringTemplateTest : public ::testing::Test {
 protected:
  // Each test runs on a new fixture object, so the service has to be installed again to point at
  // this test's text. The 7 set here is what appears in "obj7" and "L7".
  void SetUp() override {
    ProgramModules().Service<TemplateFieldServices>().Install(&text);
    object.self = 7;
  }
  // The separator outlives the fixture. Without this reset, a test that loads "/" would change how
  // "^A|b" is read in the tests after it.
  void TearDown() override { SetTemplateListSeparator(u'|'); }

  // Capacity must lie between 1 and 300, the size of the buffer. The result must be the index of
  // the terminator, and each cell from capacity on must still hold '#'.
  std::u16string Fill(const char16_t* templ, std::vector<TemplateParam> params,
                      int32_t capacity = 128) {
    std::array<char16_t, 300> buf{};
    buf.fill(u'#');
    const int32_t n = FormatTemplate(buf.data(), params.data(), templ,
                                     static_cast<int32_t>(params.size()), capacity);
    EXPECT_EQ(buf[static_cast<size_t>(n)], 0);
    for (size_t i = static_cast<size_t>(capacity); i < buf.size(); ++i) EXPECT_EQ(buf[i], u'#');
    return std::u16string(buf.data(), static_cast<size_t>(n));
  }

  FieldText text;
  fakes::StringCatalogFake catalog;
  GObj object;
};

TEST_F(StringTemplateTest, EveryFieldType) {
  catalog.Set(StringList::ShortText, 5, u"点");
  // 0xE9 is negative where char is signed. The expected u00e9 shows that the byte is widened as
  // unsigned, not sign-extended.
  const char narrow[] = {'a', static_cast<char>(0xE9), 'b', 0};
  struct Case {
    TemplateParam param;
    std::u16string text;
  };
  // The smallest integer is spelled as a subtraction because 2147483648 does not fit an int
  // literal. 0x10005 has 5 in its low 16 bits and so finds entry 5. A null object must give empty
  // text without reaching FieldText, which reads obj->self. An unknown field type such as 99 is
  // also empty, unlike a missing record, which gives "<?>".
  const Case cases[] = {
      {IntegerParam(42), u"42"},
      {IntegerParam(-2147483647 - 1), u"-2147483648"},
      {ListStringParam(StringList::ShortText, 5), u"点"},
      {ListStringParam(StringList::ShortText, 0x10005), u"点"},  // the entry is 16-bit
      {ListStringParam(StringList::ShortText, 6), u""},
      {GenusNameParam(4, 1), u"genus4/1/0"},
      {GenusAndLabelParam(nullptr, &object, 3), u"obj7/3/0"},
      {LabelParam(nullptr, &object, 2), u"L7@2"},
      {NarrowTextParam(narrow), u"a\u00e9b"},  // widened byte by byte
      {WideTextParam(u"三角形"), u"三角形"},
      {GenusAndLabelParam(nullptr, nullptr, 0), u""},
      {LabelParam(nullptr, nullptr, 0), u""},
      {NarrowTextParam(nullptr), u""},
      {WideTextParam(nullptr), u""},
      {TemplateParam{99, 1, 2, nullptr, nullptr, nullptr, nullptr}, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Fill(u"[^A]", {c.param}), u"[" + c.text + u"]");
  }
}

// An object's fields are asked in the sketch its parameter names, whichever
// sketch is current.
TEST_F(StringTemplateTest, ObjectFieldsAreAskedInTheSketchOfTheirParameter) {
  Sketch first(ProgramModules());
  Sketch second(ProgramModules());
  EXPECT_EQ(
      Fill(u"^A ^B", {LabelParam(&first, &object, 2), GenusAndLabelParam(&second, &object, 1)}),
      u"L7@2 obj7/1/0");
  // The order counts too: fields are asked from left to right as the template names them.
  EXPECT_EQ(text.asked, (std::vector<Sketch*>{&first, &second}));
}

TEST_F(StringTemplateTest, SubIndexReachesGenusAndObjectFields) {
  // The letter after the separator counts from a = 0, so b gives 1, c gives 2 and z gives 25. A
  // field without a sub-index is asked with 0, the same as for "|a".
  EXPECT_EQ(Fill(u"^A|b ^B|c ^C|z", {GenusNameParam(4, 0), GenusAndLabelParam(nullptr, &object, 1),
                                     GenusNameParam(5, 2)}),
            u"genus4/0/1 obj7/1/2 genus5/2/25");
  // Other fields ignore it, but the sub-index is still taken from the template.
  EXPECT_EQ(Fill(u"^A|b!", {IntegerParam(3)}), u"3!");
}

TEST_F(StringTemplateTest, PlaceholderForms) {
  const std::vector<TemplateParam> two = {IntegerParam(1), IntegerParam(2)};
  struct Case {
    const char16_t* templ;
    const char16_t* text;
  };
  // There are two records, so A and B are valid and C is the first letter beyond them. In "^^A"
  // the first caret is not followed by a capital and is copied as it stands, then "^A" is
  // expanded.
  const Case cases[] = {
      {u"^C", u"<?>"},  // beyond the records
      {u"^Z", u"<?>"},   {u"^B^A", u"21"},
      {u"^a", u"^a"},  // small letters are no fields
      {u"^", u"^"},      {u"x^", u"x^"},
      {u"^^A", u"^1"},   {u"^A|", u"1|"},  // a separator without a letter stays
      {u"^A|B", u"1|B"}, {u"^A|1", u"1|1"},
      {u"|b^A", u"|b1"}, {u"没有字段", u"没有字段"},
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(Fill(c.templ, two), c.text);
}

TEST_F(StringTemplateTest, ListSeparatorCanChange) {
  catalog.Set(StringList::ShortText, 49, u"/");
  // Setting the catalogue entry changes nothing until this call reads it. From then on "/"
  // introduces a sub-index and "|" is plain text, hence the "|b" left at the end of the result.
  LoadTemplateListSeparator();
  EXPECT_EQ(TemplateListSeparator(), u'/');
  EXPECT_EQ(Fill(u"^A/b ^A|b", {GenusNameParam(1, 0)}), u"genus1/0/1 genus1/0/0|b");
  // An empty catalogue entry keeps the separator.
  catalog.Set(StringList::ShortText, 49, u"");
  LoadTemplateListSeparator();
  EXPECT_EQ(TemplateListSeparator(), u'/');
}

TEST_F(StringTemplateTest, FieldsAreCutTo255Characters) {
  const std::u16string longText(300, u'w');
  // A capacity of 300 has room for 299 characters, so the cut to 255 comes from the limit on a
  // single field and not from the buffer.
  const std::u16string filled = Fill(u"^A", {WideTextParam(longText.c_str())}, 300);
  EXPECT_EQ(filled, std::u16string(255, u'w'));
  std::array<char16_t, 300> field{};
  EXPECT_EQ(FormatTemplateField(WideTextParam(longText.c_str()), 0, field.data(), field.size()),
            255);
}

TEST_F(StringTemplateTest, AFieldIsWrittenOnlyWithTheRestOfTheTemplate) {
  const std::vector<TemplateParam> xyz = {WideTextParam(u"XYZ")};
  // "ab" + "XYZ" + "cd" needs 7 characters.
  EXPECT_EQ(Fill(u"ab^Acd", xyz, 8), u"abXYZcd");
  // Capacity 7 holds 6 characters. The four literal ones are reserved first, which leaves 2 for a
  // field of 3, so the field is dropped whole and "cd" still follows. With capacity 3 the literal
  // text itself is cut after "ab".
  EXPECT_EQ(Fill(u"ab^Acd", xyz, 7), u"abcd");
  EXPECT_EQ(Fill(u"ab^Acd", xyz, 3), u"ab");
  // Literal text is cut at capacity - 1.
  EXPECT_EQ(Fill(u"abcdef", {}, 4), u"abc");
  EXPECT_EQ(Fill(u"abcdef", {}, 1), u"");
}

TEST_F(StringTemplateTest, BadArgumentsWriteNothingOutside) {
  char16_t cell = u'#';
  const TemplateParam one = IntegerParam(1);
  // Capacity 0 leaves no room even for the terminator, so the cell must keep its '#'.
  EXPECT_EQ(FormatTemplate(&cell, &one, u"^A", 1, 0), 0);
  EXPECT_EQ(cell, u'#');
  EXPECT_EQ(FormatTemplate(nullptr, &one, u"^A", 1, 10), 0);
  EXPECT_EQ(Fill(nullptr, {one}), u"");
  std::array<char16_t, 8> buf{};
  // Null records with a count of 3, and a negative count with a valid record, are both taken as
  // having no records: the field becomes "<?>", 3 characters long.
  EXPECT_EQ(FormatTemplate(buf.data(), nullptr, u"^A", 3, buf.size()), 3);
  EXPECT_EQ(std::u16string(buf.data()), u"<?>");
  EXPECT_EQ(FormatTemplate(buf.data(), &one, u"^A", -5, buf.size()), 3);
}

TEST_F(StringTemplateTest, OverstatedServiceLengthsAreSettled) {
  text.overstate = true;
  // The service claims 100 more than the capacity it was given. The ">" must still follow the
  // written text directly, so the length used is that of the text in the buffer.
  EXPECT_EQ(Fill(u"<^A>", {GenusNameParam(4, 1)}), u"<genus4/1/0>");
  catalog.Set(StringList::ShortText, 5, u"点");
  EXPECT_EQ(Fill(u"<^A>", {ListStringParam(StringList::ShortText, 5)}), u"<点>");
}

// ----- caret templates with a field callback -----

struct CaretFields {
  std::map<int32_t, std::u16string> texts;
  std::vector<std::pair<int32_t, int32_t>> asked;  // field, sub-index
  int32_t lie = 0;                                 // added to every reported length
};

// Reports the full length of the text whatever the capacity, so the caller can tell that it was
// cut. A null out only counts; otherwise capacity must be at least 1 for the terminator. A field
// missing from texts is added as empty and has length 0.
int32_t CaretField(int32_t field, int32_t subIndex, void* context, int32_t capacity,
                   char16_t* out) {
  auto* fields = static_cast<CaretFields*>(context);
  fields->asked.emplace_back(field, subIndex);
  const std::u16string& text = fields->texts[field];
  const int32_t n = static_cast<int32_t>(text.size());
  if (out != nullptr) {
    const int32_t w = std::min(n, capacity - 1);
    std::copy_n(text.data(), w, out);
    out[w] = 0;
  }
  return n + fields->lie;
}

class StringTemplateCaretTest : public ::testing::Test {
 protected:
  // The length -1 lets the template run to its terminator. The limit includes the terminator and
  // must lie between 1 and 64.
  std::u16string Expand(const char16_t* templ, bool cut, int32_t limit) {
    std::array<char16_t, 64> buf{};
    buf.fill(u'#');
    const int32_t n = ExpandCaretTemplate(CaretField, &fields, templ, -1, cut, limit, buf.data());
    EXPECT_EQ(buf[static_cast<size_t>(n)], 0);
    for (size_t i = static_cast<size_t>(limit); i < buf.size(); ++i) EXPECT_EQ(buf[i], u'#');
    return std::u16string(buf.data(), static_cast<size_t>(n));
  }

  CaretFields fields{{{0, u"abcdefgh"}, {1, u"XY"}}, {}, 0};
  fakes::StringCatalogFake catalog;
};

TEST_F(StringTemplateCaretTest, CountsWithoutBufferOrLimit) {
  EXPECT_EQ(ExpandCaretTemplate(CaretField, &fields, u"Name: ^A, ^B|c", -1, false, 0, nullptr),
            6 + 8 + 2 + 2);
  EXPECT_EQ(fields.asked, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {1, 2}}));
  std::array<char16_t, 4> buf{};
  buf.fill(u'#');
  // With limit 0 the call only counts, 8 + 8 = 16, and leaves a real buffer untouched, even
  // without a terminator.
  EXPECT_EQ(ExpandCaretTemplate(CaretField, &fields, u"^A^A", -1, true, 0, buf.data()), 16);
  EXPECT_EQ(buf[0], u'#');
  // The given length bounds the template.
  EXPECT_EQ(ExpandCaretTemplate(CaretField, &fields, u"ab^A", 3, false, 0, nullptr), 3);
}

TEST_F(StringTemplateCaretTest, WritesWhatFits) {
  EXPECT_EQ(Expand(u"Name: ^A, ^B", false, 64), u"Name: abcdefgh, XY");
  // Field 25 has no text in the map, so it expands to nothing. There is no "<?>" here as there is
  // in FormatTemplate.
  EXPECT_EQ(Expand(u"^Z", false, 64), u"");
}

TEST_F(StringTemplateCaretTest, CutsAtTheLimit) {
  struct Case {
    const char16_t* templ;
    bool cut;
    int32_t limit;
    const char16_t* text;
  };
  // The limit counts the terminator, so 10 allows 9 characters: "Name: ", "ab" and the ellipsis.
  // With cut set, the piece that does not fit is split; without it that piece, field or literal
  // run, is dropped whole.
  const Case cases[] = {
      // 6 literal characters, then a field of 8 with room for 3.
      {u"Name: ^A!", true, 10, u"Name: ab…"},
      {u"Name: ^A!", false, 10, u"Name: …"},
      {u"Name: ^A!", false, 7, u"Name: "},  // no room for the ellipsis either
      {u"Name: ^A!", true, 7, u"Name:…"},
      {u"Name: ^A!", true, 15, u"Name: abcdefg…"},  // only the "!" was too much
      {u"abcdefghij", false, 5, u"…"},
      {u"abcdefghij", true, 5, u"abc…"},
      {u"abcdefghij", true, 1, u""},
      {u"^B^A", false, 4, u"XY…"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Expand(c.templ, c.cut, c.limit), c.text) << c.limit;
  }
}

TEST_F(StringTemplateCaretTest, EllipsisComesFromTheCatalogue) {
  catalog.Set(StringList::ShortText, 31, u"...");
  // Limit 10 leaves 9 characters, and "Name: " plus the three dots uses them all. No field
  // character fits, so cutting makes no difference. Limit 9 is one short for the dots.
  EXPECT_EQ(Expand(u"Name: ^A", true, 10), u"Name: ...");
  EXPECT_EQ(Expand(u"Name: ^A", false, 10), u"Name: ...");
  EXPECT_EQ(Expand(u"Name: ^A", false, 9), u"Name: ");
}

TEST_F(StringTemplateCaretTest, CallbackLengthsAreNotTrusted) {
  fields.lie = 5;  // claims five characters it never writes
  EXPECT_EQ(Expand(u"<^B>", false, 64), u"<XY>");
  // The reported length is now 2 - 100, below zero, and the field counts as empty.
  fields.lie = -100;
  EXPECT_EQ(Expand(u"<^B>", false, 64), u"<>");
  EXPECT_EQ(ExpandCaretTemplate(nullptr, nullptr, u"a^Ab", -1, false, 0, nullptr), 2);
  EXPECT_EQ(ExpandCaretTemplate(CaretField, &fields, nullptr, 5, false, 10, nullptr), 0);
}

// ----- appending -----

TEST(StringTemplateAppend, AppendsWithinTheCapacity) {
  std::array<char16_t, 8> buf{};
  buf.fill(u'#');
  buf[0] = 0;
  // Capacity 6 holds 5 characters and the terminator. The first call adds 3, the second only 2 of
  // its 5, and the third finds the buffer full. The result is the number added, not the total
  // length.
  EXPECT_EQ(AppendWideText(buf.data(), 6, u"abc", 0), 3);
  EXPECT_EQ(AppendWideText(buf.data(), 6, u"defgh", 0), 2);
  EXPECT_EQ(std::u16string(buf.data()), u"abcde");
  EXPECT_EQ(buf[6], u'#');
  EXPECT_EQ(AppendWideText(buf.data(), 6, u"x", 0), 0);

  buf[0] = 0;
  // The last argument caps how many characters are taken, and 0 means no cap.
  EXPECT_EQ(AppendWideText(buf.data(), 6, u"abcdef", 2), 2);
  EXPECT_EQ(AppendWideText(buf.data(), 6, u"z", 9), 1);  // stops at the text's end
  EXPECT_EQ(std::u16string(buf.data()), u"abz");
}

// The first three cells hold no terminator, so with capacity 3 there is no end to append at. The
// call adds nothing and does not overwrite the text.
TEST(StringTemplateAppend, NoTerminatorWithinCapacity) {
  std::array<char16_t, 4> buf = {u'a', u'b', u'c', 0};
  EXPECT_EQ(AppendWideText(buf.data(), 3, u"x", 0), 0);
  EXPECT_EQ(buf[3], 0);
  EXPECT_EQ(AppendWideText(buf.data(), 0, u"x", 0), 0);
  EXPECT_EQ(AppendWideText(nullptr, 4, u"x", 0), 0);
  EXPECT_EQ(AppendWideText(buf.data(), 4, nullptr, 0), 0);
}

}  // namespace
}  // namespace vel
