// The owner-drawn dialog controls: the formatted-text button (size, shrink
// to fit, alignment, focus look, links), the object field, the value or
// object field (a digit typed over an object starts a number), the
// formatted-text list and the name list (rename, delete, drag to reorder).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/base/field_exchange.h"
#include "dialogs/controls/formatted_text_button.h"
#include "dialogs/controls/formatted_text_list_box.h"
#include "dialogs/controls/smart_edit.h"
#include "dialogs/controls/value_or_object_field.h"
#include "engine/services/modules.h"
#include "engine/services/text_node_services.h"
#include "fakes/scoped_service.h"
#include "text/install.h"
#include "text/text_layout.h"
#include "text/text_node.h"
#include "text/text_node_types.h"
#include "text/text_references.h"
#include "text/text_template.h"
#include "view_scene.h"

namespace vel::testing {
namespace {

TextNode* Parse(const std::u16string& text) {
  TextNode* node = nullptr;
  EXPECT_LE(ParseTextTemplate(&node, text.c_str()), kTemplateTolerated);
  return node;
}

TextNode* TextOf(const std::u16string& text) {
  return Parse(u"<T'" + text + u"'>");
}

// Columns of a picture that hold dark ink.
std::pair<int, int> InkColumns(const QImage& picture) {
  int first = -1;
  int last = -1;
  for (int x = 0; x < picture.width(); ++x) {
    for (int y = 0; y < picture.height(); ++y) {
      if (picture.pixelColor(x, y).lightness() < 100) {
        if (first < 0) first = x;
        last = x;
        break;
      }
    }
  }
  return {first, last};
}

class FormattedTextControls : public ::testing::Test {
 protected:
  void SetUp() override { InstallTextDrawing(ProgramModules()); }
};

TEST_F(FormattedTextControls, ContentSizeIsTheLaidOutTextPlusEight) {
  FormattedTextButton button(false);
  EXPECT_EQ(button.ContentSize(), QSize(8, 8));
  button.SetFixedFont(1, 13);
  button.SetContent(TextOf(u"ABC"));
  TextDrawState state;
  state.style.font = 1;
  state.style.size = 13;
  state.style.red = state.style.green = state.style.blue = 1;
  TextNode* same = TextOf(u"ABC");
  LayoutText(&state, same);
  EXPECT_EQ(button.ContentSize(),
            QSize(same->width + same->overhang + 8, same->ascent + same->descent + 8));
  FreeTextNode(same);
  // A new content replaces the old one.
  const int shorter = button.ContentSize().width();
  button.SetContent(TextOf(u"ABCDEFGH"));
  EXPECT_GT(button.ContentSize().width(), shorter);
  button.SetContent(nullptr);
  EXPECT_EQ(button.ContentSize(), QSize(8, 8));
}

// Too wide for its box: drawn smaller, at most three steps, never cut off;
// a text that fits stays at its size.
TEST_F(FormattedTextControls, ShrinksAtMostThreeStepsAndNeverTruncates) {
  struct Case {
    const char16_t* text;
    int width;
    int minSteps;
    int maxSteps;
  };
  const Case cases[] = {
      {u"AB", 200, 0, 0},
      {u"ABCDEFGHIJKL", 0, 1, 3},  // width set below: a little too narrow
      {u"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJ", 40, 3, 3},
  };
  for (const Case& c : cases) {
    FormattedTextButton button(false);
    button.SetFixedFont(1, 13);
    button.SetContent(TextOf(c.text));
    const QSize natural = button.ContentSize();
    const int width = c.width > 0 ? c.width : natural.width() - 6;
    button.resize(width, natural.height());
    button.grab();
    EXPECT_GE(button.SizeSteps(), c.minSteps) << width;
    EXPECT_LE(button.SizeSteps(), c.maxSteps) << width;
    // Painting again keeps the step it found.
    const int steps = button.SizeSteps();
    button.grab();
    EXPECT_EQ(button.SizeSteps(), steps);
  }
}

TEST_F(FormattedTextControls, AlignmentPlacesTheContentLeftCentredOrRight) {
  int previous = -1;
  for (int32_t alignment : {0, 1, 2}) {
    FormattedTextButton button(false);
    button.SetFixedFont(1, 13);
    button.SetContent(TextOf(u"II"));
    button.SetAlignment(alignment);
    button.resize(200, 30);
    const auto [first, last] = InkColumns(button.grab().toImage());
    ASSERT_GE(first, 0) << alignment;
    EXPECT_GT(first, previous) << alignment;
    if (alignment == 0) {
      EXPECT_LT(first, 12);
    } else if (alignment == 1) {
      EXPECT_NEAR((first + last) / 2, 100, 8);
    } else {
      EXPECT_GT(last, 200 - 14);
    }
    previous = first;
  }
}

// Framed and focused: the background colour inside the frame and the
// selection colour behind the text; unfocused: white.
TEST_F(FormattedTextControls, FramedFocusShowsTheBackgroundAndTheSelectionMark) {
  QWidget window;
  auto* button = new FormattedTextButton(true, &window);
  button->SetFixedFont(1, 13);
  button->SetBackground(QColor(255, 208, 208));
  button->SetContent(TextOf(u"W"));
  button->setGeometry(0, 0, 120, 30);
  auto* other = new QLineEdit(&window);
  other->setGeometry(0, 40, 50, 20);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  other->setFocus();
  QImage plain = button->grab().toImage();
  EXPECT_EQ(plain.pixelColor(6, 15), QColor(Qt::white));
  button->setFocus();
  ASSERT_TRUE(button->hasFocus());
  QImage focused = button->grab().toImage();
  EXPECT_EQ(focused.pixelColor(6, 15), QColor(255, 208, 208));
  EXPECT_EQ(focused.pixelColor(60, 4), button->palette().color(QPalette::Highlight));
}

TEST_F(FormattedTextControls, ALinkClickCallsTheHandlerWithItsReference) {
  FormattedTextButton button(false);
  button.SetFixedFont(1, 13);
  button.resize(200, 30);
  TextNode* text = TextOf(u"MMMMMMMM");
  TextReferenceLink* links = nullptr;
  ASSERT_NE(CreateReferenceLink(&links, &text, false, 2, 7), nullptr);
  std::vector<ObjRef> clicked;
  button.SetLinkedContent([&](TextReferenceLink* link) { clicked.push_back(link->object); }, text,
                          links);
  EXPECT_TRUE(button.isEnabled());
  button.show();
  QTest::mouseMove(&button, QPoint(100, 15));
  EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
  EXPECT_NE(button.HoverLink(), nullptr);
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(100, 15));
  EXPECT_EQ(clicked, std::vector<ObjRef>{7});
  EXPECT_EQ(button.HoverLink(), nullptr);
  // Beside the text: nothing.
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(clicked.size(), 1u);
  // Without a handler the control is disabled and follows no link.
  TextNode* again = TextOf(u"MMMM");
  TextReferenceLink* more = nullptr;
  CreateReferenceLink(&more, &again, false, 2, 9);
  button.SetLinkedContent(nullptr, again, more);
  EXPECT_FALSE(button.isEnabled());
}

// A row of plain words followed by one linked word, so that a narrow
// button wraps the link onto a later line.
TextNode* WordsThenLink(TextReferenceLink** links, ObjRef object) {
  TextNode* row = CreateTextNode(TextNodeKind::Row, nullptr, 0);
  const std::u16string words = u"WWWW WWWW WWWW WWWW ";
  NewTextRun(row, words.data(), static_cast<int32_t>(words.size()));
  TextNode* linked = NewTextRun(row, u"MMMM", 4);
  EXPECT_NE(CreateReferenceLink(links, &linked, false, 2, object), nullptr);
  return row;
}

// Rows of a picture that hold ink of any colour (links are blue).
std::pair<int, int> InkRows(const QImage& picture) {
  int first = -1;
  int last = -1;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if (picture.pixelColor(x, y).lightness() < 200) {
        if (first < 0) first = y;
        last = y;
        break;
      }
    }
  }
  return {first, last};
}

