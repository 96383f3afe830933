// The packager's window on the offscreen platform, with the file dialogs and
// message boxes answered by a recording stand-in.
#include "packaging/packager/packager_form.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QUrl>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "packaging/format/packaged_exe.h"
#include "packaging/format/zlib_stream.h"
#include "packaging/packager/carrier.h"
#include "packaging/packager/packager_prompts.h"
#include "packaging_test_support.h"

namespace vel {
namespace {

using testing::PatternBytes;
using testing::ReadBytes;
using testing::WriteBytes;

constexpr PayloadLayout kSmall = testing::kSmallLayout;

// packButtonEnabled holds the pack button's state at the moment the box was shown, which cannot be
// learnt afterwards because the button is enabled again by then.
struct ShownBox {
  QString caption;
  QString text;
  bool packButtonEnabled = false;
};

// What the window asked and what it was told.
struct PromptLog {
  // The two answers are set by a test before it clicks; an empty one stands for a cancelled
  // dialog.
  QString documentAnswer;
  QString iconAnswer;
  int documentAsks = 0;
  int iconAsks = 0;
  std::vector<ShownBox> boxes;
  std::vector<ShownBox> abouts;
  // Not owned. MakeForm points it at the button of the newest form, and it is null while the first
  // form is being built.
  QWidget* packButton = nullptr;
};

// Answers at once instead of opening dialogs, so a click in a test runs to its end without an
// event loop. The form owns this object, but the log belongs to the fixture and must outlive the
// form.
class RecordingPrompts : public PackagerPrompts {
 public:
  explicit RecordingPrompts(PromptLog* log) : log_(log) {}
  QString ChooseDocument(QWidget*) override {
    ++log_->documentAsks;
    return log_->documentAnswer;
  }
  QString ChooseIcon(QWidget*) override {
    ++log_->iconAsks;
    return log_->iconAnswer;
  }
  void Inform(QWidget*, const QString& caption, const QString& text) override {
    // Runs inside the window's call, so the button is read while the message would still be on
    // screen. A log without a button records false.
    log_->boxes.push_back({caption, text, log_->packButton && log_->packButton->isEnabled()});
  }
  void About(QWidget*, const QString& caption, const QString& text) override {
    // The button state is not looked at for the about box, so false here says nothing about it.
    log_->abouts.push_back({caption, text, false});
  }

 private:
  PromptLog* log_;
};

// Members are public because the case tables reach them from lambdas through a PackagerFormTest
// reference.
class PackagerFormTest : public ::testing::Test {
 public:
  // Only the paths are set here. No carrier exists until a test calls WriteCarrierFile, so tests
  // that never pack can do without one.
  void SetUp() override {
    ASSERT_EQ(mkdir((folder / "tmp").c_str(), 0700), 0);
    sources.tempRoot = folder / "tmp";
    sources.carrierPath = folder / "packager";
    sources.layout = kSmall;
    form = MakeForm();
  }

  // Passes the current sources to the constructor, so a test that changes them makes a new form
  // afterwards. When the result is assigned to form, the new window is built and its button is
  // logged before the old window is destroyed, so the log is never left with the old button.
  std::unique_ptr<PackagerForm> MakeForm() {
    auto made = std::make_unique<PackagerForm>(sources, std::make_unique<RecordingPrompts>(&log));
    log.packButton = made->findChild<QPushButton*>(QStringLiteral("Button2"));
    made->show();
    return made;
  }

