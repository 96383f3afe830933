/*
 * Builds a window of fixed size, gathers a packing request from its controls and runs vel::Pack on
 * it. BuildParts creates and connects the controls before the constructor or any handler touches
 * them. Documents from the chooser or a drop go through SetDocument, icons through LoadIcon. The
 * controls themselves hold the user's choices: Request copies sources_ and lays their current
 * values over it each time it is called. PackDocument then packs on the GUI thread, and file
 * choices and messages all go through prompts_.
 */
#include "packaging/packager/packager_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGroupBox>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

#include "packaging/packager/packager_prompts.h"

namespace vel {

namespace {

// BuildParts places everything by fixed coordinates that fit this size: the group boxes end at 8 +
// 538 = 546 of 554, the bottom buttons at 394 + 34 = 428 of 440. A change here means moving the
// controls too.
constexpr int kClientWidth = 554;
constexpr int kClientHeight = 440;

// Pack opens files by byte strings, so the path is put into the encoding Qt uses for local file
// names.
std::string LocalPath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

// Typed characters other than digits never reach the resolution edits,
// Backspace included; keys that type nothing (arrows, Delete) still work.
class ResolutionEdit : public QLineEdit {
 public:
  ResolutionEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
    // Characters from an input method would bypass the key filter.
    setAttribute(Qt::WA_InputMethodEnabled, false);
  }

 protected:
  // An arrow key carries no text, so the loop finds nothing to refuse and the key goes on to
  // QLineEdit. Backspace is ruled out by its key code before the loop. This filters keys only;
  // Pack still parses the finished text.
  void keyPressEvent(QKeyEvent* event) override {
    bool typesOnlyDigits = event->key() != Qt::Key_Backspace;
    for (const char32_t c : event->text().toUcs4()) {
      if (!IsResolutionKey(c)) typesOnlyDigits = false;
    }
    if (!typesOnlyDigits) {
      // An accepted event goes no further, so a refused key does not reach the dialog's own key
      // handling either.
      event->accept();
      return;
    }
    QLineEdit::keyPressEvent(event);
  }
};

// The parent owns the box, and place is relative to that parent. The first tick is set before
// BuildParts connects any signal, so it runs no handler.
QCheckBox* CheckBox(const char* name, const QString& caption, bool ticked, QWidget* parent,
                    const QRect& place) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setChecked(ticked);
  box->setGeometry(place);
  return box;
}

// Takes a finished edit, because the resolution fields need a ResolutionEdit where the others are
// plain QLineEdits.
QLineEdit* Edit(const char* name, QLineEdit* edit, const QRect& place) {
  edit->setObjectName(QString::fromLatin1(name));
  edit->setGeometry(place);
  // Files dropped on an edit are the window's, not text for the edit.
  edit->setAcceptDrops(false);
  return edit;
}

QPushButton* Button(const char* name, const QString& caption, QWidget* parent, const QRect& place) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(place);
  // Enter in an edit must not press a button behind the user's back.
  button->setAutoDefault(false);
  return button;
}

QLabel* Label(const char* name, const QString& caption, QWidget* parent, const QRect& place) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(place);
  return label;
}

QString AboutText() {
  return QStringLiteral(
      u"维创绘图 5.05 课件打包工具 2.8 版\n"
      u"\n"
      u"功能：\n"
      u"1. 把一个维创绘图文件打包成一个压缩过的可执行文件，复制到别的电脑上直接运行；\n"
      u"2. 可设置课件启动时的选项，如隐藏菜单、工具栏、标题栏与任务栏，自动全屏等；\n"
      u"3. 维创绘图文件与图标文件都可以直接拖入本窗口；\n"
      u"4. 可以修改打包后课件的图标。\n"
      u"\n"
      u"致谢：zlib 与 UPX 的作者，以及提出建议的各位老师。");
}

}  // namespace