// Wrapping (the start): a narrow control lays the words out on more lines
// and asks for that height; without wrapping it keeps one line and shrinks.
TEST_F(FormattedTextControls, WrappedContentFollowsTheWidthAndAsksForHeight) {
  FormattedTextButton button(false);
  button.SetFixedFont(1, 13);
  EXPECT_TRUE(button.Wrap());
  button.SetContent(TextOf(u"WWWW WWWW WWWW WWWW WWWW WWWW"));
  const QSize natural = button.sizeHint();
  const int oneLine = button.heightForWidth(natural.width() + 20);
  EXPECT_TRUE(button.hasHeightForWidth());
  EXPECT_EQ(oneLine, natural.height());
  const int narrow = natural.width() / 3;
  const int tall = button.heightForWidth(narrow);
  EXPECT_GE(tall, 2 * oneLine - 8);
  // Laid out at that width and height: no size step needed, nothing cut.
  button.resize(narrow, tall);
  EXPECT_LE(button.ContentSize().width(), narrow);
  const QImage wrapped = button.grab().toImage();
  EXPECT_EQ(button.SizeSteps(), 0);
  const auto [top, bottom] = InkRows(wrapped);
  EXPECT_GT(bottom - top, oneLine);
  const auto [left, right] = InkColumns(wrapped);
  EXPECT_LT(right, narrow - 2);
  // Wider again: the lines join back.
  EXPECT_EQ(button.heightForWidth(natural.width() + 20), oneLine);

  FormattedTextButton single(false);
  single.SetWrap(false);
  single.SetFixedFont(1, 13);
  single.SetContent(TextOf(u"WWWW WWWW WWWW WWWW WWWW WWWW"));
  EXPECT_FALSE(single.hasHeightForWidth());
  single.resize(narrow, tall);
  single.grab();
  EXPECT_GT(single.SizeSteps(), 0);
}

