// Labels of action buttons: a user caption names the button's shortcut
// after "&", and a button's display label is its default caption.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/services/action_button_services.h"
#include "engine/sketch/class_table.h"
#include "fakes/engine_fixture.h"
#include "fakes/scoped_service.h"
#include "free_objects.h"
#include "text/labels.h"
#include "text/text_node.h"
#include "text/text_template.h"

namespace vel {
namespace {

// Refuses the keys the buttons refuse for themselves (here: "x").
class RecordingButtons : public ActionButtonServices {
 public:
  bool SetButtonShortcut(GObj*, char16_t key) override {
    keys.push_back(key);
    return key != u'x';
  }
  std::u16string ButtonDefaultCaption(Sketch*, GObj*) override { return caption; }
  std::u16string keys;
  std::u16string caption = u"隐藏对象";
};

class ButtonLabelTest : public fakes::EngineFixture {
 protected:
  // The fake engine does not release label nodes with their objects.
  void TearDown() override {
    for (GObj* obj : labelled) {
      if (obj->label.node != nullptr) FreeTextNode(obj->label.node);
      obj->label.node = nullptr;
    }
    EngineFixture::TearDown();
  }
  GObj* Button(const char16_t* caption) {
    GObj* obj = fakes::CreateFreeObject(*sketch, ToIndex(ObjectClass::ActionButton), 20);
    EXPECT_NE(obj, nullptr);
    labelled.push_back(obj);
    obj->label.level = 0;
    GenerateLabel(sketch, obj, kLabelUser, caption, false, false);
    return obj;
  }
  std::vector<GObj*> labelled;
  RecordingButtons buttons;
  fakes::ScopedService<ActionButtonServices> installed{&buttons};
};

TEST_F(ButtonLabelTest, AnAmpersandNamesTheShortcutOfAUserCaption) {
  const struct {
    const char16_t* caption;
    std::u16string keys;  // what the buttons were told, the clearing 0 first
    const char* shown;
  } cases[] = {
      {u"&Go", std::u16string{u'\0', u'G'}, "Go"},
      {u"&&Go", std::u16string{u'\0'}, "&Go"},
      {u"a &b &c", std::u16string{u'\0', u'b'}, "a b &c"},
      {u"Go &", std::u16string{u'\0'}, "Go &"},
      {u"& Go", std::u16string{u'\0'}, "& Go"},
      // Refused: the caption is built again with the "&" as typed.
      {u"&x", std::u16string{u'\0', u'x'}, "&x"},
  };
  for (const auto& c : cases) {
    buttons.keys.clear();
    GObj* button = Button(c.caption);
    TextNode* node = EnsureLabelNode(sketch, button);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(buttons.keys, c.keys) << WritePlainTextUtf8(node);
    EXPECT_EQ(WritePlainTextUtf8(node), c.shown);
  }
}

TEST_F(ButtonLabelTest, OnlyUserCaptionsOfButtonsLookForAShortcut) {
  GObj* point = FreePoint();
  labelled.push_back(point);
  point->label.level = 0;
  GenerateLabel(sketch, point, kLabelUser, u"&P", false, false);
  EXPECT_EQ(WritePlainTextUtf8(EnsureLabelNode(sketch, point)), "&P");
  EXPECT_TRUE(buttons.keys.empty());
}

TEST_F(ButtonLabelTest, ASequenceLabelOfAButtonIsItsDefaultCaption) {
  GObj* button = fakes::CreateFreeObject(*sketch, ToIndex(ObjectClass::ActionButton), 20);
  ASSERT_NE(button, nullptr);
  button->label.level = 0;
  GenerateLabel(sketch, button, kLabelSequence, nullptr, false, false);
  EXPECT_EQ(LabelTextOf(button), u"隐藏对象");
  EXPECT_EQ(button->label.level, kLabelSequence);
}

}  // namespace
}  // namespace vel
