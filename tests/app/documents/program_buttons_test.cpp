// Action buttons and animations in the program as a user runs it: new
// buttons appear in sight, apart and wide enough for their captions, move
// by their strip and are pressed on their face; the Link row makes a link
// button through its dialog; undoing an animation gives the parameter back
// the value it had.
#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "app/documents/document_class.h"
#include "command_records.h"
#include "dialogs/base/control_id.h"
#include "dialogs/sheets/animation_page.h"
#include "dialogs/sheets/button_pages.h"
#include "dialogs/sheets/object_properties_sheet.h"
#include "doc_options_steps.h"
#include "document/engine_document.h"
#include "document/page.h"
#include "engine/objects/row_parent_genus.h"
#include "engine/paint/paint.h"
#include "engine/services/dialog_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "engine/strings/packed_real.h"
#include "interaction/action_button.h"
#include "interaction/action_button_pages.h"
#include "interaction/motion_params.h"
#include "interaction/object_emphasis.h"
#include "program_fixture.h"
#include "render/colors.h"
#include "render/device_context.h"
#include "render/render_context.h"
#include "values/calculation.h"
#include "values/value_object.h"

namespace vel {
namespace program_testing {
namespace {

using app_testing::kAnimateRecord;
using app_testing::kUndoRecord;

constexpr int32_t kStopAnimationRecord = 72;
constexpr int32_t kSelectAllRecord = 48;
// Paper where no object of these sketches lies.
const QPoint kEmptyPaper(700, 640);

class ProgramButtons : public ProgramFixture {
 protected:
  std::vector<ActionButton*> Buttons() {
    std::vector<ActionButton*> out;
    for (GObj* o : Objects(ActiveSketch())) {
      if (ActionButton* b = AsButton(o)) out.push_back(b);
    }
    return out;
  }
  GObj* Parameter() {
    for (GObj* o : Objects(ActiveSketch())) {
      if (IsParameterObject(o)) return o;
    }
    return nullptr;
  }
  QPoint ClientAt(int32_t x, int32_t y) const {
    return ActiveView()->ToClient(ScreenPoint{static_cast<int16_t>(x), static_cast<int16_t>(y)});
  }
  // The middle of the face, where a press presses the button.
  QPoint FaceOf(const ActionButton* b) const {
    return ClientAt(b->screenRect.left + (b->faceLeft + b->faceRight) / 2,
                    b->screenRect.top + (b->faceTop + b->faceBottom) / 2);
  }
  // The strip left of the face, by which a button is dragged.
  QPoint StripOf(const ActionButton* b) const {
    return ClientAt(b->screenRect.left + b->faceLeft / 2,
                    b->screenRect.top + (b->faceTop + b->faceBottom) / 2);
  }
  // Pixels of the face's raised grey the view shows.
  int FacePixels(const ActionButton* b) const {
    const QImage image = ViewImage();
    const QPoint from = ClientAt(b->screenRect.left, b->screenRect.top);
    const QPoint to = ClientAt(b->screenRect.right, b->screenRect.bottom);
    int face = 0;
    for (int y = from.y(); y < to.y(); ++y) {
      for (int x = from.x(); x < to.x(); ++x) {
        face += image.rect().contains(x, y) && image.pixelColor(x, y) == QColor(192, 192, 192);
      }
    }
    return face;
  }
  // Pixels of the face's raised grey in a picture of the sketch painted
  // offscreen the way a view paints its buffer, its own view or not.
  static int PaintedFacePixels(Sketch& sketch, const ActionButton* b) {
    const int w = b->screenRect.right + 10;
    const int h = b->screenRect.bottom + 10;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
      DeviceContext dc(&image);
      RenderContext context;
      context.target = TargetKind::kBitmap;
      context.windowDc = &dc;
      context.bufferDc = &dc;
      context.bufferRect = ShortRect::FromEdges(0, 0, w, h);
      context.clipRect = context.bufferRect;
      context.SetColorScheme(DeviceColorScheme());
      context.sketch = &sketch;
      const ShortRect area = context.bufferRect;
      context.BeginPaint(&area, nullptr);
      PaintSketch(sketch, &context, &area, kPaintScreen, nullptr);
      context.EndPaint();
      dc.Finish();
    }
    int face = 0;
    for (int y = b->screenRect.top; y < b->screenRect.bottom; ++y) {
      for (int x = b->screenRect.left; x < b->screenRect.right; ++x) {
        face += image.rect().contains(x, y) && image.pixelColor(x, y) == QColor(192, 192, 192);
      }
    }
    return face;
  }
  // The next dialog is confirmed as it opened.
  void ConfirmNextDialog() {
    OnModal([](QWidget* w) { EXPECT_TRUE(ClickControl(w, kControlIdOk)); });
  }
  // Opens the sample and makes a hide/show button for its first vertex as
  // a user does (select it, Edit > action buttons > hide/show, OK);
  // answers the sample's sketch.
  Sketch* SampleWithHideShowButton() {
    if (Open(SamplePath()) == nullptr) return nullptr;
    Sketch* sketch = ActiveSketch();
    const std::vector<GObj*> vertices = ObjectsOfRow(sketch, ToIndex(ConstraintRow::Free));
    if (vertices.empty()) return nullptr;
    Click(kEmptyPaper);
    Click(ClientOf(vertices[0]));
    ConfirmNextDialog();
    if (!Menu({"编辑", "操作类按钮", "隐藏/显示"})) return nullptr;
    return sketch;
  }
};

// A copied page shows its buttons with their faces the first time it is
// shown, not only after something else repaints them.
TEST_F(ProgramButtons, ACopiedPageShowsItsButtonsFacesAtOnce) {
  ASSERT_NE(SampleWithHideShowButton(), nullptr);
  ASSERT_EQ(Buttons().size(), 1u);
  Click(kEmptyPaper);  // unselected: the face in its own look
  const int original = FacePixels(Buttons()[0]);
  ASSERT_GT(original, 100);

  OnModal([](QWidget* window) {
    DocumentOptionsDialog* dialog = DocOptionsOf(window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(ChooseFromAddMenu(dialog, {QStringLiteral("复制"), QStringLiteral("1")}));
    dialog->accept();
  });
  ASSERT_TRUE(Menu({"文件", "文档选项"}));
  ASSERT_EQ(PendingModalSteps(), 0u);
  QTabBar* tabs = ActiveView()->window()->findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 2);
  QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
  Settle();
  const std::vector<ActionButton*> copied = Buttons();
  ASSERT_EQ(copied.size(), 1u);
  const ActionButton* b = copied[0];
  EXPECT_GT(b->faceRight - b->faceLeft, 20) << "a face as wide as its caption";
  EXPECT_GE(FacePixels(b), original * 9 / 10) << "the copy's face as the original's";
}

// A page painted while another document is in front (a second window, a
// picture of the page) lays out the face a button lacks in that page,
// before the face is drawn: the face shows at its full size at once, and
// that page, not the one in front, repaints where the face changed.
TEST_F(ProgramButtons, AFaceLaidOutWhileAnotherDocumentIsInFrontShowsAtItsSize) {
  Sketch* behind = SampleWithHideShowButton();
  ASSERT_NE(behind, nullptr);
  ASSERT_EQ(Buttons().size(), 1u);
  ActionButton* b = Buttons()[0];
  Click(kEmptyPaper);
  Settle();
  const int16_t faceWidth = static_cast<int16_t>(b->faceRight - b->faceLeft);
  const int laidOutPixels = PaintedFacePixels(*behind, b);
  ASSERT_GT(laidOutPixels, 100);

  ASSERT_NE(NewSketch(), nullptr);
  Sketch* front = ActiveSketch();
  ASSERT_NE(front, behind);
  Settle();
  // As a button copied or read from a file: no face yet.
  b->laidOut = 0;
  b->labelWidth = -1;
  b->faceRight = static_cast<int16_t>(b->faceLeft + 4);
  behind->dirty = ShortRect::Empty();
  front->dirty = ShortRect::Empty();
  const int pixels = PaintedFacePixels(*behind, b);
  EXPECT_EQ(b->faceRight - b->faceLeft, faceWidth);
  EXPECT_EQ(pixels, laidOutPixels) << "the face drawn at its size the first time";
  EXPECT_FALSE(behind->dirty.IsEmpty());
  EXPECT_TRUE(front->dirty.IsEmpty());
}

TEST_F(ProgramButtons, NewButtonsShowInSightApartAndMoveByTheirStrip) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  const std::vector<GObj*> vertices = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
  ASSERT_EQ(vertices.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    Click(kEmptyPaper);
    Click(ClientOf(vertices[static_cast<size_t>(i)]));
    ConfirmNextDialog();
    ASSERT_TRUE(Menu({"编辑", "操作类按钮", "隐藏/显示"}));
    ASSERT_EQ(PendingModalSteps(), 0u);
  }
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
  EXPECT_TRUE(unexpectedWindows.isEmpty()) << unexpectedWindows.join(u'|').toStdString();
  const std::vector<ActionButton*> buttons = Buttons();
  ASSERT_EQ(buttons.size(), 3u);