// A link that wrapping moved to a later line is still found and followed.
TEST_F(FormattedTextControls, ALinkOnAWrappedLineIsFollowed) {
  FormattedTextButton button(false);
  button.SetFixedFont(1, 13);
  TextReferenceLink* links = nullptr;
  TextNode* text = WordsThenLink(&links, 5);
  std::vector<ObjRef> clicked;
  button.SetLinkedContent([&](TextReferenceLink* link) { clicked.push_back(link->object); }, text,
                          links);
  button.SetAlignment(0);
  const int narrow = button.sizeHint().width() / 2;
  button.resize(narrow, button.heightForWidth(narrow));
  button.show();
  const QImage picture = button.grab().toImage();
  const auto [top, bottom] = InkRows(picture);
  ASSERT_GT(bottom - top, 20);
  // The last line holds the link; its first letters sit at the left.
  QTest::mouseMove(&button, QPoint(12, bottom - 4));
  EXPECT_NE(button.HoverLink(), nullptr);
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(12, bottom - 4));
  EXPECT_EQ(clicked, std::vector<ObjRef>{5});
  // The first line is plain words.
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(12, top + 4));
  EXPECT_EQ(clicked.size(), 1u);
}

// A dialog that hosts a wrapping button grows taller when narrowed, so
// that the lines keep their size.
TEST_F(FormattedTextControls, TheHostingWindowGrowsForTheWrappedLines) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* button = new FormattedTextButton(false, &window);
  button->SetFixedFont(1, 13);
  button->SetAlignment(0);
  std::u16string words;
  for (int i = 0; i < 16; ++i) words += u"WWWW ";
  button->SetContent(TextOf(words));
  layout->addWidget(button, 1);
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  window.adjustSize();
  window.show();
  QApplication::processEvents();
  const int before = window.height();
  window.resize(window.width() / 3, before);
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_GT(window.height(), before);
  EXPECT_GE(button->height(), button->heightForWidth(button->width()));
  button->grab();
  EXPECT_EQ(button->SizeSteps(), 0);
}

