#pragma once
// The program as a user runs it: the modules, engine, locale and main frame
// started by the same calls as main (app/program/program_start.h), offscreen, with
// a private home, configuration and preference file. Tests drive it only
// as a user does: menu rows by their texts or command ids, keys, mouse
// presses on the view, and modal dialogs filled and closed by steps that
// run inside the dialog's own loop. Message boxes nobody expected are
// answered with their default button and their texts kept.
//
// Not started here, since a test process needs neither: the single-instance
// lock and its server, the window contract's socket, the quit signals, the
// shell registration and the command line.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QMessageBox>
#include <QPageLayout>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Every scenario drives the frame through Frame().
#include "app/frame/main_frame.h"
#include "view/sketch_view.h"

class QAction;
class QMenu;
class QTimer;
class QWidget;

namespace vel {

class VelAppDoc;
class VelDocManager;
struct GObj;
struct Sketch;

namespace program_testing {

class ProgramFixture : public ::testing::Test {
 protected:
  ProgramFixture();
  ~ProgramFixture() override;
  void SetUp() override;
  void TearDown() override;

  MainFrame* Frame() const { return frame_.get(); }
  VelDocManager* Documents() const;
  VelAppDoc* ActiveDocument() const;
  SketchView* ActiveView() const;
  // The active document's shown page.
  Sketch* ActiveSketch() const;
  // The sketch's objects in list order, and the ones of a row.
  static std::vector<GObj*> Objects(Sketch* sketch);
  static std::vector<GObj*> ObjectsOfRow(Sketch* sketch, int32_t row);
  // The active sketch's object by its reference, and an object's parent
  // (references are read in the sketch they belong to).
  GObj* ObjectOf(int32_t ref) const;
  GObj* ParentOf(const GObj* obj, int32_t index) const;
  // The label text (empty when none) and whether it is shown.
  static QString LabelOf(GObj* obj);
  static bool LabelShown(GObj* obj);

  // A stored sample document's path (the samples folder).
  static QString SamplePath(const QString& file = QStringLiteral("triangle.vel"));
  // File ▸ 新建绘图 through its menu row.
  VelAppDoc* NewSketch();
  // File ▸ 打开 with the file dialog given the path.
  VelAppDoc* Open(const QString& path);
  // File ▸ 另存为 with the file dialog given the path; the file's bytes.
  QByteArray SaveAs(const QString& path);
  // What a print job went to: the PDF file and the printer's page layout
  // and resolution when its dialog was accepted.
  struct PrintedFile {
    QString path;
    QPageLayout layout;
    int resolution = 0;
  };
  // File ▸ 打印 with the print dialog set, as a user sets it, to print to
  // the PDF file at `path`; nullopt when the dialog never opened.
  std::optional<PrintedFile> PrintToPdf(const QString& path);