  // Finds a widget by its object name. A missing one is reported by that name and comes back as
  // null; EXPECT is used because the function returns a value.
  template <typename T>
  T* Child(const char* name) {
    T* child = form->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
  QCheckBox* Box(const char* name) { return Child<QCheckBox>(name); }
  QString Text(const char* name) { return Child<QLineEdit>(name)->text(); }
  static QString Q(const std::string& path) { return QString::fromStdString(path); }

  // A drag over the output edit that ends in a drop: the edit takes no
  // files, so both reach the window as they would under the pointer.
  void Drop(const std::vector<std::string>& paths) {
    QList<QUrl> urls;
    for (const std::string& path : paths) urls.push_back(QUrl::fromLocalFile(Q(path)));
    // The events keep only a pointer to this object, so it has to live until both have been sent.
    QMimeData mime;
    mime.setUrls(urls);
    QWidget* target = Child<QLineEdit>("Editoutfile");
    // The enter event must come first, since Qt hands a drop to the widget that accepted the drag
    // before it.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
  }

  // A real icon file, as the window loads icons through Qt's reader.
  std::string WriteIcon(const std::string& name, size_t padTo = 0) {
    // With padTo set, the file is resized to that many bytes, using zeros. An ICO directory finds
    // its images by offset and length, so the added tail leaves the picture readable and changes
    // only the file's size.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const std::string path = folder / name;
    EXPECT_TRUE(image.save(Q(path), "ICO"));
    if (padTo > 0) {
      std::vector<uint8_t> bytes = ReadBytes(path);
      bytes.resize(padTo, 0);
      WriteBytes(path, bytes);
    }
    return path;
  }

  // Writes the carrier from 900 pattern bytes and the fixture's stub and program, so that a packed
  // file can be compared with those two members. The ASSERT leaves only this helper, not the test
  // that called it.
  void WriteCarrierFile() {
    VectorSink sink;
    ASSERT_TRUE(WriteCarrier(PatternBytes(900, 1), stub, program, sink));
    WriteBytes(sources.carrierPath, sink.bytes);
  }

  // The answer has to be in the log before the click, because the click asks for it at once. An
  // empty path acts as a cancelled dialog.
  void ChooseDocument(const std::string& path) {
    log.documentAnswer = Q(path);
    Child<QPushButton>("Button1")->click();
  }

  testing::ScratchFolder folder;
  PackRequest sources;
  PromptLog log;
  // Declared after folder, sources and log, so it is destroyed before them and its prompts never
  // hold a dangling log.
  std::unique_ptr<PackagerForm> form;
  // The stub's 2500 bytes come back as the options offset in the trailer, and the program's 1000
  // bytes match the image length of the small layout.
  std::vector<uint8_t> stub = PatternBytes(2500, 2);
  std::vector<uint8_t> program = PatternBytes(1000, 3);
  std::vector<uint8_t> document = PatternBytes(4321, 4);
};

TEST_F(PackagerFormTest, PartsHaveTheirCaptionsAndDefaults) {
  EXPECT_EQ(form->size(), QSize(554, 440));
  // Equal minimum and maximum sizes mean that the window cannot be resized.
  EXPECT_EQ(form->minimumSize(), form->maximumSize());
  EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(form->acceptDrops());

  struct Part {
    const char* name;
    const char* text;
  };
  const Part parts[] = {
      {"groupbox2", "需要打包的Vel文件与打包后的EXE文件"},
      {"Button1", "<<<"},
      {"GroupBox1", "综合设置"},
      {"lbl2", "将指定的分辨率："},
      {"lbl3", "×"},
      {"grp1", "修改打包后课件图标"},
      {"lbl1", "说明：自定义图标格式为ICON，且尺寸为128×128以内"},
      {"Button2", "打    包"},
      {"Button3", "关于"},
  };
  for (const Part& part : parts) {
    const QWidget* widget = Child<QWidget>(part.name);
    ASSERT_NE(widget, nullptr);
    // A group box keeps its caption in the title property, while the labels and buttons in this
    // table use text.
    const char* property = widget->inherits("QGroupBox") ? "title" : "text";
    EXPECT_EQ(widget->property(property).toString(), QString::fromUtf8(part.text)) << part.name;
  }

  struct Check {
    const char* name;
    const char* caption;
    bool ticked;
  };
  const Check checks[] = {
      {"chktitle", "隐藏标题栏", true},
      {"chkmenu", "隐藏菜单(热键Ctrl+Alt+F4)", true},
      {"chktool", "隐藏工具栏(热键Ctrl+Alt+F5)", true},
      {"chkstatus", "隐藏任务栏", false},
      {"chksimple", "隐藏右键菜单(参赛课件)", false},
      {"chkScroll", "隐藏滚动条(多页面用翻页键)", false},
      {"chkNoSave", "去掉保存功能", true},
      {"chkFullScreen", "自动全屏(非全屏可以自行设置大小与位置，并保存在ini文件中)", true},
      {"chkScreen", "设定分辨率", false},
      {"chkICO", "自定义图标", false},
  };
  for (const Check& check : checks) {
    QCheckBox* box = Box(check.name);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QString::fromUtf8(check.caption)) << check.name;
    EXPECT_EQ(box->isChecked(), check.ticked) << check.name;
    EXPECT_TRUE(box->isEnabled()) << check.name;
  }

