#pragma once
// The program's side of the window contract: a socket private to the user
// on which the program that started this one (and only a process of the
// same user) sends menu commands, files to open, bars to show or hide and
// the close request, as window messages would. The socket's path is put on
// the main window once start-up is complete.
#include <QObject>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "packaging/format/contract_protocol.h"

class QLocalServer;
class QLocalSocket;

namespace vel {

// What the contract may do to the program.
class ContractTarget {
 public:
  virtual ~ContractTarget() = default;
  // A menu command id, as a command message; false when nothing ran it.
  virtual bool RunCommand(uint32_t id) = 0;
  virtual bool OpenDocument(const QString& path) = 0;
  virtual void SetBarShown(ContractBar bar, bool shown) = 0;
  virtual void Restrict(ContractRestriction restriction) = 0;
  virtual void ShowMainWindow() = 0;
  // False when the program cannot close now (a long operation runs).
  virtual bool CloseMainWindow() = 0;
  virtual ContractState State() const = 0;
  // The active document's view by one line; false without one.
  virtual bool Scroll(bool vertical, int32_t step) = 0;
  // Selects a page as a click on its tab does; false when there is none.
  virtual bool SelectPage(int32_t index) = 0;
  // The previous (-1) or next (1) page, as the view's page keys do.
  virtual bool TurnPage(int32_t step) = 0;
};

// The socket path of this process: in the user's runtime folder, named by
// the process id.
QString ContractSocketPath();

class WindowContractServer : public QObject {
  Q_OBJECT

 public:
  explicit WindowContractServer(ContractTarget* target, QObject* parent = nullptr);
  ~WindowContractServer() override;

  // Listens on `path`, replacing a stale socket file of this user.
  bool Listen(const QString& path);
  QString Path() const;
  void Close();

  // Answers one request line (without its newline); the reply is one line.
  // A watch request marks `socket` (when given) as a watcher.
  std::string Handle(std::string_view line, QLocalSocket* socket = nullptr);
  // Sends a file-command notice to every watching host.
  void Notify(uint32_t command);
  // Sends a notice line (without its newline) to every watching host.
  void NotifyLine(const std::string& notice);
  // How many connections are open now.
  int Connections() const { return connections_; }

 signals:
  // The last open connection closed: a host that drove the program has
  // gone, however it ended.
  void AllConnectionsClosed();

 private:
  void OnNewConnection();
  void OnReadyRead(QLocalSocket* socket);
  void Refuse(QLocalSocket* socket);

  ContractTarget* target_;
  QLocalServer* server_;
  std::vector<QLocalSocket*> watchers_;
  int connections_ = 0;
};

}  // namespace vel