// The real copy of the text library behind the services' clone.
class RealClones : public TextNodeServices {
 public:
  TextNode* CloneTextNode(TextNode* node) override { return ::vel::CloneTextNode(node); }
};

// A formatted-text field (kind 7) bound to the button shows a copy of the
// field's text; the field's own node stays the caller's.
TEST_F(FormattedTextControls, AFormattedTextFieldFillsTheButtonWithItsOwnCopy) {
  RealClones clones;
  fakes::ScopedService<TextNodeServices> installed{&clones};
  QWidget parent;
  auto* button = new FormattedTextButton(false, &parent);
  TextNode* text = TextOf(u"a + b");
  DialogField field;
  field.kind = kFieldFormattedText;
  field.value.p = text;
  ExchangeDialogField({button}, &field, true, true);
  ASSERT_NE(button->Content(), nullptr);
  EXPECT_NE(button->Content(), text);
  EXPECT_EQ(WritePlainTextUtf8(const_cast<TextNode*>(button->Content())), "a + b");
  FreeTextNode(text);
  EXPECT_GT(button->ContentSize().width(), 8);
  field.value.p = nullptr;
  ExchangeDialogField({button}, &field, true, true);
  EXPECT_EQ(button->Content(), nullptr);
}

// A name seam that answers a run and counts its calls.
class CountingNames : public TextNodeServices {
 public:
  TextNode* BuildNameText(Sketch&, GObj* obj, TextNode* parent, int32_t, int32_t) override {
    ++calls;
    const std::u16string name =
        u"P" + std::u16string(1, static_cast<char16_t>(u'0' + obj->self % 10));
    return NewTextRun(parent, name.data(), static_cast<int32_t>(name.size()));
  }
  int calls = 0;
};

class ObjectFields : public ViewScene {
 protected:
  void SetUp() override {
    ViewScene::SetUp();
    InstallTextDrawing(ProgramModules());
    BuildTriangle();
  }
  CountingNames names;
  fakes::ScopedService<TextNodeServices> namesInstalled{&names};
};

TEST_F(ObjectFields, TheObjectFieldShowsTheChosenObjectOnLightRed) {
  ObjRef slot = a->self;
  ChosenObjectField field(sketch, &slot, kObjectFieldName, true);
  EXPECT_EQ(field.Background(), QColor(255, 208, 208));
  EXPECT_EQ(field.Content(), nullptr);
  field.SetObject();
  ASSERT_NE(field.Content(), nullptr);
  EXPECT_EQ(names.calls, 1);
  EXPECT_EQ(WritePlainTextUtf8(const_cast<TextNode*>(field.Content())),
            "P" + std::to_string(a->self % 10));
  field.ClearObject();
  EXPECT_EQ(slot, kNoObject);
  EXPECT_EQ(field.Content(), nullptr);
  // An object no longer in the sketch shows nothing.
  slot = 30000;
  field.SetObject();
  EXPECT_EQ(field.Content(), nullptr);
}