  // The input and icon paths can only come from a dialog or a drop, whereas the output path may
  // also be typed.
  EXPECT_TRUE(Child<QLineEdit>("Editinputfile")->isReadOnly());
  EXPECT_FALSE(Child<QLineEdit>("Editoutfile")->isReadOnly());
  EXPECT_TRUE(Child<QLineEdit>("edtico")->isReadOnly());
  EXPECT_TRUE(Text("Editinputfile").isEmpty());
  EXPECT_TRUE(Text("Editoutfile").isEmpty());
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  // Qt gives the screen size in logical pixels, and the edits must show physical ones: a width of
  // 800 at a ratio of 2 is shown as 1600.
  const QSize size = screen->size() * screen->devicePixelRatio();
  EXPECT_EQ(Text("edtX"), QString::number(size.width()));
  EXPECT_EQ(Text("edtY"), QString::number(size.height()));
  EXPECT_EQ(Child<QLabel>("img1")->size(), QSize(32, 32));
  EXPECT_TRUE(Child<QLabel>("img1")->hasScaledContents());

  // Escape leaves the window open.
  QTest::keyClick(form.get(), Qt::Key_Escape);
  EXPECT_TRUE(form->isVisible());
}

TEST_F(PackagerFormTest, EachBoxSetsItsOwnByteInFileOrder) {
  // The same nine bytes as a default PackagingFlags, so the boxes as first shown and the format's
  // defaults have to agree.
  const std::array<uint8_t, 9> defaults = {1, 0, 1, 1, 0, 0, 0, 1, 0};
  ASSERT_EQ(EncodePackagingFlags(form->Request().flags), defaults);
  const std::pair<const char*, size_t> cases[] = {
      {"chktitle", 0},
      {"chkstatus", 1},
      {"chkmenu", 2},
      {"chktool", 3},
      {"chkScroll", 4},
      {"chksimple", 5},
      {"chkFullScreen", 6} /* Windowed = not ticked */,
      {"chkNoSave", 7},
      {"chkScreen", 8},
  };
  // Comparing all nine bytes after each click also catches a box that disturbs a neighbour.
  // Unticking full screen clears the resolution box as well, but that is off already, so only byte
  // 6 changes.
  for (const auto& [name, byte] : cases) {
    SCOPED_TRACE(name);
    QCheckBox* box = Box(name);
    box->click();
    auto expected = defaults;
    // Flips the byte whichever way it stood: chktitle goes from 1 to 0, chkstatus from 0 to 1.
    expected[byte] ^= 1;
    EXPECT_EQ(EncodePackagingFlags(form->Request().flags), expected);
    box->click();
    EXPECT_EQ(EncodePackagingFlags(form->Request().flags), defaults);
  }
}

TEST_F(PackagerFormTest, ClearingFullScreenClearsAndDisablesTheResolution) {
  QCheckBox* fullScreen = Box("chkFullScreen");
  QCheckBox* resolution = Box("chkScreen");
  // Ticked first, so that the next click on full screen has something to clear.
  resolution->click();
  ASSERT_TRUE(resolution->isChecked());
  fullScreen->click();
  EXPECT_FALSE(resolution->isChecked());
  EXPECT_FALSE(resolution->isEnabled());
  EXPECT_TRUE(form->Request().flags.Windowed);
  EXPECT_FALSE(form->Request().flags.SetResolution);
  // Going back to full screen makes the box usable again but does not bring back the old tick.
  fullScreen->click();
  EXPECT_TRUE(resolution->isEnabled());
  EXPECT_FALSE(resolution->isChecked());
}

TEST_F(PackagerFormTest, ResolutionEditsTakeDigitsOnly) {
  for (const char* name : {"edtX", "edtY"}) {
    SCOPED_TRACE(name);
    QLineEdit* edit = Child<QLineEdit>(name);
    edit->setFocus();
    edit->clear();
    // The letter, dash, space and dot are dropped one by one, and the digits around them still
    // arrive, giving 1234.
    QTest::keyClicks(edit, QStringLiteral("1a2-3 .4"));
    // A full-width digit is no digit; QTest types only ASCII.
    QKeyEvent wide(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral(u"８"));
    QApplication::sendEvent(edit, &wide);
    EXPECT_EQ(edit->text(), QStringLiteral("1234"));
    // Backspace carries a control character as its text, which is no digit, so it is swallowed
    // like a letter and the edit keeps 1234.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("1234"));
    // Keys that type nothing still edit.
    QTest::keyClick(edit, Qt::Key_Home);
    // From the start of the line Delete removes the 1, which leaves 234.
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->text(), QStringLiteral("234"));
  }
}

TEST_F(PackagerFormTest, ChosenDocumentNamesTheOutput) {
  // No such file exists on disk; choosing a document only fills in the two paths. The output takes
  // the same folder and name with the ending changed to exe, and characters outside ASCII must
  // survive.
  ChooseDocument("/home/u/几何.vel");
  EXPECT_EQ(log.documentAsks, 1);
  EXPECT_EQ(Text("Editinputfile"), QStringLiteral(u"/home/u/几何.vel"));
  EXPECT_EQ(Text("Editoutfile"), QStringLiteral(u"/home/u/几何.exe"));
  // Cancelling keeps both.
  ChooseDocument("");
  EXPECT_EQ(log.documentAsks, 2);
  EXPECT_EQ(Text("Editinputfile"), QStringLiteral(u"/home/u/几何.vel"));
  EXPECT_EQ(Text("Editoutfile"), QStringLiteral(u"/home/u/几何.exe"));
}

TEST_F(PackagerFormTest, DroppedFilesByEnding) {
  // Endings are matched without regard to case, so VEL and Vel both count as documents.
  for (const char* name : {"lesson.VEL", "lesson.Vel", "notes.txt"}) WriteBytes(folder / name, {1});
  // Has the right ending, but its contents are plain text, so the icon must be refused for what it
  // holds.
  WriteBytes(folder / "fake.ico", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'c', 'o', 'n'});
  // A folder whose name ends like a document must not be taken for one.
  ASSERT_EQ(mkdir((folder / "folder.vel").c_str(), 0700), 0);
  const std::string icon = WriteIcon("picture.ICO");
  struct Case {
    std::vector<std::string> dropped;
    std::string input;  // empty: the document is not taken
    std::string icon;   // empty: the icon is not taken
  };
  // Only the first path of a drop counts. With notes.txt in front, the document behind it is
  // ignored; with the document in front, the icon behind it is.
  const Case cases[] = {
      {{folder / "lesson.VEL"}, folder / "lesson.VEL", ""},
      {{folder / "lesson.Vel"}, folder / "lesson.Vel", ""},
      {{icon}, "", icon},
      {{folder / "notes.txt"}, "", ""},
      {{folder / "folder.vel"}, "", ""},
      {{folder / "fake.ico"}, "", ""},
      {{folder / "notes.txt", folder / "lesson.VEL"}, "", ""},
      {{folder / "lesson.VEL", icon}, folder / "lesson.VEL", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dropped.front() + (c.dropped.size() > 1 ? " and more" : ""));
    // A new window for each case, so that paths and ticks from an earlier drop cannot pass for the
    // result of this one.
    form = MakeForm();
    Drop(c.dropped);
    EXPECT_EQ(Text("Editinputfile"), Q(c.input));
    // Cuts the three letters of the ending and adds exe, so lesson.VEL gives lesson.exe.
    EXPECT_EQ(Text("Editoutfile"),
              c.input.empty() ? QString() : Q(c.input.substr(0, c.input.size() - 3) + "exe"));
    EXPECT_EQ(Text("edtico"), Q(c.icon));
    EXPECT_EQ(Box("chkICO")->isChecked(), !c.icon.empty());
    EXPECT_EQ(Child<QLabel>("img1")->pixmap().isNull(), c.icon.empty());
    // A tick set by a drop opens no dialog.
    EXPECT_EQ(log.iconAsks, 0);
  }
}