PackagerForm::PackagerForm(PackRequest sources, std::unique_ptr<PackagerPrompts> prompts,
                           QWidget* parent)
    : QDialog(parent),
      sources_(std::move(sources)),
      prompts_(prompts ? std::move(prompts) : MakeDialogPrompts()) {
  setObjectName(QStringLiteral("TForm1"));
  setWindowTitle(QStringLiteral(u"维创绘图 5.05 课件打包工具 2.8 版"));
  // CustomizeWindowHint drops the default decorations, so each wanted one is named. There is no
  // maximize button, in keeping with the fixed size.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  setFixedSize(kClientWidth, kClientHeight);
  setAcceptDrops(true);
  BuildParts();

  // Needs the edits from BuildParts. Without a primary screen their 800 and 600 stay, and the
  // window is not moved.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // The resolution is meant in device pixels, as the runner sets it.
    const QSize size = screen->size() * screen->devicePixelRatio();
    // A screen of 1280×720 logical pixels at a ratio of 1.5 gives 1920 and 1080 here.
    widthEdit_->setText(QString::number(size.width()));
    heightEdit_->setText(QString::number(size.height()));
    // rect() already has the fixed size, with its center at (276, 219). On an available area of
    // 1920×1040 at the origin, whose center is (959, 519), the window moves to (683, 300).
    move(screen->availableGeometry().center() - rect().center());
  }
}

PackagerForm::~PackagerForm() = default;