TEST_F(ObjectFields, ADigitTypedOverAnObjectReplacesItByThatDigit) {
  QWidget window;
  auto* field = new ValueOrObjectField(sketch, true, kObjectFieldName, &window);
  field->setGeometry(0, 0, 120, 26);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QSignalSpy edited(field, &ValueOrObjectField::Edited);
  field->SetObject(b->self);
  EXPECT_TRUE(field->ObjectWindow()->isVisibleTo(&window));
  EXPECT_FALSE(field->Edit()->isVisibleTo(&window));
  EXPECT_EQ(field->VisibleControl(), field->ObjectWindow());
  field->Focus();
  EXPECT_TRUE(field->ObjectWindow()->hasFocus());
  QTest::keyClick(field->ObjectWindow(), Qt::Key_7);
  EXPECT_EQ(field->Object(), kNoObject);
  EXPECT_EQ(field->Edit()->text(), QStringLiteral("7"));
  EXPECT_EQ(field->Edit()->cursorPosition(), 1);
  EXPECT_TRUE(field->Edit()->hasFocus());
  EXPECT_EQ(field->VisibleControl(), field->Edit());
  double value = 0;
  ASSERT_TRUE(field->TypedValue(&value));
  EXPECT_EQ(value, 7.0);
  EXPECT_GE(edited.count(), 1);
  // A key the edit refuses empties the field and puts nothing in.
  field->SetObject(b->self);
  field->SetText(QChar(u'#'));
  EXPECT_EQ(field->Object(), kNoObject);
  EXPECT_TRUE(field->Edit()->text().isEmpty());
  // Delete drops the object.
  field->SetObject(c->self);
  field->Focus();
  QTest::keyClick(field->ObjectWindow(), Qt::Key_Delete);
  EXPECT_FALSE(field->HasObject());
  EXPECT_FALSE(field->HasContent());
}

TEST_F(ObjectFields, TheEditIsLightRedOnlyWhileFocused) {
  QWidget window;
  auto* field = new ValueOrObjectField(sketch, true, kObjectFieldName, &window);
  auto* other = new QLineEdit(&window);
  field->setGeometry(0, 0, 120, 26);
  other->setGeometry(0, 40, 120, 26);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  field->SetTypedValue(2.5);
  field->Focus();
  EXPECT_EQ(field->Edit()->selectedText(), field->Edit()->text());
  EXPECT_EQ(field->Edit()->palette().color(QPalette::Base), QColor(255, 208, 208));
  other->setFocus();
  EXPECT_EQ(field->Edit()->palette().color(QPalette::Base), QColor(Qt::white));
  double value = 0;
  ASSERT_TRUE(field->TypedValue(&value));
  EXPECT_EQ(value, 2.5);
}

// A typed text that is no finite number leaves the field without content,
// so Plot stays disabled.
TEST_F(ObjectFields, OnlyFiniteTypedNumbersCount) {
  QWidget window;
  auto* field = new ValueOrObjectField(sketch, true, kObjectFieldName, &window);
  window.show();
  field->SetTypedValue(0);
  for (const char* text : {"1e999", "-1e999", "", "-", "."}) {
    field->Edit()->setText(QString::fromLatin1(text));
    double value = 0;
    EXPECT_FALSE(field->TypedValue(&value)) << text;
    EXPECT_FALSE(field->HasContent()) << text;
  }
  field->Edit()->setText(QStringLiteral("-12.5"));
  EXPECT_TRUE(field->HasContent());
}

TEST_F(ObjectFields, AnObjectOnlyFieldTakesNoTyping) {
  QWidget window;
  auto* field = new ValueOrObjectField(sketch, false, kObjectFieldName, &window);
  field->setGeometry(0, 0, 120, 26);
  window.show();
  EXPECT_TRUE(field->Edit()->isReadOnly());
  field->SetObject(a->self);
  field->Focus();
  QTest::keyClick(field->ObjectWindow(), Qt::Key_4);
  EXPECT_EQ(field->Object(), a->self);
  field->SetTypedValue(3);
  double value = 0;
  EXPECT_FALSE(field->TypedValue(&value));
}

// Entries drawn as formatted text, sized by their content.
class TextList : public FormattedTextListBox {
 public:
  explicit TextList(std::vector<std::u16string> texts) : texts_(std::move(texts)) {
    SetItemCount(static_cast<int32_t>(texts_.size()));
  }
  int drawn = 0;