TEST_F(PackagerFormTest, TickingTheIconBoxAsksForAnIcon) {
  const std::string icon = WriteIcon("picture.ico");
  // Begins like an icon file but breaks off before the number of images, so there is nothing to
  // load.
  WriteBytes(folder / "fake.ico", {0, 0, 1, 0});
  QCheckBox* box = Box("chkICO");
  struct Case {
    std::string answer;
    bool ticked;
  };
  // The order matters. The two refused answers come first, so the box is clear again before each
  // click and every click is a tick; the path also stays empty until the real icon is taken.
  const Case cases[] = {{"", false}, {folder / "fake.ico", false}, {icon, true}};
  int asks = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    log.iconAnswer = Q(c.answer);
    box->click();
    EXPECT_EQ(log.iconAsks, ++asks);
    EXPECT_EQ(box->isChecked(), c.ticked);
    EXPECT_EQ(Text("edtico"), c.ticked ? Q(icon) : QString());
  }
  // Clearing the box asks nothing and keeps the path; a tick set by the
  // program asks nothing either.
  box->click();
  EXPECT_FALSE(box->isChecked());
  EXPECT_EQ(Text("edtico"), Q(icon));
  // In Qt, setChecked does not emit clicked as click() does, so the dialog count must stay at the
  // three from the loop.
  box->setChecked(true);
  EXPECT_EQ(log.iconAsks, asks);
}