  const ShortRect seen = ActiveSketch()->visibleRect;
  for (size_t i = 0; i < buttons.size(); ++i) {
    SCOPED_TRACE(i);
    const ActionButton* b = buttons[i];
    EXPECT_GT(b->faceRight, b->faceLeft + 10) << "a face wide enough for its caption";
    EXPECT_GE(b->screenRect.left, seen.left);
    EXPECT_GE(b->screenRect.top + b->faceTop, seen.top);
    EXPECT_LE(b->screenRect.right, seen.right);
    EXPECT_LE(b->screenRect.bottom, seen.bottom);
    for (size_t j = 0; j < i; ++j) {
      EXPECT_FALSE(ShortRect::Overlaps(b->screenRect, buttons[j]->screenRect)) << "with " << j;
    }
  }

  // Dragged by its strip, the first button moves and does nothing.
  ActionButton* first = buttons[0];
  const ShortRect before = first->screenRect;
  Click(kEmptyPaper);
  const QPoint from = StripOf(first);
  Drag(from, from + QPoint(150, 90));
  EXPECT_EQ(first->screenRect.left, before.left + 150);
  EXPECT_EQ(first->screenRect.top, before.top + 90);
  for (GObj* v : vertices) EXPECT_EQ(v->hidden, 0);
  // A press on its face, where it now is, hides its point.
  Click(FaceOf(first));
  EXPECT_NE(vertices[0]->hidden, 0);
  EXPECT_EQ(vertices[1]->hidden, 0);
}

TEST_F(ProgramButtons, TheLinkRowMakesALinkButtonThroughItsDialog) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  Click(kEmptyPaper);
  ConfirmNextDialog();
  ASSERT_TRUE(Menu({"编辑", "操作类按钮", "链接"}));
  EXPECT_EQ(PendingModalSteps(), 0u) << "no dialog opened";
  const std::vector<ActionButton*> buttons = Buttons();
  ASSERT_EQ(buttons.size(), 1u);
  // A document of one page links to an address.
  EXPECT_EQ(buttons[0]->type, kButtonWebLink);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
  EXPECT_TRUE(unexpectedWindows.isEmpty()) << unexpectedWindows.join(u'|').toStdString();
}

