/*
 * Checks the label text that value objects show and the record that stores their display settings.
 * The first fixture measures named points and reads the label back from its node; its tests then
 * change a mode, unit, precision or position and see whether the text is rebuilt, kept or put off.
 * The record fixture passes values through Measurement::TransferClassData to get bytes and reads
 * bytes back into ValueDisplaySettings, which a test releases after a successful read. The version
 * in callerWord selects the current or the legacy layout.
 */
#include <cstring>
#include <vector>

#include "engine/services/modules.h"
#include "value_test_support.h"

namespace vel::testing {
namespace {

class ValueTextTest : public ValueFixture {
 protected:
  std::u16string Label(const GObj* obj) { return LabelText::Text(AsValueObject(obj)->labelNode); }
  // Names are looked up by object address, and Measure already builds a label, so the name has to
  // be in place before the point is measured.
  GObj* Named(double x, double y, const char16_t* name) {
    GObj* p = Pt(x, y);
    text.labels[p] = name;
    return p;
  }
};

TEST_F(ValueTextTest, DistanceLabelByDisplayMode) {
  GObj* a = Named(0, 0, u"A");
  GObj* b = Named(300, 400, u"B");
  GObj* d = Measure(ConstraintRow::MeasureDistance, {a, b});
  EXPECT_EQ(Label(d), u"AB = 500.00 像素");
  ValueObject::SetDisplayMode(*sketch, d, kDisplayValueOnly);
  EXPECT_EQ(Label(d), u"500.00 像素");
  // Precision is written straight to the field; the change of mode on the next line is what brings
  // the new text, 500 in place of 500.00.
  AsValueObject(d)->precision = 0;
  ValueObject::SetDisplayMode(*sketch, d, kDisplayDescription);
  EXPECT_EQ(Label(d), u"AB = 500 像素");

  // Both parents now carry the same name. Different names run together as AB, while equal ones are
  // kept apart by a bar, as A|A.
  text.labels[b] = u"A";
  GObj* twin = Measure(ConstraintRow::MeasureDistance, {Pt(1, 1), b});
  text.labels[ParentAt(*sketch, twin, 0)] = u"A";
  // The first parent was unnamed when twin was measured, so the parts built then are dropped
  // before the evaluation makes the text again.
  ValueObject::ClearLabelParts(twin);
  Eval(twin);
  EXPECT_EQ(Label(twin).substr(0, 3), u"A|A");
}

// A value's text is built in the value's own sketch, beside another with
// another unit: its parents' names and its unit are its own sketch's.
TEST_F(ValueTextTest, TheTextIsBuiltInTheValuesSketchBesideAnother) {
  GObj* d = Measure(ConstraintRow::MeasureDistance, {Named(0, 0, u"A"), Named(300, 400, u"B")});
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  other->defaults = sketch->defaults;
  // Unit 1 shows centimetres, so a label that took its unit from the wrong sketch would no longer
  // end in 像素.
  other->defaults.lengthUnit = 1;
  // Without this the label made before the other sketch existed could be the one compared.
  ValueObject::ClearLabelParts(d);
  ValueObject::RefreshValueText(*sketch, d);
  const std::u16string built = Label(d);
  DestroySketch(other);
  EXPECT_EQ(built, u"AB = 500.00 像素");
}

TEST_F(ValueTextTest, BoundsFollowTheLaidOutLabel) {
  GObj* d = Measure(ConstraintRow::MeasureDistance, {Named(0, 0, u"A"), Named(3, 4, u"B")});
  const ShortRect& r = d->screenRect;
  // Width is 7 for each UTF-16 unit plus 3 on either side: "AB = 5.00 像素" has 12 units, giving 12
  // * 7 + 6 = 90. The height is 12 plus 2 above and below, 16.
  EXPECT_EQ(r.right - r.left, 7 * static_cast<int32_t>(Label(d).size()) + 2 * 3);
  EXPECT_EQ(r.bottom - r.top, 12 + 2 * 2);
}

TEST_F(ValueTextTest, UndefinedShowsTheWordAndHidesTheUnit) {
  sketch->defaults.angleUnit = 1;
  GObj* a = Named(100, 0, u"A");
  GObj* b = Named(0, 0, u"B");
  GObj* c = Named(0, -50, u"C");
  GObj* angle = Measure(ConstraintRow::MeasureAngle, {a, b, c});
  EXPECT_EQ(Label(angle), u" ABC = 90.0 °");
  // Moving A onto the vertex B leaves one arm of the angle without length, so there is no angle to
  // measure. Only valueDefined drops; the object's own defined flag stays 1, and dragging A back
  // restores the old text.
  Drag(a, 0, 0, {angle});
  EXPECT_FALSE(AsValueObject(angle)->valueDefined);
  EXPECT_EQ(Label(angle), u" ABC = 未定义");
  EXPECT_EQ(angle->defined, 1);  // still shown
  Drag(a, 100, 0, {angle});
  EXPECT_EQ(Label(angle), u" ABC = 90.0 °");
}

TEST_F(ValueTextTest, LengthUnitChangeRebuildsOnlyLabelsWithUnits) {
  GObj* length = Measure(ConstraintRow::MeasureLength,
                         {Build(ConstraintRow::Segment, {Pt(0, 0), Pt(0, 254)})});
  GObj* slope =
      Measure(ConstraintRow::MeasureSlope, {Build(ConstraintRow::Segment, {Pt(0, 0), Pt(10, 10)})});
  // The node addresses are kept because a rebuilt label gets a new node, which tells a rebuild
  // from text that merely reads the same.
  TextNode* slopeLabel = AsValueObject(slope)->labelNode;
  TextNode* lengthLabel = AsValueObject(length)->labelNode;
  sketch->defaults.lengthUnit = 1;
  Eval(length);
  Eval(slope);
  EXPECT_NE(AsValueObject(length)->labelNode, lengthLabel);
  // The segment is 254 pixels long; at 100 pixels to the inch that is 2.54 inches, and 2.54 * 2.54
  // = 6.4516 centimetres, shown as 6.45.
  EXPECT_NE(Label(length).find(u"= 6.45 厘米"), std::u16string::npos);
  EXPECT_EQ(AsValueObject(slope)->labelNode, slopeLabel);
  // A slope has no length unit, so its node survives, yet the new unit is still recorded as the
  // one its text was last checked against.
  EXPECT_EQ(AsValueObject(slope)->formatLengthUnit, 1);
}

TEST_F(ValueTextTest, PiFractionOnlyForPureAnglesInRadians) {
  // Unit 0 is radians. The arms point along +x and -y, so the right angle can be shown as π/2.
  sketch->defaults.angleUnit = 0;
  GObj* a = Named(100, 0, u"A");
  GObj* b = Named(0, 0, u"B");
  GObj* angle = Measure(ConstraintRow::MeasureAngle, {a, b, Named(0, -100, u"C")});
  EXPECT_TRUE(AsValueObject(angle)->piFormAllowed);
  EXPECT_TRUE(AsValueObject(angle)->piFormShown);
  EXPECT_NE(Label(angle).find(u"π/2"), std::u16string::npos);

  // An angle plus a length: mixed units, never a pi form.
  GObj* mixed = Calc("$0 + $1", {angle, Measure(ConstraintRow::MeasureDistance, {a, b})});
  ASSERT_NE(mixed, nullptr);
  EXPECT_TRUE(AsCalculation(mixed)->expression.mixed);
  EXPECT_FALSE(AsValueObject(mixed)->piFormAllowed);
  // Dividing by a plain number leaves a pure angle, so the pi form depends on the units of the
  // result and not on whether it was measured or calculated.
  GObj* half = Calc("$0 / 1", {angle});
  EXPECT_TRUE(AsValueObject(half)->piFormAllowed);
}

TEST_F(ValueTextTest, HiddenValuesDeferTheirText) {
  GObj* d = Measure(ConstraintRow::MeasureDistance, {Named(0, 0, u"A"), Named(3, 4, u"B")});
  d->hidden = 1;
  const size_t parsed = text.templates.size();
  // The value is spoiled so that the 5 checked below must come from this evaluation: hiding puts
  // off only the text, marked by refreshPending, while the number stays current for whatever uses
  // it.
  AsValueObject(d)->value = 0;
  Eval(d);
  EXPECT_EQ(text.templates.size(), parsed);
  EXPECT_EQ(AsValueObject(d)->refreshPending, 1);
  EXPECT_DOUBLE_EQ(ValueOf(d), 5.0);
}

TEST_F(ValueTextTest, LiveReferencePartsOfValueLabels) {
  GObj* d = Measure(ConstraintRow::MeasureDistance, {Named(0, 0, u"A"), Named(3, 4, u"B")});
  LabelPartEntry entries[4];
  ASSERT_EQ(LabelLayout(d, entries, 4), 4);
  EXPECT_EQ(entries[3].kind, 11);
  EXPECT_EQ(LabelPartKind(d, 14), 11);
  GObj* parameter = CreateParameterWithValue(*sketch, -2.5);
  ASSERT_NE(parameter, nullptr);
  Eval(parameter);
  EXPECT_EQ(LabelLayout(parameter, entries, 4), 3);
  // What a part number stands for depends on the object: 14 gives kind 12 for this parameter but
  // kind 11 for the distance above.
  EXPECT_EQ(LabelPartKind(parameter, 14), 12);
  EXPECT_EQ(LabelPartKind(parameter, 11), 10);
  int32_t a = 0, b = 0, c = 0;
  LabelPartFlags(d, 2, &a, &b, &c);
  // The three flags are packed as decimal digits, so 10 means a = 0, b = 1 and c = 0.
  EXPECT_EQ(a * 100 + b * 10 + c, 10);
  TextNode* signed_ = BuildLabelPart(*sketch, parameter, 13);
  // The minus sign is set off by spaces from the number, unlike a plain -2.500.
  EXPECT_EQ(LabelText::Text(signed_), u" - 2.500");
  TextNode* value = BuildLabelPart(*sketch, d, 12);
  EXPECT_EQ(LabelText::Text(value), u"5.00 像素");
}

// The display record: caption text record, then {6, mode, precision}.
class ValueTextRecordTest : public ValueTextTest {
 protected:
  // Runs the transfer twice: a size request first, then the real write into a buffer of exactly
  // that size. Version 0 asks for the current form, 1 for the legacy one.
  std::vector<uint8_t> Write(GObj* obj, uint32_t version = 0) {
    TransferContext size(*sketch);
    size.op = kTransferSize;
    size.source.object = obj->self;
    size.destination.kind = kEndpointFile;
    size.destination.callerWord = version;
    EXPECT_EQ(Measurement::TransferClassData(&size), 0);
    // The filler is not zero, so a byte the writer skips cannot pass for a written zero when a
    // test compares the record.
    std::vector<uint8_t> bytes(static_cast<size_t>(size.destination.size), 0xcd);
    TransferContext write(*sketch);
    write.source.object = obj->self;
    write.destination.kind = kEndpointFile;
    write.destination.callerWord = version;
    write.destination.position = bytes.data();
    write.destination.size = static_cast<int32_t>(bytes.size());
    EXPECT_EQ(Measurement::TransferClassData(&write), 0);
    return bytes;
  }
  Status Read(std::vector<uint8_t>& bytes, ValueDisplaySettings* displaySettings,
              uint32_t version = 0) {
    TransferContext read(*sketch);
    read.source.kind = kEndpointFile;
    read.source.callerWord = version;
    read.source.position = bytes.data();
    read.source.size = static_cast<int32_t>(bytes.size());
    read.destination.kind = kEndpointCreation;
    // For a creation endpoint the position points to the settings structure itself, not to a byte
    // buffer.
    read.destination.position = reinterpret_cast<uint8_t*>(displaySettings);
    return Measurement::TransferClassData(&read);
  }
};

TEST_F(ValueTextRecordTest, RoundTripKeepsModePrecisionAndCustomName) {
  GObj* d = Measure(ConstraintRow::MeasureDistance, {Named(0, 0, u"A"), Named(3, 4, u"B")});
  AsValueObject(d)->precision = 4;
  ValueObject::SetDisplayMode(*sketch, d, kDisplayCustomName);
  AsValueObject(d)->customName = T(text.Run(nullptr, u"边长"));
  std::vector<uint8_t> bytes = Write(d);
  ASSERT_EQ(bytes.size() % 4, 0u);
  ValueDisplaySettings displaySettings;
  EXPECT_EQ(Read(bytes, &displaySettings), 0);
  EXPECT_EQ(displaySettings.displayMode, kDisplayCustomName);
  EXPECT_EQ(displaySettings.precision, 4);
  EXPECT_EQ(LabelText::Text(displaySettings.customName), u"边长");
  ASSERT_NE(displaySettings.labelNode, nullptr);
  // The label and the custom name have to be two nodes, even though both come from one stored
  // caption.
  EXPECT_NE(displaySettings.labelNode, displaySettings.customName);
  ValueDisplaySettings::Release(&displaySettings);

  // The computed label itself is never stored.
  ValueObject::SetDisplayMode(*sketch, d, kDisplayDescription);
  bytes = Write(d);
  // Starts at 1 so that the 0 checked below can only come from the record's leading character
  // count.
  uint32_t chars = 1;
  std::memcpy(&chars, bytes.data(), 4);
  EXPECT_EQ(chars, 0u);
}

TEST_F(ValueTextRecordTest, ReadingClampsModeAndPrecisionAndRejectsShortRecords) {
  GObj* d = Measure(ConstraintRow::MeasureDistance, {Named(0, 0, u"A"), Named(3, 4, u"B")});
  std::vector<uint8_t> bytes = Write(d);
  // The empty caption takes just its 4-byte count, so the display record starts at byte 4 as
  // 16-bit words: form, mode at +2, precision at +4. An unknown mode falls back to kDisplayLabel
  // and the precision is capped at 5.
  bytes[4 + 2] = 9;  // display mode
  bytes[4 + 4] = 7;  // precision
  ValueDisplaySettings displaySettings;
  EXPECT_EQ(Read(bytes, &displaySettings), 0);
  EXPECT_EQ(displaySettings.displayMode, kDisplayLabel);
  EXPECT_EQ(displaySettings.precision, 5);
  ValueDisplaySettings::Release(&displaySettings);
  // Six bytes hold the caption count and the form word but neither mode nor precision.
  std::vector<uint8_t> shortRecord(bytes.begin(), bytes.begin() + 6);
  EXPECT_EQ(Read(shortRecord, &displaySettings), kStatusMalformed);
  EXPECT_EQ(displaySettings.labelNode, nullptr);
  bytes[4] = 5;  // not the current form
  EXPECT_EQ(Read(bytes, &displaySettings), kStatusMalformed);
}

TEST_F(ValueTextRecordTest, LegacyRecordsDecideTheModeFromTheCaption) {
  struct Case {
    std::u16string caption;
    uint16_t nameLength;
    uint16_t description;
    int32_t mode;
    std::u16string kept;
  };
  // A description flag wins outright. Otherwise the name length counts the " = " as well: 7 units
  // of "Side = 5" are "Side = ", which leaves "Side", while 3 units of " = 5" leave no name and so
  // only the value. Length 0 also means value only, and a length beyond the caption, 9 against 2,
  // falls back to the description.
  const Case cases[] = {
      {u"AB = 5", 2, 1, kDisplayDescription, u"AB = 5"},
      {u"AB = 5", 0, 0, kDisplayValueOnly, u"AB = 5"},
      {u"Side = 5", 7, 0, kDisplayCustomName, u"Side"},
      {u" = 5", 3, 0, kDisplayValueOnly, u""},
      {u"AB", 9, 0, kDisplayDescription, u"AB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.caption.begin(), c.caption.end()));
    std::vector<uint8_t> file(static_cast<size_t>(LabelText::RecordSize(c.caption.size())) + 8);
    const auto n = static_cast<uint32_t>(c.caption.size());
    std::memcpy(file.data(), &n, 4);
    std::memcpy(file.data() + 4, c.caption.data(), 2 * n);
    uint8_t* legacy = file.data() + LabelText::RecordSize(c.caption.size());
    // Each field is 16 bits wide; only its low byte is set, since the buffer starts zeroed and the
    // values are small.
    legacy[0] = static_cast<uint8_t>(c.nameLength);
    legacy[4] = static_cast<uint8_t>(c.description);
    legacy[6] = 9;  // precision
    std::vector<uint8_t> memory(file.size());
    TransferContext convert(*sketch);
    convert.source.kind = kEndpointFile;
    convert.source.callerWord = 1;
    convert.source.position = file.data();
    convert.source.size = static_cast<int32_t>(file.size());
    convert.destination.kind = kEndpointMemory;
    convert.destination.position = memory.data();
    convert.destination.size = static_cast<int32_t>(memory.size());
    EXPECT_LT(Measurement::TransferClassData(&convert), kStatusFailure);
    ValueDisplaySettings displaySettings;
    // The converted bytes are read as version 0, so this succeeds only if the conversion already
    // put them into the current form.
    std::vector<uint8_t> current(memory);
    ASSERT_LT(Read(current, &displaySettings), kStatusFailure);
    EXPECT_EQ(displaySettings.displayMode, c.mode);
    EXPECT_EQ(displaySettings.precision, 5);
    if (c.mode == kDisplayCustomName) {
      EXPECT_EQ(LabelText::Text(displaySettings.customName), c.kept);
    }
    ValueDisplaySettings::Release(&displaySettings);
  }
}

TEST_F(ValueTextRecordTest, VersionOneFilesGetTheLegacyForm) {
  GObj* d = Measure(ConstraintRow::MeasureDistance, {Named(0, 0, u"A"), Named(3, 4, u"B")});
  ValueObject::SetDisplayMode(*sketch, d, kDisplayValueOnly);
  AsValueObject(d)->precision = 5;
  std::vector<uint8_t> bytes = Write(d, 1);
  ASSERT_EQ(bytes.size(), 4u + 8u);
  // The legacy form cannot keep this value's settings: value-only mode is written as name length 0
  // with the description flag 1, and precision 5 is lowered to 4.
  const uint8_t expected[8] = {0, 0, 0, 0, 1, 0, 4, 0};
  EXPECT_EQ(std::memcmp(bytes.data() + 4, expected, 8), 0);
  ValueDisplaySettings displaySettings;
  EXPECT_EQ(Read(bytes, &displaySettings, 1), 0);
  EXPECT_EQ(displaySettings.displayMode, kDisplayDescription);  // such files read back described
  ValueDisplaySettings::Release(&displaySettings);
}

}  // namespace
}  // namespace vel::testing