TEST_F(PackagerFormTest, PacksWhatTheFormShows) {
  WriteCarrierFile();
  WriteBytes(folder / "lesson.vel", document);
  // Also sets the output to lesson.exe in the same folder, which is where the result is read from
  // below.
  ChooseDocument(folder / "lesson.vel");
  // The drop ticks the icon box itself, so no answer for the icon dialog is needed.
  Drop({WriteIcon("picture.ico")});
  ASSERT_TRUE(Box("chkICO")->isChecked());
  // Turns saving back on, since the box starts ticked, and the next click turns the fixed
  // resolution on. Against the defaults, byte 7 becomes 0 and byte 8 becomes 1.
  Box("chkNoSave")->click();
  Box("chkScreen")->click();
  Child<QLineEdit>("edtX")->setText(QStringLiteral("1024"));
  Child<QLineEdit>("edtY")->setText(QStringLiteral("768"));

  Child<QPushButton>("Button2")->click();
  ASSERT_EQ(log.boxes.size(), 1u);
  EXPECT_EQ(log.boxes[0].caption, QStringLiteral(u"友情提示"));
  EXPECT_EQ(log.boxes[0].text, QStringLiteral(u"恭喜你，维创绘图文件打包成功！"));
  // The button stays disabled until the message has been seen.
  EXPECT_FALSE(log.boxes[0].packButtonEnabled);
  EXPECT_TRUE(log.packButton->isEnabled());

  PackagedExe read;
  ASSERT_EQ(ReadPackagedExeFile(folder / "lesson.exe", kSmall, &read), UnpackStatus::kOk);
  EXPECT_EQ(EncodePackagingFlags(read.flags), (std::array<uint8_t, 9>{1, 0, 1, 1, 0, 0, 0, 0, 1}));
  // The two typed numbers arrive as width and height, and the offset is the length of the stub,
  // 2500.
  EXPECT_EQ(read.trailer, (PackagedExeTrailer{1024, 768, 2500}));
  const std::vector<uint8_t> file = ReadBytes(folder / "lesson.exe");
  // On this system the icon leaves the stub as it is.
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 2500), stub);
  EXPECT_EQ(std::vector<uint8_t>(read.program().begin(), read.program().end()), program);
  EXPECT_EQ(std::vector<uint8_t>(read.document().begin(), read.document().end()), document);
}