// Coordinates inside a group box count from that box, not from the window. The ticks given here
// are the defaults the user first sees. Full screen starts ticked and the resolution box enabled,
// the same state the handler below would produce.
void PackagerForm::BuildParts() {
  auto* files = new QGroupBox(QStringLiteral(u"需要打包的Vel文件与打包后的EXE文件"), this);
  files->setObjectName(QStringLiteral("groupbox2"));
  files->setGeometry(8, 6, 538, 84);
  inputEdit_ = Edit("Editinputfile", new QLineEdit(files), QRect(12, 22, 456, 24));
  // The path changes only through SetDocument, which sets the output path along with it. The
  // output edit stays open for typing.
  inputEdit_->setReadOnly(true);
  QPushButton* choose = Button("Button1", QStringLiteral("<<<"), files, QRect(474, 21, 52, 26));
  outputEdit_ = Edit("Editoutfile", new QLineEdit(files), QRect(12, 52, 514, 24));

  auto* options = new QGroupBox(QStringLiteral(u"综合设置"), this);
  options->setObjectName(QStringLiteral("GroupBox1"));
  options->setGeometry(8, 96, 538, 176);
  const int left = 12;
  const int right = 272;
  const int wide = 250;
  titleBox_ =
      CheckBox("chktitle", QStringLiteral(u"隐藏标题栏"), true, options, QRect(left, 22, wide, 22));
  menuBox_ = CheckBox("chkmenu", QStringLiteral(u"隐藏菜单(热键Ctrl+Alt+F4)"), true, options,
                      QRect(left, 46, wide, 22));
  toolBox_ = CheckBox("chktool", QStringLiteral(u"隐藏工具栏(热键Ctrl+Alt+F5)"), true, options,
                      QRect(left, 70, wide, 22));
  taskbarBox_ = CheckBox("chkstatus", QStringLiteral(u"隐藏任务栏"), false, options,
                         QRect(left, 94, wide, 22));
  contextMenuBox_ = CheckBox("chksimple", QStringLiteral(u"隐藏右键菜单(参赛课件)"), false, options,
                             QRect(right, 22, wide, 22));
  scrollBox_ = CheckBox("chkScroll", QStringLiteral(u"隐藏滚动条(多页面用翻页键)"), false, options,
                        QRect(right, 46, wide, 22));
  noSaveBox_ = CheckBox("chkNoSave", QStringLiteral(u"去掉保存功能"), true, options,
                        QRect(right, 70, wide, 22));
  fullScreenBox_ = CheckBox(
      "chkFullScreen", QStringLiteral(u"自动全屏(非全屏可以自行设置大小与位置，并保存在ini文件中)"),
      true, options, QRect(left, 118, 514, 22));
  resolutionBox_ = CheckBox("chkScreen", QStringLiteral(u"设定分辨率"), false, options,
                            QRect(left, 144, 110, 22));
  Label("lbl2", QStringLiteral(u"将指定的分辨率："), options, QRect(130, 146, 112, 20));
  widthEdit_ =
      Edit("edtX", new ResolutionEdit(QStringLiteral("800"), options), QRect(244, 144, 64, 22));
  Label("lbl3", QStringLiteral(u"×"), options, QRect(312, 146, 14, 20));
  heightEdit_ =
      Edit("edtY", new ResolutionEdit(QStringLiteral("600"), options), QRect(328, 144, 64, 22));

  auto* icon = new QGroupBox(QStringLiteral(u"修改打包后课件图标"), this);
  icon->setObjectName(QStringLiteral("grp1"));
  icon->setGeometry(8, 278, 538, 104);
  iconBox_ = CheckBox("chkICO", QStringLiteral(u"自定义图标"), false, icon, QRect(12, 30, 100, 22));
  iconPreview_ = Label("img1", QString(), icon, QRect(118, 24, 32, 32));
  // Fits an icon of any size into the 32×32 label; one of 128×128 is shrunk to a quarter of its
  // width.
  iconPreview_->setScaledContents(true);
  iconEdit_ = Edit("edtico", new QLineEdit(icon), QRect(160, 30, 366, 24));
  // Filled only by LoadIcon, so a path shown here has been read as an icon.
  iconEdit_->setReadOnly(true);
  Label("lbl1", QStringLiteral(u"说明：自定义图标格式为ICON，且尺寸为128×128以内"), icon,
        QRect(12, 68, 514, 22));

  packButton_ = Button("Button2", QStringLiteral(u"打    包"), this, QRect(300, 394, 112, 34));
  QPushButton* about = Button("Button3", QStringLiteral(u"关于"), this, QRect(426, 394, 112, 34));

  connect(choose, &QPushButton::clicked, this, [this] { ChooseDocument(); });
  connect(packButton_, &QPushButton::clicked, this, [this] { PackDocument(); });
  connect(about, &QPushButton::clicked, this, [this] { ShowAbout(); });
  // `clicked`, unlike `toggled`, comes only from the user: a tick the window
  // sets itself after a drop must not open the icon dialog.
  connect(iconBox_, &QCheckBox::clicked, this, [this](bool ticked) { IconBoxClicked(ticked); });
  connect(fullScreenBox_, &QCheckBox::toggled, this, [this](bool ticked) {
    // A resolution is only set together with full screen.
    resolutionBox_->setEnabled(ticked);
    // Disabling a box leaves its tick in place, so it is taken off as well. Ticking full screen
    // again enables the box but does not bring the old tick back.
    if (!ticked) resolutionBox_->setChecked(false);
  });
}

PackagerOptions PackagerForm::Options() const {
  PackagerOptions options;
  options.chktitle = titleBox_->isChecked();
  options.chkmenu = menuBox_->isChecked();
  options.chktool = toolBox_->isChecked();
  options.chkstatus = taskbarBox_->isChecked();
  options.chksimple = contextMenuBox_->isChecked();
  options.chkScroll = scrollBox_->isChecked();
  options.chkNoSave = noSaveBox_->isChecked();
  options.chkFullScreen = fullScreenBox_->isChecked();
  options.chkScreen = resolutionBox_->isChecked();
  // Passed apart from the tick, since Qt keeps enabled and checked as separate states.
  options.chkScreenEnabled = resolutionBox_->isEnabled();
  options.edtX = widthEdit_->text().toStdString();
  options.edtY = heightEdit_->text().toStdString();
  return options;
}