  // The menu item under the menu path ("数据", "计算"): mnemonics, the
  // ellipsis and the shortcut are ignored. The menus are opened as a user
  // opens them (their states refresh); false when the item is missing or
  // greyed.
  bool Menu(const QStringList& path);
  QAction* FindMenuAction(const QStringList& path);
  // The item of a command record (its menu row's command id), as the menu
  // bar's click sends it.
  bool Command(int32_t record);
  // The text of a command record's row in the opened top-level menu;
  // empty when the menu does not show it.
  QString MenuRowText(const QString& menu, int32_t record);
  // The enabled item with the text in the custom tools' menu, as the
  // toolbox's button opens it; false when there is no such item.
  bool ChooseCustomTool(const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // Data ▸ 新建参数 with the value typed; the new parameter, or null.
  GObj* MakeParameter(const QString& value);
  // A key with modifiers to the active view (shortcuts reach the frame).
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // Text typed on the active view, key by key.
  void Type(const QString& text);
  // A click on the toolbox button that shows the tool (pointer_tools.h);
  // false when no shown button carries it or the tool did not become
  // current.
  bool ChooseTool(int32_t tool);
  // Presses on the active view at view (client) coordinates.
  void Click(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  void DoubleClick(QPoint at);
  // The pointer moved over the active view to the point, no button down.
  void Hover(QPoint at);
  // The text of the main window's status bar.
  QString StatusText() const;
  void Drag(QPoint from, QPoint to);
  // A press and release at one spot with no move before it, as a tap or a
  // pointer that is not moved between two clicks gives them.
  void PressRelease(QPoint at);
  // A click on empty paper, then on the object: it alone is selected.
  void SelectOnly(GObj* obj);
  // A caption "abc" typed with the text tool (in a new sketch when none is
  // open), then selected alone with the arrow; null when any step fails.
  GObj* MakeSelectedCaption();
  // The client point of a sketch point of the active view.
  QPoint ClientOf(double x, double y) const;
  QPoint ClientOf(GObj* point) const;
  // The client point at the middle of an object's screen box.
  QPoint MiddleOf(const GObj* obj) const;
  // Runs the event loop for a while, as the program runs it: idle work and
  // the engine's timers run whenever it would sleep.
  static void Settle(int ms = 60);
  // Lets the program wait for events for a while, as it does when the user
  // pauses: the idle work that runs before each wait (status texts, command
  // states) runs too.
  static void Idle(int ms = 200);
  // The active view's picture as it is on screen.
  QImage ViewImage() const;

  // The next modal window that opens runs the step (in its own loop). A
  // step normally closes its window; the ones that follow wait for later
  // windows.
  using ModalStep = std::function<void(QWidget*)>;
  void OnModal(ModalStep step);
  // Helpers for steps: a control by its id, a button click by id, text
  // typed into a field.
  static QWidget* Control(QWidget* window, uint16_t id);
  static bool ClickControl(QWidget* window, uint16_t id);
  static void TypeInto(QWidget* field, const QString& text);
  // The next modal window is a message box: it is answered with the
  // button, and its text kept in *text when given.
  void AnswerMessageBox(QMessageBox::StandardButton button, QString* text = nullptr);
  // Steps not yet run (a dialog that never opened).
  size_t PendingModalSteps() const { return steps_.size(); }
  // Forgets steps whose window never opened, so that they do not run on a
  // later one.
  void ClearModalSteps() { steps_.clear(); }

  // The next popup menu that opens (a right press's menu, which runs its
  // own loop, not a modal one) runs the step inside that loop.
  using PopupMenuStep = std::function<void(QMenu*)>;
  void OnPopupMenu(PopupMenuStep step);
  // A click on the enabled item with the text (as Menu reads texts) in an
  // open popup menu; false when the menu shows no such item.
  static bool ClickMenuItem(QMenu* menu, const QString& text);

  // How often the program beeped (the frame's beep, counted instead of
  // sounded: a test machine has no sound device).
  int Beeps() const;

  // The next popup that opens (a menu, or a grid shown as one) runs the
  // step in the popup's own loop, as the user's pick there; a step
  // normally picks something, which closes the popup. Popups nobody
  // expected are left to the program.
  using PopupStep = std::function<void(QWidget*)>;
  void OnPopup(PopupStep step);
  size_t PendingPopupSteps() const { return popupSteps_.size(); }
  // A click on a widget of an open popup, as the pointer gives it.
  static void ClickInPopup(QWidget* widget);

  // Texts of the message boxes (and the program's own) that opened without
  // a step.
  QStringList messages;
  // Class names of other unexpected modal windows (rejected).
  QStringList unexpectedWindows;

  QTemporaryDir home;
  QTemporaryDir work;

 private:
  void PollModal();
  void SetEnv(const char* name, const QByteArray& value);

  std::unique_ptr<MainFrame> frame_;
  std::vector<std::pair<const char*, std::optional<QByteArray>>> savedEnv_;
  std::deque<ModalStep> steps_;
  QPointer<QWidget> lastModal_;
  QTimer* modalTimer_ = nullptr;
  bool engineStarted_ = false;
  void PollPopup();
  std::deque<PopupStep> popupSteps_;
  QPointer<QWidget> lastPopup_;
};

}  // namespace program_testing
}  // namespace vel