// Each case spoils one thing, presses the pack button and expects exactly one message. The button
// must be disabled while the message is shown and enabled after it.
TEST_F(PackagerFormTest, EachFailureIsToldAndTheButtonComesBack) {
  struct Case {
    const char* name;
    std::function<void(PackagerFormTest&)> arrange;
    const char* message;
  };
  const Case cases[] = {
      {"NoDocument", [](PackagerFormTest&) {}, "你未导入Vel文件"},
      // The resolution is checked before the document.
      {"BadResolution",
       [](PackagerFormTest& t) {
         t.Box("chkScreen")->click();
         t.Child<QLineEdit>("edtX")->clear();
       },
       "分辨率设置不正确，请重新设置！"},
      {"ResolutionOutOfRange",
       [](PackagerFormTest& t) {
         t.ChooseDocument(t.folder / "lesson.vel");
         t.Box("chkScreen")->click();
         // Width and height are 16-bit values in the package, so 70000 is above the largest,
         // 65535. setText places it without going through the key filter.
         t.Child<QLineEdit>("edtX")->setText(QStringLiteral("70000"));
       },
       "分辨率设置不正确，请重新设置！"},
      {"NoCarrier",
       [](PackagerFormTest& t) {
         // Takes away the carrier that the loop has just written, so packing has no stub or
         // program to start from.
         unlink(t.sources.carrierPath.c_str());
         t.ChooseDocument(t.folder / "lesson.vel");
       },
       "打包失败！请再次尝试。"},
      {"IconTooLarge",
       [](PackagerFormTest& t) {
         t.ChooseDocument(t.folder / "lesson.vel");
         // One byte more than 1024 × 1024. The drop still takes the file because its picture can
         // be read; the refusal comes on packing.
         t.Drop({t.WriteIcon("large.ico", 1048577)});
       },
       "图标文件过大！请更换图标后再尝试。"},
      {"PackerNotStarted",
       [](PackagerFormTest& t) {
         // Names a program that does not exist, and the form is made again so that it is built
         // from the changed sources.
         t.sources.packerPath = t.folder / "no-upx";
         t.form = t.MakeForm();
         t.ChooseDocument(t.folder / "lesson.vel");
       },
       "打包失败，请重新尝试。"},
      {"OutputCannotBeWritten",
       [](PackagerFormTest& t) {
         t.ChooseDocument(t.folder / "lesson.vel");
         // The folder in this path is never created, so the output file cannot be opened.
         t.Child<QLineEdit>("Editoutfile")->setText(Q(t.folder / "missing/lesson.exe"));
       },
       "打包失败！请重新尝试。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Restores what an earlier case may have changed: the deleted carrier, the packer path, the
    // widgets and the logged boxes. Without this a case could fail for the reason of the one
    // before it.
    WriteCarrierFile();
    WriteBytes(folder / "lesson.vel", document);
    sources.packerPath.clear();
    form = MakeForm();
    log.boxes.clear();
    c.arrange(*this);
    Child<QPushButton>("Button2")->click();
    ASSERT_EQ(log.boxes.size(), 1u);
    EXPECT_EQ(log.boxes[0].caption, QStringLiteral(u"友情提示"));
    EXPECT_EQ(log.boxes[0].text, QString::fromUtf8(c.message));
    EXPECT_FALSE(log.boxes[0].packButtonEnabled);
    EXPECT_TRUE(log.packButton->isEnabled());
    // A failed run must leave no output behind. All cases share one folder, so a leftover would
    // also show up in the cases after it.
    EXPECT_FALSE(testing::Exists(folder / "lesson.exe"));
  }
}

TEST_F(PackagerFormTest, AboutBoxHasItsCaption) {
  Child<QPushButton>("Button3")->click();
  ASSERT_EQ(log.abouts.size(), 1u);
  EXPECT_EQ(log.abouts[0].caption, QStringLiteral(u"关于信息"));
  EXPECT_TRUE(log.abouts[0].text.contains(QStringLiteral(u"图标")));
  // The about text goes through its own prompt, so no ordinary message may be logged.
  EXPECT_TRUE(log.boxes.empty());
}

}  // namespace
}  // namespace vel
