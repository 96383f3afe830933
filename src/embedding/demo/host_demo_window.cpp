/*
 * Builds a tabbed window around VelHostWidget pages and lets check boxes, buttons or script lines
 * drive them. The widgets hold the real property values; the boxes only mirror the current tab
 * through RefreshSwitches, which runs after a tab change and after a property change. Pages come
 * from the host file or, when that yields none, from the given documents, and both ways end in
 * AddWidget. SaveHost writes the properties back in the layout ReadHostDocument expects. RunLine
 * turns one line of text into the same calls and returns one answer line.
 */
#include "embedding/demo/host_demo_window.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <cstdio>

#include "embedding/floating_toolbar.h"
#include "embedding/host_program.h"
#include "embedding/vel_host_widget.h"
#include "packaging/hosting/contract_client.h"

namespace vel {

namespace {

constexpr quint32 kHostFileMagic = 0x56484f53;  // "VHOS"

// Every failure gives an empty list: no path, a file that cannot be opened, a wrong magic number
// or a damaged list. The constructor cannot tell these apart from a new host document and then
// uses the documents it was given.
QList<QVariantMap> ReadHostDocument(const QString& path) {
  QList<QVariantMap> widgets;
  if (path.isEmpty()) return widgets;  // no host file given
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return widgets;
  QDataStream in(&file);
  quint32 magic = 0;
  in >> magic;
  if (magic != kHostFileMagic) return {};
  in >> widgets;
  // A file that is cut short may leave some widgets already read; the stream's status tells, and
  // none of them are used.
  if (in.status() != QDataStream::Ok) return {};
  return widgets;
}

}  // namespace

// The switches and their connections are set up before the first widget is added, because adding a
// tab can emit currentChanged, and RefreshSwitches then uses all four boxes and the status label.
HostDemoWindow::HostDemoWindow(const QString& hostFile, const QStringList& documents)
    : hostFile_(hostFile), tabs_(new QTabWidget(this)) {
  setWindowTitle(QStringLiteral("Velora host demo"));
  setObjectName(QStringLiteral("VelHostDemo"));
  auto* bar = addToolBar(QStringLiteral("Control"));
  menu_ = new QCheckBox(QStringLiteral("ShowMenu"), bar);
  tool_ = new QCheckBox(QStringLiteral("ShowTool"), bar);
  show_ = new QCheckBox(QStringLiteral("ShowWin"), bar);
  embed_ = new QCheckBox(QStringLiteral("EmbFile"), bar);
  bar->addWidget(menu_);
  bar->addWidget(tool_);
  bar->addWidget(show_);
  bar->addWidget(embed_);
  auto* choose = new QPushButton(QStringLiteral("VelFile…"), bar);
  auto* save = new QPushButton(QStringLiteral("Save host"), bar);
  bar->addWidget(choose);
  bar->addWidget(save);
  status_ = new QLabel(bar);
  bar->addWidget(status_);
  setCentralWidget(tabs_);
  resize(900, 700);

  // The widget is looked up at the time of the click, since the current tab changes; with no tab
  // the lookup gives null and the click does nothing.
  connect(menu_, &QCheckBox::toggled, this, [this](bool on) {
    if (VelHostWidget* widget = Widget(tabs_->currentIndex())) widget->setShowMenu(on);
  });
  connect(tool_, &QCheckBox::toggled, this, [this](bool on) {
    if (VelHostWidget* widget = Widget(tabs_->currentIndex())) widget->setShowTool(on);
  });
  connect(show_, &QCheckBox::toggled, this, [this](bool on) {
    if (VelHostWidget* widget = Widget(tabs_->currentIndex())) widget->setShowWin(on);
  });
  connect(embed_, &QCheckBox::toggled, this, [this](bool on) {
    // Sets the property only when it differs from the box.
    if (VelHostWidget* widget = Widget(tabs_->currentIndex()); widget && widget->embFile() != on) {
      widget->setEmbFile(on);
    }
    // Reads the value back from the widget, so the box shows what the widget holds and not merely
    // what was clicked.
    RefreshSwitches();
  });
  connect(choose, &QPushButton::clicked, this, [this] {
    VelHostWidget* widget = Widget(tabs_->currentIndex());
    if (widget == nullptr) return;
    const QString chosen = widget->chooseDocument(this);
    // An empty answer from the chooser leaves the present document in place.
    if (!chosen.isEmpty()) widget->setVelFile(chosen);
  });
  connect(save, &QPushButton::clicked, this, [this] { SaveHost(); });
  connect(tabs_, &QTabWidget::currentChanged, this, [this] { RefreshSwitches(); });

  QList<QVariantMap> stored = ReadHostDocument(hostFile_);
  // Stored widgets take precedence: the documents are used only when the host file gave no widget
  // at all.
  if (stored.isEmpty()) {
    for (const QString& document : documents) {
      QVariantMap properties = VelHostWidget::DefaultProperties();
      properties.insert(QString::fromLatin1(kVelFileProperty), document);
      stored << properties;
    }
  }
  for (const QVariantMap& properties : stored) AddWidget(properties);
  RefreshSwitches();
}

VelHostWidget* HostDemoWindow::AddWidget(const QVariantMap& properties) {
  auto* widget = new VelHostWidget();
  // The properties are read before propertyChanged is connected, so loading a widget does not mark
  // the host document as modified.
  widget->readProperties(properties);
  // A change in a tab that is not current also marks the document; the refresh still shows the
  // current tab's values.
  connect(widget, &VelHostWidget::propertyChanged, this, [this](const QString&) {
    MarkModified();
    RefreshSwitches();
  });
  // A real host turns its slides here; the demo has none and says so on
  // standard error, where scripts look for it.
  connect(widget, &VelHostWidget::nextSlideRequested, this, [] {
    std::fprintf(stderr, "slide next\n");
    std::fflush(stderr);
  });
  connect(widget, &VelHostWidget::previousSlideRequested, this, [] {
    std::fprintf(stderr, "slide previous\n");
    std::fflush(stderr);
  });
  // Only the number of refused keys is printed, not which keys they are.
  connect(widget, &VelHostWidget::hostKeysRefused, this, [](const QList<int>& keys) {
    std::fprintf(stderr, "keys refused %d\n", static_cast<int>(keys.size()));
    std::fflush(stderr);
  });
  tabs_->addTab(widget, QStringLiteral("Page %1").arg(tabs_->count() + 1));
  return widget;
}

// QTabWidget gives null for an index out of range, such as the -1 of an empty tab widget, and the
// cast passes that on. Callers rely on this null as their test for a missing tab.
VelHostWidget* HostDemoWindow::Widget(int index) const {
  return qobject_cast<VelHostWidget*>(tabs_->widget(index));
}

int HostDemoWindow::WidgetCount() const {
  return tabs_->count();
}

void HostDemoWindow::ShowTab(int index) {
  tabs_->setCurrentIndex(index);
}

// Deleting the page also takes its tab out of the tab widget, and the later tabs move down: after
// removing 1 from 0, 1, 2 the old tab 2 answers to 1. A missing index deletes null, which does
// nothing.
void HostDemoWindow::RemoveTab(int index) {
  delete Widget(index);
}

void HostDemoWindow::MarkModified() {
  modified_ = true;
  setWindowTitle(QStringLiteral("Velora host demo *"));
}

bool HostDemoWindow::SaveHost() {
  QList<QVariantMap> widgets;
  // The properties are collected before the file name is checked, so writeProperties runs on every
  // widget even when there is no host file and the answer is false.
  for (int i = 0; i < tabs_->count(); ++i) widgets << Widget(i)->writeProperties();
  if (hostFile_.isEmpty()) return false;
  // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed save
  // leaves the former host file as it was.
  QSaveFile file(hostFile_);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QDataStream out(&file);
  // The order, magic number first and then the list, must match ReadHostDocument.
  out << kHostFileMagic << widgets;
  // commit also fails when an earlier write did, so this one test covers the stream output above.
  // The modified mark is cleared only after it succeeds.
  if (!file.commit()) return false;
  modified_ = false;
  setWindowTitle(QStringLiteral("Velora host demo"));
  return true;
}

// Copies the current widget's values into the strip. With no tab left the boxes are disabled and
// nothing is read.
void HostDemoWindow::RefreshSwitches() {
  VelHostWidget* widget = Widget(tabs_->currentIndex());
  for (QCheckBox* box : {menu_, tool_, show_, embed_}) {
    box->setEnabled(widget != nullptr);
  }
  if (widget == nullptr) return;
  // setChecked would otherwise emit toggled and run the handlers, which write to the widget and,
  // for EmbFile, call this method again.
  const QSignalBlocker b1(menu_), b2(tool_), b3(show_), b4(embed_);
  menu_->setChecked(widget->showMenu());
  tool_->setChecked(widget->showTool());
  show_->setChecked(widget->showWin());
  embed_->setChecked(widget->embFile());
  status_->setText(widget->velFile());
}

// The first word is the verb and the second usually a tab index, counted from 0; without it the
// current tab is meant. Each branch tests for its widget and its number of words, so a line that
// lacks either falls through to the error answer at the end, together with unknown verbs.
QString HostDemoWindow::RunLine(const QString& line) {
  const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (words.isEmpty()) return QStringLiteral("error empty");
  const QString& verb = words[0];
  const int index = words.size() > 1 ? words[1].toInt() : tabs_->currentIndex();
  VelHostWidget* widget = Widget(index);
  if (verb == QLatin1String("tab") && widget != nullptr) {
    ShowTab(index);
    return QStringLiteral("ok");
  }
  if (verb == QLatin1String("hide") && widget != nullptr) {
    widget->hide();
    return QStringLiteral("ok");
  }
  if (verb == QLatin1String("show") && widget != nullptr) {
    widget->show();
    return QStringLiteral("ok");
  }
  if (verb == QLatin1String("remove") && widget != nullptr) {
    RemoveTab(index);
    return QStringLiteral("ok");
  }
  if (verb == QLatin1String("showwin") && widget != nullptr && words.size() > 2) {
    // Only the word "1" switches on; any other word switches off. The same holds for fullscreen
    // and embed.
    widget->setShowWin(words[2] == QLatin1String("1"));
    return QStringLiteral("ok");
  }
  if (verb == QLatin1String("fullscreen") && widget != nullptr && words.size() > 2) {
    widget->setFullScreen(words[2] == QLatin1String("1"));
    return QStringLiteral("ok");
  }
  if (verb == QLatin1String("embed") && widget != nullptr && words.size() > 2) {
    widget->setEmbFile(words[2] == QLatin1String("1"));
    return QStringLiteral("ok");
  }
  if (verb == QLatin1String("save")) {
    if (!SaveHost()) return QStringLiteral("error save");
    QString answer = QStringLiteral("saved");
    // Adds a length and the first 12 hexadecimal digits of the MD5 for each tab, in tab order, so
    // a script can compare embedded bytes without receiving them. Two tabs give "saved" followed
    // by two such pairs.
    for (int i = 0; i < tabs_->count(); ++i) {
      const QByteArray bytes = Widget(i)->embeddedBytes();
      answer += QStringLiteral(" %1:%2")
                    .arg(bytes.size())
                    .arg(QString::fromLatin1(
                        QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().left(12)));
    }
    return answer;
  }
  if (verb == QLatin1String("dirty") && widget != nullptr) {
    return widget->embeddedDirty() ? QStringLiteral("dirty 1") : QStringLiteral("dirty 0");
  }
  if (verb == QLatin1String("program")) {
    // Exists is asked first so that a mere query calls Instance only when there is a program.
    if (!HostProgram::Exists()) return QStringLiteral("program none");
    HostProgram* program = HostProgram::Instance();
    return QStringLiteral("program pid=%1 folder=%2")
        .arg(program->ProgramPid())
        .arg(program->Folder());
  }
  if (verb == QLatin1String("copy") && widget != nullptr) {
    return QStringLiteral("copy ") + widget->temporaryCopyPath();
  }
  // The second word is the switch here and not a tab, so this verb does not test the widget looked
  // up above.
  if (verb == QLatin1String("fullhost") && words.size() > 1) {
    // The host's window over the whole screen, as a presentation's is.
    // Without a window manager the window is placed by hand both ways.
    if (words[1] == QLatin1String("1")) {
      // The place is stored only on the way in. A second "fullhost 1" would otherwise store the
      // full-screen geometry and lose the place to return to.
      if (!isFullScreen()) normalGeometry_ = geometry();
      if (QScreen* screen = this->screen()) setGeometry(screen->geometry());
      showFullScreen();
    } else if (isFullScreen()) {
      showNormal();
      if (normalGeometry_.isValid()) setGeometry(normalGeometry_);
    }
    return QStringLiteral("ok");
  }
  if (verb == QLatin1String("toolbar") && widget != nullptr) {
    const FloatingToolbar* bar = widget->floatingToolbar();
    // A toolbar that was never made and one that is hidden give the same answer.
    if (bar == nullptr || !bar->isVisible()) return QStringLiteral("toolbar hidden");
    return QStringLiteral("toolbar %1 %2").arg(bar->x()).arg(bar->y());
  }
  if (verb == QLatin1String("pageat") && widget != nullptr && words.size() > 2) {
    return QStringLiteral("page %1").arg(widget->pageAt(words[2].toInt()));
  }
  if (verb == QLatin1String("quit")) {
    close();
    return QStringLiteral("ok");
  }
  return QStringLiteral("error ") + line;
}

}  // namespace vel