 protected:
  void DrawItemContent(int32_t index, const QRect& rect, TextDrawState* state) override {
    TextNode* node = TextOf(texts_[static_cast<size_t>(index)]);
    LayoutText(state, node);
    state->x = static_cast<int16_t>(rect.left());
    state->baseline = static_cast<int16_t>(rect.top() + node->ascent);
    DrawText(node, state, nullptr);
    FreeTextNode(node);
    ++drawn;
  }
  void MeasureItemContent(int32_t index, TextDrawState* state) override {
    TextNode* node = TextOf(texts_[static_cast<size_t>(index)]);
    LayoutText(state, node);
    SetItemSize(index, QSize(node->width, node->ascent + node->descent));
    FreeTextNode(node);
  }

 private:
  std::vector<std::u16string> texts_;
};

TEST_F(FormattedTextControls, ListEntriesAreTheirContentPlusTwoAndBadIndexesDoNothing) {
  TextList list({u"A", u"ABCDEFGHIJ"});
  ASSERT_EQ(list.ItemCount(), 2);
  EXPECT_GT(list.ItemSize(1).width(), list.ItemSize(0).width());
  for (int32_t i : {0, 1}) EXPECT_EQ(list.MeasureListItem(i), list.ItemSize(i) + QSize(4, 4));
  EXPECT_EQ(list.visualRect(list.model()->index(1, 0)).height(), list.ItemSize(1).height() + 4);
  EXPECT_EQ(list.currentIndex().row(), 0);
  for (int32_t bad : {-1, 2, 1000}) {
    EXPECT_EQ(list.ItemSize(bad), QSize()) << bad;
    EXPECT_EQ(list.MeasureListItem(bad), QSize()) << bad;
    EXPECT_FALSE(list.SetItemSize(bad, QSize(5, 5))) << bad;
  }
  list.resize(200, 100);
  const QImage picture = list.grab().toImage();
  EXPECT_EQ(list.drawn, 2);
  EXPECT_GE(InkColumns(picture).first, 0);
  list.SetItemCount(-4);
  EXPECT_EQ(list.ItemCount(), 0);
  EXPECT_EQ(list.model()->rowCount(), 0);
}

// The name list over a record of names with ids.
class NameList : public ::testing::Test {
 protected:
  void Fill(std::vector<std::pair<int32_t, std::u16string>> entries, int32_t selection = 0) {
    record.count = static_cast<int32_t>(entries.size());
    record.selection = selection;
    for (auto& [id, name] : entries) {
      record.ids.push_back(id);
      UserStringList::Name stored;
      StoreUserString(&stored, QString::fromStdU16String(name));
      record.names.push_back(stored);
    }
    record.editable = 1;
    record.dragAllowed = 1;
    record.userData = this;
    record.selectionChanged = [](int32_t id, void* self) {
      static_cast<NameList*>(self)->selected.push_back(id);
    };
  }
  QStringList Names() const {
    QStringList out;
    for (int32_t i = 0; i < record.count; ++i)
      out << UserStringText(record.names[static_cast<size_t>(i)]);
    return out;
  }
  QStringList Shown(const UserStringListBox& box) const {
    QStringList out;
    for (int i = 0; i < box.count(); ++i) out << box.item(i)->text();
    return out;
  }
  UserStringList record;
  std::vector<int32_t> selected;
};