// On a document of two pages a new page link aims, from its page's menus,
// at the second page's button; a press on it shows that page.
TEST_F(ProgramButtons, APageLinkAimsAtTheSecondPagesButtonAndGoesThere) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  VelAppDoc* document = ActiveDocument();
  PageRecord* second = nullptr;
  ASSERT_EQ(SketchDocument::AddPage(document->Engine(), document->Handle(), true, &second),
            kStatusOk);
  document->RefreshPageTabs();
  ButtonCreateOptions options;
  options.recordUndo = false;
  ActionButton* there = CreateActionButton(second->sketch, kButtonScroll, {}, options);
  ASSERT_NE(there, nullptr);
  there->extra = 0;
  Sketch* first = ActiveSketch();
  ASSERT_NE(first, second->sketch);
  Click(kEmptyPaper);
  QStringList pageItems;
  QStringList buttonItems;
  OnModal([&](QWidget* w) {
    auto* sheet = qobject_cast<ObjectPropertiesSheet*>(w);
    ASSERT_NE(sheet, nullptr) << w->metaObject()->className();
    auto* page = qobject_cast<ButtonPage*>(sheet->ActivePage());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->Choice(1203)->isEnabled());
    EXPECT_FALSE(Control(page, 1212)->isVisibleTo(page));
    page->Choice(1203)->click();
    EXPECT_FALSE(page->AddressField()->isEnabled());
    // Each menu lists what it offers; the user points at the last item,
    // which the document previews, and takes it.
    int32_t pagePreviewed = -1;
    int32_t buttonPagePreviewed = -1;
    GObj* litButton = nullptr;
    page->runMenu = [&](QMenu* menu, QPoint) -> int32_t {
      const bool buttonMenu =
          menu->actions().size() > 0 && menu->actions().front()->text() == QStringLiteral("（无）");
      QStringList& items = buttonMenu ? buttonItems : pageItems;
      for (QAction* a : menu->actions()) items << a->text();
      menu->actions().back()->hover();
      const int32_t shown = SketchDocument::CurrentPageIndex(document->Engine());
      (buttonMenu ? buttonPagePreviewed : pagePreviewed) = shown;
      if (buttonMenu) litButton = EmphasizedObject();
      return menu->actions().back()->data().toInt();
    };
    page->PageChoice()->click();
    EXPECT_EQ(pagePreviewed, 1);
    EXPECT_EQ(SketchDocument::CurrentPageIndex(document->Engine()), 0) << "the first page is back";
    EXPECT_EQ(page->PageChoice()->text(), QStringLiteral("2页"));
    EXPECT_EQ(page->ButtonChoice()->text(), QStringLiteral("（无）"));
    page->ButtonChoice()->click();
    EXPECT_EQ(buttonPagePreviewed, 1);
    EXPECT_EQ(litButton, there);
    EXPECT_EQ(EmphasizedObject(), nullptr);
    EXPECT_EQ(SketchDocument::CurrentPageIndex(document->Engine()), 0);
    EXPECT_NE(page->ButtonChoice()->text(), QStringLiteral("（无）"));
    EXPECT_TRUE(ClickControl(w, kControlIdOk));
  });
  ASSERT_TRUE(Menu({"编辑", "操作类按钮", "链接"}));
  EXPECT_EQ(PendingModalSteps(), 0u) << "no dialog opened";
  ClearModalSteps();
  // The new link starts at the next page; the menu names the other page
  // only.
  EXPECT_EQ(pageItems, QStringList{QStringLiteral("2页")});
  ASSERT_EQ(buttonItems.size(), 2);
  const std::vector<ActionButton*> buttons = Buttons();
  ASSERT_EQ(buttons.size(), 1u);
  ActionButton* link = buttons[0];
  EXPECT_EQ(link->type, kButtonPageLink);
  EXPECT_EQ(link->state, second->id);
  EXPECT_GE(there->extra, 1);
  EXPECT_EQ(link->word2, there->extra);
  EXPECT_EQ(link->text, nullptr);
  // As the pointer sends it: the release reaches whatever shows then.
  PressRelease(FaceOf(link));
  EXPECT_EQ(SketchDocument::CurrentPageIndex(document->Engine()), 1);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// Each row of Edit > action buttons opens the new button's sheet on the
