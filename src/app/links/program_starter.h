#pragma once
// What starts a program a link names: a service of the modules, so that a
// test sees what would have started on its own modules. The default starts
// it detached, in its own folder.
#include <QString>

namespace vel {

class ProgramStarter {
 public:
  virtual ~ProgramStarter() = default;
  // False when the program could not be started.
  virtual bool Start(const QString& program);
};

}  // namespace vel