TEST_F(NameList, FillSelectsTheRecordsEntryAndReportsItsId) {
  Fill({{11, u"甲"}, {12, u"乙 & 丙"}, {13, u"丁"}}, 2);
  UserStringListBox box(&record);
  QLineEdit edit;
  box.FillList();
  box.SetNameEdit(&edit);
  EXPECT_EQ(Shown(box), (QStringList{u"甲"_qs, u"乙 & 丙"_qs, u"丁"_qs}));
  EXPECT_EQ(box.currentRow(), 1);
  EXPECT_EQ(edit.text(), u"乙 & 丙"_qs);
  ASSERT_FALSE(selected.empty());
  EXPECT_EQ(selected.back(), 12);
  box.setCurrentRow(2);
  EXPECT_EQ(record.selection, 3);
  EXPECT_EQ(selected.back(), 13);
  box.setCurrentRow(-1);
  EXPECT_EQ(record.selection, 0);
  EXPECT_EQ(selected.back(), 0);
  EXPECT_FALSE(edit.isEnabled());
  EXPECT_TRUE(edit.text().isEmpty());
  // Not editable: the edit is read-only.
  record.editable = 0;
  box.SetNameEdit(&edit);
  EXPECT_TRUE(edit.isReadOnly());
}

TEST_F(NameList, ACountBeyondTheArraysShowsOnlyWhatTheyHold) {
  Fill({{1, u"a"}, {2, u"b"}}, 5);
  record.count = 9;
  UserStringListBox box(&record);
  box.FillList();
  EXPECT_EQ(box.EntryCount(), 2);
  EXPECT_EQ(box.count(), 2);
  EXPECT_EQ(box.currentRow(), -1);
  record.count = -3;
  box.FillList();
  EXPECT_EQ(box.count(), 0);
  box.DeleteEntry(0);
  box.MoveItems(0, 1);
}

// Renaming: a refusing check callback decides the name by what it left in
// the buffer; an accepted one keeps the text.
TEST_F(NameList, ApplyEditedNameKeepsTheCheckCallbacksCorrection) {
  Fill({{21, u"旧"}, {22, u"二"}}, 1);
  record.checkName = [](int32_t id, char16_t* name, void*) -> int32_t {
    if (id != 21 || name[0] != u'x') return 1;
    name[0] = u'X';
    return 0;
  };
  UserStringListBox box(&record);
  QLineEdit edit;
  box.FillList();
  box.SetNameEdit(&edit);
  edit.setText(QStringLiteral("xyz"));
  box.ApplyEditedName();
  EXPECT_EQ(Names(), (QStringList{u"Xyz"_qs, u"二"_qs}));
  EXPECT_EQ(box.item(0)->text(), u"Xyz"_qs);
  EXPECT_EQ(box.currentRow(), 0);
  edit.setText(QStringLiteral("new"));
  box.ApplyEditedName();
  EXPECT_EQ(Names().front(), u"new"_qs);
  // A long name is cut at 255 characters, never inside a surrogate pair.
  edit.setText(QString(254, u'a') + QString::fromUtf16(u"\U0001D400") + u"b"_qs);
  box.ApplyEditedName();
  EXPECT_EQ(Names().front(), QString(254, u'a'));
  edit.setText(QString(300, u'z'));
  box.ApplyEditedName();
  EXPECT_EQ(Names().front(), QString(255, u'z'));
}