PackRequest PackagerForm::Request() const {
  // Starting from the copy keeps carrier, stub, program image, packer, time limit, temporary
  // folder and layout as they were handed in.
  PackRequest request = sources_;
  const PackagerOptions options = Options();
  request.inputPath = LocalPath(inputEdit_->text());
  request.outputPath = LocalPath(outputEdit_->text());
  request.flags = options.Flags();
  // Copied even when no resolution is wanted; Pack reads the texts only with SetResolution.
  request.widthText = options.edtX;
  request.heightText = options.edtY;
  // The box alone decides: an icon path may still stand in the edit after the box was unticked.
  request.replaceIcon = iconBox_->isChecked();
  request.iconPath = LocalPath(iconEdit_->text());
  return request;
}

void PackagerForm::ChooseDocument() {
  const QString path = prompts_->ChooseDocument(this);
  // An empty path leaves the earlier document and output as they are.
  if (!path.isEmpty()) SetDocument(path);
}

void PackagerForm::SetDocument(const QString& path) {
  inputEdit_->setText(path);
  // Replaces whatever output name was typed before. The text stays UTF-8 here; LocalPath converts
  // it only when the request is made.
  outputEdit_->setText(QString::fromStdString(OutputPathFor(path.toStdString())));
}

// Preview and path change only after a successful read, so a refused file leaves the previous icon
// standing. Reading relies on Qt's ico image plugin; without it no file is taken.
bool PackagerForm::LoadIcon(const QString& path) {
  // Only what reads as an icon file: a picture of another kind named .ico
  // is no icon.
  QImageReader reader(path, "ico");
  reader.setAutoDetectImageFormat(false);
  const QImage image = reader.read();
  if (image.isNull()) return false;
  iconPreview_->setPixmap(QPixmap::fromImage(image));
  iconEdit_->setText(path);
  return true;
}

void PackagerForm::IconBoxClicked(bool ticked) {
  if (!ticked) return;
  const QString path = prompts_->ChooseIcon(this);
  // The click has already ticked the box, so an empty choice or an unreadable icon must take the
  // tick back.
  if (path.isEmpty() || !LoadIcon(path)) iconBox_->setChecked(false);
}

void PackagerForm::TakeDroppedFile(const QString& path) {
  switch (ClassifyDroppedFile(LocalPath(path))) {
    case DroppedFileKind::kDocument:
      SetDocument(path);
      break;
    case DroppedFileKind::kIcon:
      // A file that cannot be read leaves the box as it was, ticked or not, along with any icon
      // loaded earlier.
      if (LoadIcon(path)) iconBox_->setChecked(true);
      break;
    case DroppedFileKind::kIgnored:
      break;
  }
}

void PackagerForm::PackDocument() {
  // User input is held back while the button is redrawn, so no second click can start another
  // packing in between.
  packButton_->setEnabled(false);
  // The disabled button shows before the window blocks for the packer.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // Blocks the window until packing ends; the packer alone may take up to packerTimeoutMs.
  const PackResult result = Pack(Request());
  prompts_->Inform(this, QString::fromUtf8(kPackagerCaption),
                   QString::fromUtf8(PackStatusMessage(result.status)));
  packButton_->setEnabled(true);
}

void PackagerForm::ShowAbout() {
  prompts_->About(this, QStringLiteral(u"关于信息"), AboutText());
}

void PackagerForm::dragEnterEvent(QDragEnterEvent* event) {
  // Without accepting here Qt would deliver no drop. What kind of file it is gets decided only in
  // TakeDroppedFile.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void PackagerForm::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty()) return;
  event->acceptProposedAction();
  // Only the first URL counts; further files are ignored, and a URL that is not a local file
  // changes nothing.
  if (urls.first().isLocalFile()) TakeDroppedFile(urls.first().toLocalFile());
}

void PackagerForm::keyPressEvent(QKeyEvent* event) {
  // Escape leaves the window open, as on any main window.
  if (event->key() == Qt::Key_Escape) {
    // QDialog would answer Escape with reject(), which hides the window.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace vel