// page of its kind.
TEST_F(ProgramButtons, EachButtonRowOpensItsOwnPage) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  Sketch* sketch = ActiveSketch();
  const std::vector<GObj*> vertices = ObjectsOfRow(sketch, ToIndex(ConstraintRow::Free));
  ASSERT_GE(vertices.size(), 2u);
  const struct {
    const char* row;
    int selected;  // vertices selected first; -1: the last new button
    int32_t page;
    QString title;
  } rows[] = {
      {"隐藏/显示", 1, kPropertiesHideShowPage, QStringLiteral("隐藏/显示")},
      {"动画", 1, kPropertiesAnimationPage, QStringLiteral("动画")},
      {"移动", 2, kPropertiesMovePage, QStringLiteral("移动")},
      {"滚动", 1, kPropertiesScrollPage, QStringLiteral("滚动")},
      {"系列", -1, kPropertiesSeriesPage, QStringLiteral("系列按钮")},
      {"链接", 0, kPropertiesLinkPage, QStringLiteral("链接")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.row);
    if (row.selected >= 0) {
      Click(kEmptyPaper);
      for (int i = 0; i < row.selected; ++i) {
        Click(ClientOf(vertices[static_cast<size_t>(i)]),
              i == 0 ? Qt::NoModifier : Qt::ShiftModifier);
      }
    }
    int32_t opened = -1;
    QString title;
    OnModal([&opened, &title](QWidget* w) {
      auto* sheet = qobject_cast<ObjectPropertiesSheet*>(w);
      ASSERT_NE(sheet, nullptr) << w->metaObject()->className();
      PropertyPage* page = sheet->ActivePage();
      ASSERT_NE(page, nullptr);
      opened = page->PageId();
      title = sheet->Tabs()->tabText(sheet->Tabs()->indexOf(page));
      EXPECT_TRUE(ClickControl(w, kControlIdOk));
    });
    ASSERT_TRUE(Menu({"编辑", "操作类按钮", row.row}));
    ClearModalSteps();
    EXPECT_EQ(opened, row.page);
    EXPECT_EQ(title, row.title);
  }
  EXPECT_EQ(Buttons().size(), 6u);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// A link in a one-page document is a link to an address: the page choice