TEST_F(NameList, DeleteKeepsTheSelectionAtItsPlace) {
  Fill({{1, u"a"}, {2, u"b"}, {3, u"c"}}, 2);
  UserStringListBox box(&record);
  box.FillList();
  box.DeleteEntry(1);
  EXPECT_EQ(Names(), (QStringList{u"a"_qs, u"c"_qs}));
  EXPECT_EQ(record.ids, (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(box.currentRow(), 1);
  EXPECT_EQ(selected.back(), 3);
  box.DeleteEntry(1);  // the last: the selection moves up
  EXPECT_EQ(box.currentRow(), 0);
  EXPECT_EQ(record.count, 1);
  box.DeleteEntry(5);  // outside: nothing
  box.DeleteEntry(-1);
  EXPECT_EQ(record.count, 1);
  box.DeleteEntry(0);
  EXPECT_EQ(record.count, 0);
  EXPECT_EQ(record.selection, 0);
}

// Dragging with the mouse: the first entry below the last becomes the
// last; dropped on itself or just below itself nothing moves.
TEST_F(NameList, DraggingReordersAndADropInPlaceChangesNothing) {
  struct Case {
    const char* what;
    int targetRow;  // the entry whose middle the drop lands on; 3 below the last
    QStringList names;
    std::vector<int32_t> ids;
  };
  const Case cases[] = {
      {"below the last", 3, {u"b"_qs, u"c"_qs, u"a"_qs}, {2, 3, 1}},
      {"on itself", 0, {u"a"_qs, u"b"_qs, u"c"_qs}, {1, 2, 3}},
      {"just below itself", 1, {u"a"_qs, u"b"_qs, u"c"_qs}, {1, 2, 3}},
      {"onto the third", 2, {u"b"_qs, u"a"_qs, u"c"_qs}, {2, 1, 3}},
  };
  for (const Case& c : cases) {
    record = UserStringList{};
    Fill({{1, u"a"}, {2, u"b"}, {3, u"c"}}, 1);
    UserStringListBox box(&record);
    box.resize(120, 200);
    box.FillList();
    box.show();
    QWidget* port = box.viewport();
    const QRect first = box.visualItemRect(box.item(0));
    const QRect last = box.visualItemRect(box.item(2));
    // The top part of an entry: the mark goes above it.
    const QPoint to = c.targetRow < 3
                          ? box.visualItemRect(box.item(c.targetRow)).topLeft() + QPoint(10, 2)
                          : QPoint(10, last.bottom() + last.height() / 2);
    QTest::mousePress(port, Qt::LeftButton, {}, first.center());
    QMouseEvent move(QEvent::MouseMove, QPointF(to), port->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &move);
    EXPECT_TRUE(box.IsDragging()) << c.what;
    EXPECT_EQ(box.InsertMark(), c.targetRow) << c.what;
    EXPECT_EQ(port->cursor().shape(), Qt::SizeVerCursor) << c.what;
    QTest::mouseRelease(port, Qt::LeftButton, {}, to);
    EXPECT_FALSE(box.IsDragging()) << c.what;
    EXPECT_EQ(box.InsertMark(), -1) << c.what;
    EXPECT_EQ(Names(), c.names) << c.what;
    EXPECT_EQ(record.ids, c.ids) << c.what;
    EXPECT_EQ(Shown(box), c.names) << c.what;
  }
}

TEST_F(NameList, DraggingOutsideTheEntriesShowsNoDrop) {
  Fill({{1, u"a"}, {2, u"b"}}, 1);
  UserStringListBox box(&record);
  box.resize(120, 300);
  box.FillList();
  box.show();
  // Before a drag: a hand over an entry, the arrow beside them.
  QTest::mouseMove(box.viewport(), box.visualItemRect(box.item(0)).center());
  EXPECT_EQ(box.viewport()->cursor().shape(), Qt::OpenHandCursor);
  QTest::mouseMove(box.viewport(), QPoint(10, 280));
  EXPECT_EQ(box.viewport()->cursor().shape(), Qt::ArrowCursor);
  box.BeginDrag();
  EXPECT_EQ(box.Dragging(QPoint(10, 280)), -1);
  EXPECT_EQ(box.InsertMark(), -1);
  EXPECT_EQ(box.viewport()->cursor().shape(), Qt::ForbiddenCursor);
  EXPECT_EQ(box.Dragging(box.visualItemRect(box.item(1)).center()), 1);
  EXPECT_EQ(box.InsertBarRect(1).height(), UserStringListBox::kInsertBarHeight);
  box.CancelDrag();
  EXPECT_FALSE(box.IsDragging());
  // A record that forbids dragging never starts one.
  record.dragAllowed = 0;
  box.BeginDrag();
  EXPECT_FALSE(box.IsDragging());
}

}  // namespace
}  // namespace vel::testing
