#pragma once
// The holder of one single-answer service: a do-nothing default until the
// one module that answers installs itself. Two modules answering the same
// question is a wiring mistake, so a second implementation is refused and
// reported (and stops a debug build) instead of silently replacing the
// first.
#include <cassert>

namespace vel {

// Tells the developer which service was installed twice (on stderr).
void ReportServiceConflict(const char* service);

template <class T>
class ServiceSlot {
 public:
  explicit ServiceSlot(const char* name) : name_(name) {}
  ServiceSlot(const ServiceSlot&) = delete;
  ServiceSlot& operator=(const ServiceSlot&) = delete;

  T& Get() { return *current_; }
  bool Installed() const { return current_ != &default_; }

  // Installs the implementation. Null (or the default itself) puts the
  // default back; installing the installed one again changes nothing. A
  // different implementation while one is installed is refused: false.
  bool Install(T* implementation) {
    if (implementation == nullptr || implementation == &default_) {
      current_ = &default_;
      return true;
    }
    if (implementation == current_) return true;
    if (Installed()) {
      ReportServiceConflict(name_);
      assert(!"a second implementation of a service was installed");
      return false;
    }
    current_ = implementation;
    return true;
  }

 private:
  const char* name_;
  T default_;
  T* current_ = &default_;
};

}  // namespace vel