// is off and the note says why; Alt with the choice's letter reaches it.
TEST_F(ProgramButtons, ALinkInAOnePageDocumentOffersOnlyTheAddress) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  Click(kEmptyPaper);
  bool checked = false;
  OnModal([&checked](QWidget* w) {
    auto* sheet = qobject_cast<ObjectPropertiesSheet*>(w);
    ASSERT_NE(sheet, nullptr) << w->metaObject()->className();
    auto* dialog = qobject_cast<ButtonPage*>(sheet->ActivePage());
    ASSERT_NE(dialog, nullptr);
    QLineEdit* address = dialog->AddressField();
    ASSERT_NE(address, nullptr);
    QAbstractButton* web = dialog->Choice(1204);
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->text(), QStringLiteral("超级链接(&U)："));
    // One page: the button can only link to an address.
    EXPECT_TRUE(web->isChecked());
    EXPECT_FALSE(dialog->Choice(1203)->isEnabled());
    EXPECT_TRUE(address->isEnabled());
    EXPECT_TRUE(Control(dialog, 1212)->isVisibleTo(dialog));
    EXPECT_FALSE(dialog->PageChoice()->isVisibleTo(dialog));
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet, 2000));
    sheet->OkButton()->setFocus();
    QTest::keyClick(sheet, Qt::Key_U, Qt::AltModifier);
    EXPECT_TRUE(web->hasFocus());
    checked = true;
    EXPECT_TRUE(ClickControl(w, kControlIdOk));
  });
  ASSERT_TRUE(Menu({"编辑", "操作类按钮", "链接"}));
  EXPECT_TRUE(checked) << "no dialog opened";
}

