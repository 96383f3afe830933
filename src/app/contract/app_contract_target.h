#pragma once
// What the window contract does to this program: menu commands as command
// messages, documents opened as if dropped, the main frame's bars and the
// page bars of document windows, the two restrictions of a hosted run, and
// showing and closing the main window. The main window's X11 properties
// mirror the bars, for hosts and tools that watch the display.
#include <QMetaObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/contract/window_contract.h"
#include "app/documents/document_class.h"

class QWindow;

namespace vel {

class ChildFrame;
class FrameAccess;
class HostedDialogStacking;

class AppContractTarget : public ContractTarget {
 public:
  explicit AppContractTarget(FrameAccess* frame);
  // The restrictions last as long as the contract.
  ~AppContractTarget() override;
  AppContractTarget(const AppContractTarget&) = delete;
  AppContractTarget& operator=(const AppContractTarget&) = delete;

  bool RunCommand(uint32_t id) override;
  // Answers at once whether the document opened; what the document has to
  // tell the user (a file that is not a document) is shown after the reply.
  bool OpenDocument(const QString& path) override;
  void SetBarShown(ContractBar bar, bool shown) override;
  // No save: the Save command does nothing and closing offers no save.
  void Restrict(ContractRestriction restriction) override;
  void ShowMainWindow() override;
  // Refused while a long operation runs, as the user's close is.
  bool CloseMainWindow() override;
  ContractState State() const override;
  bool Scroll(bool vertical, int32_t step) override;
  bool SelectPage(int32_t index) override;
  bool TurnPage(int32_t step) override;

  // Where notices go (the contract server's watchers): the file commands,
  // document windows opening and closing, and the active document's page
  // tabs changing.
  void SetNoticeSink(std::function<void(const std::string& notice)> sink) {
    noticeSink_ = std::move(sink);
  }
  void Notice(uint32_t command) const { SendNotice(FormatContractNotice(command)); }

  // Puts the window class and the socket path on the main window: from
  // then on hosts may take it in.
  void Publish(const QString& socketPath);
  // Mirrors the bars onto the main window.
  void PublishState();

 private:
  ChildFrame* ActiveChild() const;
  void SendNotice(const std::string& notice) const {
    if (noticeSink_) noticeSink_(notice);
  }
  // Compares the document windows and the active page tabs with what the
  // hosts last heard, once the change has settled.
  void ScheduleWindowNotices();
  void SendWindowNotices();

  FrameAccess* frame_;
  QMetaObject::Connection barsWatch_;
  std::function<void(const std::string&)> noticeSink_;
  // Watches the document area and the page tabs for the notices.
  std::unique_ptr<QObject> windowWatch_;
  bool windowNoticesPending_ = false;
  size_t knownFrames_ = 0;
  std::vector<int32_t> knownTabEdges_;
  // The save question before a no-save restriction replaced it.
  bool saveRestricted_ = false;
  VelAppDoc::SaveQuestion savedQuestion_;
  // Keeps the program's own windows above a host that took it in.
  std::unique_ptr<HostedDialogStacking> stacking_;
};

// A hosted run without the Save command: it does nothing.
bool SaveCommandDisabled();
// The Save (57603) or Save As (57604) file command is about to run; hosts
// that watch the program hear of it.
void NotifyFileCommand(uint32_t command);

}  // namespace vel
