// File ▸ 文档选项 in the program as main wires it: the Pages and Tools
// views with their captions and states, blank pages and copies of the pages
// of other open documents from the add button's menu, reordering by
// dragging, the group of page-link buttons whose page is gone, and the
// name field's limit. Also the collection browser a collection link opens.
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QUrl>

#include "app/documents/document_class.h"
#include "app/documents/document_options.h"
#include "app/links/collection_browser.h"
#include "app/links/link_opener.h"
#include "dialogs/base/control_id.h"
#include "doc_options_steps.h"
#include "document/engine_document.h"
#include "document/page.h"
#include "document/page_management.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/strings/messages.h"
#include "interaction/action_button.h"
#include "program_fixture.h"

namespace vel {
namespace program_testing {
namespace {

class DocOptionsScenario : public ProgramFixture {
 protected:
  // File ▸ 文档选项 with the step run inside the dialog.
  bool RunDocOptions(ModalStep step) {
    OnModal(std::move(step));
    const bool ran = Menu({QStringLiteral("文件"), QStringLiteral("文档选项")});
    EXPECT_EQ(PendingModalSteps(), 0u);
    return ran;
  }
  // A new document with `pages` pages (blank pages added in the dialog).
  SketchDocument* NewDocumentWithPages(int pages) {
    VelAppDoc* document = NewSketch();
    if (document == nullptr) return nullptr;
    if (pages > 1) {
      RunDocOptions([pages](QWidget* window) {
        DocumentOptionsDialog* dialog = DocOptionsOf(window);
        ASSERT_NE(dialog, nullptr);
        for (int i = 1; i < pages; ++i) {
          EXPECT_TRUE(ChooseFromAddMenu(dialog, {QStringLiteral("空白页面")}));
        }
        EXPECT_EQ(dialog->List()->count(), pages);
        // The new page is the one selected and shown.
        EXPECT_EQ(dialog->List()->currentRow(), pages - 1);
        dialog->accept();
      });
    }
    return document->Engine();
  }
  static std::vector<PageRecord*> Pages(const SketchDocument* document) { return document->pages; }
  static void TypeName(QLineEdit* field, const QString& text) {
    QTest::mouseClick(field, Qt::LeftButton);
    field->selectAll();
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(field, &commit);
  }
};

// A one-page document: no deleting its page, no page tabs to switch; the
// Tools view of a document without tools shows the note instead of the
// list; each view has its own captions.
TEST_F(DocOptionsScenario, AOnePageDocumentAndAnEmptyToolsView) {
  ASSERT_NE(NewDocumentWithPages(1), nullptr);
  ASSERT_TRUE(RunDocOptions([](QWidget* window) {
    DocumentOptionsDialog* dialog = DocOptionsOf(window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("文档选项"));
    EXPECT_TRUE(dialog->PagesRadio()->isChecked());
    EXPECT_EQ(dialog->DeleteButton()->text(), QStringLiteral("删除页(&R)"));
    EXPECT_FALSE(dialog->DeleteButton()->isEnabled());
    EXPECT_EQ(dialog->ToggleBox()->text(), QStringLiteral("显示页切换(&T)"));
    EXPECT_FALSE(dialog->ToggleBox()->isEnabled());
    EXPECT_TRUE(dialog->AddButton()->isEnabled());
    EXPECT_EQ(dialog->NameLabel()->text(), QStringLiteral("页名称(&P)："));
    EXPECT_EQ(dialog->NameEdit()->text(), QStringLiteral("1"));
    EXPECT_TRUE(dialog->List()->isVisible());
    EXPECT_FALSE(dialog->Note()->isVisible());
    EXPECT_FALSE(dialog->LinksGroup()->isVisible());

    QTest::mouseClick(dialog->ToolsRadio(), Qt::LeftButton);
    EXPECT_EQ(dialog->CurrentView(), DocumentOptionsDialog::kToolsView);
    EXPECT_EQ(dialog->AddButton()->text(), QStringLiteral("复制工具(&C)"));
    EXPECT_EQ(dialog->DeleteButton()->text(), QStringLiteral("删除工具(&R)"));
    EXPECT_EQ(dialog->ToggleBox()->text(), QStringLiteral("显示脚本视图(&S)"));
    EXPECT_EQ(dialog->NameLabel()->text(), QStringLiteral("工具名(&T)："));
    EXPECT_TRUE(dialog->Note()->isVisible());
    EXPECT_FALSE(dialog->List()->isVisible());
    EXPECT_FALSE(dialog->NameEdit()->isVisible());
    EXPECT_FALSE(dialog->DeleteButton()->isEnabled());
    // Nothing offers a tool to copy.
    EXPECT_FALSE(dialog->AddButton()->isEnabled());
    EXPECT_TRUE(dialog->ToggleBox()->isEnabled());

    QTest::mouseClick(dialog->PagesRadio(), Qt::LeftButton);
    EXPECT_TRUE(dialog->List()->isVisible());
    EXPECT_FALSE(dialog->Note()->isVisible());
    EXPECT_EQ(dialog->DeleteButton()->text(), QStringLiteral("删除页(&R)"));
    dialog->reject();
  }));
}

// Three pages: dropping page 1 on the second place changes nothing (it
// would land where it is); dropping it below the last page moves it to the
// end. With two pages or more the page-tab box can be ticked.
TEST_F(DocOptionsScenario, DraggingAPageBelowTheLastMovesItToTheEnd) {
  SketchDocument* engine = NewDocumentWithPages(3);
  ASSERT_NE(engine, nullptr);
  const std::vector<PageRecord*> before = Pages(engine);
  ASSERT_EQ(before.size(), 3u);
  ASSERT_TRUE(RunDocOptions([&](QWidget* window) {
    DocumentOptionsDialog* dialog = DocOptionsOf(window);
    ASSERT_NE(dialog, nullptr);
    DocOptionsListBox* list = dialog->List();
    EXPECT_TRUE(dialog->DeleteButton()->isEnabled());
    EXPECT_TRUE(dialog->ToggleBox()->isEnabled());

    DragDocOptionsRow(list, 0, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(Pages(engine), before);
    EXPECT_FALSE(list->IsDragging());
    EXPECT_EQ(list->InsertMark(), -1);

    // Just below the last row: the place after it.
    const QRect last = list->visualItemRect(list->item(2));
    DragDocOptionsRow(list, 0, QPoint(last.center().x(), last.bottom() + last.height() / 2));
    EXPECT_EQ(Pages(engine), (std::vector<PageRecord*>{before[1], before[2], before[0]}));
    // The moved page stays selected and shown.
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_EQ(engine->currentPage, before[0]);
    dialog->accept();
  }));
  EXPECT_EQ(Pages(engine), (std::vector<PageRecord*>{before[1], before[2], before[0]}));
}

// While an entry is dragged the band marks where it would go and the
// pointer says whether it can go there.
TEST_F(DocOptionsScenario, TheInsertionBandFollowsThePointer) {
  ASSERT_NE(NewDocumentWithPages(2), nullptr);
  ASSERT_TRUE(RunDocOptions([](QWidget* window) {
    DocumentOptionsDialog* dialog = DocOptionsOf(window);
    ASSERT_NE(dialog, nullptr);
    DocOptionsListBox* list = dialog->List();
    list->BeginDrag();
    const QRect second = list->visualItemRect(list->item(1));
    EXPECT_EQ(list->Dragging(second.center()), 1);
    const QRect band = list->InsertBarRect(1);
    EXPECT_EQ(band.height(), DocOptionsListBox::kInsertBarHeight);
    EXPECT_EQ(band.top(), second.top() - DocOptionsListBox::kInsertBarHeight / 2);
    EXPECT_EQ(list->viewport()->cursor().shape(), Qt::SizeVerCursor);
    // Far below the entries there is no place.
    EXPECT_EQ(list->Dragging(QPoint(second.center().x(), second.bottom() + 3 * second.height())),
              -1);
    EXPECT_EQ(list->viewport()->cursor().shape(), Qt::ForbiddenCursor);
    list->CancelDrag();
    EXPECT_EQ(list->InsertMark(), -1);
    dialog->reject();
  }));
}

// All pages of another open three-page document "a.vel": the unnamed
// copies are named after it, a:1, a:2 and a:3; a named page keeps its
// name. Cancel takes the copies back.
TEST_F(DocOptionsScenario, CopyingAllPagesOfAnotherDocumentNamesTheCopies) {
  SketchDocument* source = NewDocumentWithPages(3);
  ASSERT_NE(source, nullptr);
  ASSERT_FALSE(SaveAs(work.filePath(QStringLiteral("a.vel"))).isEmpty());
  SketchDocument* target = NewDocumentWithPages(1);
  ASSERT_NE(target, nullptr);
  ASSERT_NE(target, source);
  ASSERT_TRUE(RunDocOptions([&](QWidget* window) {
    DocumentOptionsDialog* dialog = DocOptionsOf(window);
    ASSERT_NE(dialog, nullptr);
    QStringList top;
    EXPECT_TRUE(ChooseFromAddMenu(
        dialog, {QStringLiteral("复制"), QStringLiteral("a.vel"), QStringLiteral("所有页面")},
        &top));
    EXPECT_EQ(top, (QStringList{QStringLiteral("增加页(&A)"), QStringLiteral("空白页面(&B)"),
                                QStringLiteral("复制(&D)")}));
    ASSERT_EQ(dialog->List()->count(), 4);
    EXPECT_EQ(dialog->List()->item(1)->text(), QStringLiteral("a:1"));
    EXPECT_EQ(dialog->List()->item(2)->text(), QStringLiteral("a:2"));
    EXPECT_EQ(dialog->List()->item(3)->text(), QStringLiteral("a:3"));
    // The last copy is selected, its name in the field.
    EXPECT_EQ(dialog->List()->currentRow(), 3);
    EXPECT_EQ(dialog->NameEdit()->text(), QStringLiteral("a:3"));
    dialog->accept();
  }));
  ASSERT_EQ(SketchDocument::PageCount(target), 4);
  EXPECT_EQ(PageAt(target, 1)->sketch->name, u"a:1");
  EXPECT_EQ(PageAt(target, 3)->sketch->name, u"a:3");
  EXPECT_EQ(SketchDocument::PageCount(source), 3);

  ASSERT_TRUE(RunDocOptions([](QWidget* window) {
    DocumentOptionsDialog* dialog = DocOptionsOf(window);
    ASSERT_NE(dialog, nullptr);
    // A single page of another document is one item of its own.
    EXPECT_TRUE(ChooseFromAddMenu(
        dialog, {QStringLiteral("复制"), QStringLiteral("a.vel"), QStringLiteral("2")}));
    EXPECT_EQ(dialog->List()->count(), 5);
    dialog->reject();
  }));
  EXPECT_EQ(SketchDocument::PageCount(target), 4);
}

// A page whose link button's target page was deleted: the group shows and
// the dialog reaches 12 pixels below it; 选择按钮 selects the button.
TEST_F(DocOptionsScenario, ABrokenPageLinkShowsTheGroupAndItsButtonIsSelected) {
  SketchDocument* engine = NewDocumentWithPages(2);
  ASSERT_NE(engine, nullptr);
  Sketch* first = PageAt(engine, 0)->sketch;
  ButtonCreateOptions options;
  options.recordUndo = false;
  options.singlePageDocument = false;
  options.linkedPageId = PageAt(engine, 1)->id;
  ActionButton* link = CreateActionButton(first, kButtonPageLink, {}, options);
  ASSERT_NE(link, nullptr);
  link->state = PageAt(engine, 1)->id;
  ASSERT_EQ(SelectBrokenPageLinks(first, false, engine), 0);

  // The second page goes, with both questions answered Yes.
  OnModal([](QWidget* window) {
    DocumentOptionsDialog* dialog = DocOptionsOf(window);
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->List()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      dialog->List()->visualItemRect(dialog->List()->item(1)).center());
    QTest::mouseClick(dialog->DeleteButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->List()->count(), 1);
    dialog->accept();
  });
  AnswerMessageBox(QMessageBox::Yes);
  AnswerMessageBox(QMessageBox::Yes);
  ASSERT_TRUE(Menu({QStringLiteral("文件"), QStringLiteral("文档选项")}));
  ClearModalSteps();
  ASSERT_EQ(SketchDocument::PageCount(engine), 1);
  ASSERT_EQ(SelectBrokenPageLinks(first, false, engine), 1);
  GObj* button = link;
  ClearSelection(*first);
  ASSERT_FALSE(IsSelected(button));

  ASSERT_TRUE(RunDocOptions([&](QWidget* window) {
    DocumentOptionsDialog* dialog = DocOptionsOf(window);
    ASSERT_NE(dialog, nullptr);
    QGroupBox* group = dialog->LinksGroup();
    ASSERT_TRUE(group->isVisible());
    EXPECT_EQ(group->title(), QStringLiteral("损坏的链接"));
    EXPECT_TRUE(dialog->SelectButtonsButton()->isEnabled());
    EXPECT_EQ(dialog->height(), group->geometry().bottom() + 1 + kDocOptionsGroupBottomMargin);
    QTest::mouseClick(dialog->SelectButtonsButton(), Qt::LeftButton);
    EXPECT_TRUE(IsSelected(button));
    // The Tools view has no such group.
    QTest::mouseClick(dialog->ToolsRadio(), Qt::LeftButton);
    EXPECT_FALSE(group->isVisible());
    dialog->reject();
  }));
}

// The name field holds what the page can keep: 80 characters, and what is
// typed there is what the page is called. Letters of the buttons'
// mnemonics go into the field. A double click on a page is OK.
TEST_F(DocOptionsScenario, TheNameFieldKeepsEightyCharactersAndADoubleClickIsOk) {
  SketchDocument* engine = NewDocumentWithPages(2);
  ASSERT_NE(engine, nullptr);
  const QString longName(100, QChar(u'页'));
  ASSERT_TRUE(RunDocOptions([&](QWidget* window) {
    DocumentOptionsDialog* dialog = DocOptionsOf(window);
    ASSERT_NE(dialog, nullptr);
    QListWidget* list = dialog->List();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->item(0)).center());
    // A character outside the basic plane across the limit goes whole.
    TypeName(dialog->NameEdit(), QString(79, u'a') + QStringLiteral("\U0001D400"));
    EXPECT_EQ(dialog->NameEdit()->text(), QString(79, u'a'));
    TypeName(dialog->NameEdit(), longName);
    EXPECT_EQ(dialog->NameEdit()->text().size(), kPageTitleLimit);
    // The letters of 增加页(&A), 删除页(&R), 显示页切换(&T) are typed.
    QTest::keyClicks(dialog->NameEdit(), QStringLiteral("art"));
    EXPECT_EQ(dialog->NameEdit()->text().size(), kPageTitleLimit);
    dialog->NameEdit()->setText(QString());
    QTest::keyClicks(dialog->NameEdit(), QStringLiteral("art"));
    EXPECT_EQ(dialog->NameEdit()->text(), QStringLiteral("art"));
    EXPECT_EQ(list->count(), 2);
    TypeName(dialog->NameEdit(), longName);
    // Another page chosen: the name goes to the first page on the way.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                       list->visualItemRect(list->item(1)).center());
  }));
  EXPECT_EQ(PageAt(engine, 0)->sketch->name, longName.left(kPageTitleLimit).toStdU16String());
  // The double click closed with OK on the second page.
  EXPECT_EQ(SketchDocument::CurrentPageIndex(engine), 1);
}

// A collection link opens the browser: its caption and buttons, the
// collection's title, Open enabled for one collection and not for two. A
// nested collection opened from it comes into the same browser, and
// Cancel answers 105.
TEST_F(DocOptionsScenario, TheCollectionBrowserTakesANestedCollection) {
  auto write = [this](const QString& name, const QByteArray& text) {
    QFile file(work.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  };
  write(QStringLiteral("set.rdb"),
        "[CollectionInfo]\nDescription=Lessons\n"
        "[Document]\nPrimaryDescription=One\nURL=one.vel\n"
        "[Document]\nPrimaryDescription=Two\nURL=two.vel\n"
        "[Document]\nPrimaryDescription=More\nURL=more.rdb\n"
        "[Document]\nPrimaryDescription=Other\nURL=other.rdb\n");
  write(QStringLiteral("more.rdb"),
        "[CollectionInfo]\nDescription=More lessons\n"
        "[Document]\nPrimaryDescription=Three\nURL=three.vel\n");
  int runs = 0;
  OnModal([&](QWidget* window) {
    ++runs;
    auto* browser = qobject_cast<CollectionBrowserDialog*>(window);
    ASSERT_NE(browser, nullptr) << window->metaObject()->className();
    EXPECT_EQ(OpenCollectionBrowser(), browser);
    EXPECT_EQ(browser->windowTitle(), QStringLiteral("远程文件浏览器"));
    EXPECT_EQ(browser->OpenButton()->text(), QStringLiteral("打开"));
    EXPECT_EQ(browser->CancelButton()->text(), QStringLiteral("取消"));
    EXPECT_EQ(browser->TitleField()->text(), QStringLiteral("Lessons"));
    QListWidget* list = browser->List();
    ASSERT_EQ(list->count(), 4);
    EXPECT_FALSE(browser->OpenButton()->isEnabled());
    const auto click = [list](int row, Qt::KeyboardModifiers modifiers) {
      QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                        list->visualItemRect(list->item(row)).center());
    };
    // One collection alone opens; two together do not; with a document
    // among them they do.
    click(2, Qt::NoModifier);
    EXPECT_TRUE(browser->OpenButton()->isEnabled());
    click(3, Qt::ControlModifier);
    EXPECT_EQ(browser->SelectedItems(), (std::vector<int32_t>{2, 3}));
    EXPECT_FALSE(browser->OpenButton()->isEnabled());
    click(0, Qt::ControlModifier);
    EXPECT_TRUE(browser->OpenButton()->isEnabled());
    // The nested collection alone: opening it refills this browser.
    click(2, Qt::NoModifier);
    ASSERT_TRUE(browser->OpenButton()->isEnabled());
    QTest::mouseClick(browser->OpenButton(), Qt::LeftButton);
    EXPECT_TRUE(browser->isVisible());
    EXPECT_EQ(browser->TitleField()->text(), QStringLiteral("More lessons"));
    ASSERT_EQ(list->count(), 1);
    QTest::mouseClick(browser->CancelButton(), Qt::LeftButton);
  });
  const QString link = QUrl::fromLocalFile(work.filePath(QStringLiteral("set.rdb"))).toString();
  const LinkEnvironment environment = CurrentLinkEnvironment();
  EXPECT_EQ(OpenLink(environment, QString(), link, LinkOrigin::kDocument), kMessageSilentCancel);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(OpenCollectionBrowser(), nullptr);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