// The Animation row opens the new button's animation page over its
// targets; OK keeps the button with what the page set, Cancel takes it
// away again.
TEST_F(ProgramButtons, TheAnimationRowOpensTheAnimationPage) {
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    ASSERT_NE(NewSketch(), nullptr);
    GObj* parameter = MakeParameter(QStringLiteral("1"));
    ASSERT_NE(parameter, nullptr);
    ASSERT_TRUE(Command(kSelectAllRecord));
    bool opened = false;
    OnModal([&opened, ok](QWidget* w) {
      auto* sheet = qobject_cast<ObjectPropertiesSheet*>(w);
      ASSERT_NE(sheet, nullptr) << w->metaObject()->className();
      auto* animation = qobject_cast<AnimationPropertyPage*>(sheet->ActivePage());
      ASSERT_NE(animation, nullptr);
      AnimationPage* page = animation->Animation();
      ASSERT_NE(page, nullptr);
      opened = true;
      EXPECT_EQ(page->Targets()->count(), 1);
      // A value target changes within a range; it has no speed menu.
      EXPECT_FALSE(page->Low()->isHidden());
      EXPECT_FALSE(page->High()->isHidden());
      EXPECT_TRUE(page->Speed()->isHidden());
      TypeInto(page->High(), QStringLiteral("5"));
      EXPECT_TRUE(ClickControl(w, ok ? kControlIdOk : kControlIdCancel));
    });
    ASSERT_TRUE(Menu({"编辑", "操作类按钮", "动画"}));
    EXPECT_TRUE(opened) << "no sheet opened";
    const std::vector<ActionButton*> buttons = Buttons();
    if (!ok) {
      EXPECT_TRUE(buttons.empty());
    } else {
      ASSERT_EQ(buttons.size(), 1u);
      // The button's records are read in its sketch, as the program reads
      // them.
      AnimationPageData data;
      ASSERT_NE(ActiveSketch(), nullptr);
      ASSERT_TRUE(LoadAnimationPage(*ActiveSketch(), buttons[0], &data));
      ASSERT_EQ(data.records.size(), 1u);
      EXPECT_DOUBLE_EQ(UnpackReal32(data.records[0].high), 5.0);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
  }
}

// A button whose dialog is cancelled goes, and the view shows the paper
// where its face was, not a picture of a button that no longer exists.
TEST_F(ProgramButtons, ACancelledNewButtonLeavesNoPictureBehind) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  Click(kEmptyPaper);
  Settle();
  const QImage before = ViewImage();
  OnModal([](QWidget* w) { EXPECT_TRUE(ClickControl(w, kControlIdCancel)); });
  ASSERT_TRUE(Menu({"编辑", "操作类按钮", "链接"}));
  ASSERT_EQ(PendingModalSteps(), 0u) << "no dialog opened";
  Settle();
  EXPECT_TRUE(Buttons().empty());
  EXPECT_TRUE(ViewImage() == before) << "the cancelled button is still drawn";
}

TEST_F(ProgramButtons, UndoingAnAnimationGivesTheParameterItsValueBack) {
  ASSERT_NE(NewSketch(), nullptr);
  GObj* parameter = MakeParameter(QStringLiteral("1"));
  ASSERT_NE(parameter, nullptr);
  ASSERT_DOUBLE_EQ(AsValueObject(parameter)->value, 1.0);
  // The sketch holds the parameter alone.
  ASSERT_TRUE(Command(kSelectAllRecord));
  ASSERT_EQ(ActiveSketch()->selectionHead, parameter->self);
  ASSERT_EQ(ActiveSketch()->At(parameter->nextSelected), nullptr);

  ASSERT_TRUE(Command(kAnimateRecord));
  Settle(600);
  ASSERT_TRUE(Command(kStopAnimationRecord));
  ASSERT_GT(AsValueObject(parameter)->value, 1.0) << "the animation did not run";

  ASSERT_TRUE(Command(kUndoRecord));
  EXPECT_DOUBLE_EQ(AsValueObject(parameter)->value, 1.0);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
