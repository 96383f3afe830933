#pragma once
// A widget that shows the program inside a Qt host's window. The host
// keeps the widget's seven properties in its own document (a QVariantMap:
// readProperties when it loads, writeProperties when it saves) and marks
// its document changed when the widget signals propertyChanged. When the
// widget shows, the program (one for every widget of the process) takes
// the widget's document: a local path, a web address (downloaded first),
// or the bytes stored in N; when the user saves in the program, N gets the
// saved bytes at the host's next write.
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "embedding/host_keys.h"

class QSocketNotifier;
class QTimer;

namespace vel {

struct UrlDownload;
class FloatingToolbar;
class HotKeyGrabs;
enum class ToolbarButton;

// Property names and their defaults.
inline constexpr char kVelFileProperty[] = "VelFile";
inline constexpr char kShowMenuProperty[] = "ShowMenu";
inline constexpr char kShowToolProperty[] = "ShowTool";
inline constexpr char kShowWinProperty[] = "ShowWin";
inline constexpr char kEmbFileProperty[] = "EmbFile";
inline constexpr char kWmodeProperty[] = "Wmode";
inline constexpr char kEmbeddedBytesProperty[] = "N";

class VelHostWidget : public QWidget, private HostKeyTarget {
  Q_OBJECT

 public:
  explicit VelHostWidget(QWidget* parent = nullptr);
  ~VelHostWidget() override;

  // The seven properties with the values of a new widget.
  static QVariantMap DefaultProperties();
  // Reads the properties the host stored; a missing key or a value of the
  // wrong type reads as the default, N above the size bound too.
  void readProperties(const QVariantMap& stored);
  // What the host stores. When the program saved since the last write,
  // the saved file is read into N first.
  QVariantMap writeProperties();

  QString velFile() const { return velFile_; }
  // Takes the document: a missing local file clears it, an address keeps
  // no bytes.
  void setVelFile(const QString& file);
  bool showMenu() const { return showMenu_; }
  void setShowMenu(bool shown);
  bool showTool() const { return showTool_; }
  void setShowTool(bool shown);
  bool showWin() const { return showWin_; }
  void setShowWin(bool shown);
  bool embFile() const { return embFile_; }
  // On: the document's bytes are kept in N from now on.
  void setEmbFile(bool on);
  // 0 opaque, 1 transparent. Kept and written back; shows as opaque, the
  // display having no colour-key transparency.
  int wmode() const { return wmode_; }
  void setWmode(int mode);
  QByteArray embeddedBytes() const { return bytes_; }
  // Refused (false) above the size bound.
  bool setEmbeddedBytes(const QByteArray& bytes);
  // The program saved and N is refreshed at the next write.
  bool embeddedDirty() const { return dirty_; }

  // The file the program was given (or is to be given) for this widget.
  QString currentDocument() const { return currentDocument_; }
  // The private copy of this widget's stored bytes.
  QString temporaryCopyPath() const;

  // Design time: only the properties work; showing starts nothing.
  void setRunMode(bool run) { runMode_ = run; }

  // The program's operations, while this widget holds it.
  bool scroll(int keyCode);
  bool viewTab(int keyCode);
  void setFullScreen(bool on);
  bool fullScreen() const;

  // The control's keys (numbered as HostKeyTarget's): what a key press in
  // the host does while this widget holds the program; true when the key
  // is used up. The widget calls it itself for the host's key events and
  // for the Ctrl+Alt keys it grabs while the program has the keyboard.
  bool handleHostKey(int key, bool ctrl, bool alt);
  // The Ctrl+Alt keys the display refused to grab on the host's window
  // (the desktop binds them); the floating toolbar still offers them.
  QList<int> refusedHostKeys() const { return refusedKeys_; }
  // The page tab at x in the program's tab strip, for hosts that draw
  // their own; -1 on an edge, outside, or with a single page.
  int pageAt(int x) const;
  QList<int> tabRightEdges() const;
  // The floating toolbar, made when the host first covers the screen.
  FloatingToolbar* floatingToolbar() const { return toolbar_.get(); }

  // The property page's file choice: a document file from the open-file
  // dialog, the filter of the current document's kind first; "" when
  // nothing was chosen (the page is then cancelled).
  QString chooseDocument(QWidget* parent = nullptr);

  // Where the widget's messages go (download failures); by default a
  // message box. Icon: QMessageBox's.
  using MessageHandler = std::function<void(int icon, const QString& title, const QString& text)>;
  static void setMessageHandler(MessageHandler handler);
  // The program every widget of the process uses (see HostProgram).
  static void setProgramPath(const QString& path);

 signals:
  void propertyChanged(const QString& name);
  // The program has this widget's document (or failed to: false).
  void documentShown(bool ok);
  // Ctrl+Alt+Page Down / Page Up or the toolbar, while a document is open:
  // the host turns its slide.
  void nextSlideRequested();
  void previousSlideRequested();
  // Some of the Ctrl+Alt keys could not be grabbed (refusedHostKeys).
  void hostKeysRefused(const QList<int>& keys);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // HostKeyTarget.
  void ToggleFullScreen() override;
  void ToggleShow() override;
  void ToggleMenu() override;
  void ToggleTool() override;
  void ScrollKey(int32_t key) override;
  void PageDigit(int32_t key) override;
  void PageKey(int32_t step) override;
  void ProgramCommand(uint32_t command) override;
  void SlideCommand(uint32_t command) override;

  bool HoldsProgram() const;
  // Follows the host's window from the time the program shows in it.
  void TrackHost();
  void UntrackHost();
  void ArmGrabs(bool on);
  // The host's window or the program inside it has the keyboard.
  bool KeysWanted() const;
  void OnGrabbedKeys();
  bool HostCoversScreen() const;
  void TickToolbar();
  void OnToolbarClicked(ToolbarButton button);

  void ShowControl();
  void HideControl();
  void WriteEmbeddedCopy();
  // Mode 0: after a property change; 1: before the host writes.
  void SyncEmbeddedData(int mode);
  bool InitFromFile(const QString& path);
  bool StartDownload(const QString& address);
  void PollDownload();
  void CancelDownload();
  void OnProgramSaved();
  void Message(int icon, const QString& title, const QString& text);

  QString currentDocument_;
  QString velFile_;
  QString tempName_;
  bool showMenu_ = false;
  bool showTool_ = false;
  bool embFile_ = false;
  bool showWin_ = true;
  int wmode_ = 1;
  QByteArray bytes_;
  bool dirty_ = false;
  bool runMode_ = true;
  bool showPending_ = false;
  UrlDownload* download_ = nullptr;
  QTimer* downloadPoll_;
  QPointer<QWidget> hostTop_;
  std::unique_ptr<HotKeyGrabs> grabs_;
  QSocketNotifier* grabNotifier_ = nullptr;
  // Key code grabbed and the key it stands for.
  std::vector<std::pair<uint8_t, int32_t>> grabbedKeys_;
  QList<int> refusedKeys_;
  std::unique_ptr<FloatingToolbar> toolbar_;
  QTimer* toolbarTimer_;
};

}  // namespace vel
