#pragma once
// Every seam between the program's modules, in one object. A library that
// lower code needs declares a seam type (an interface with do-nothing
// virtuals, a record of function pointers, or a subscriber type) in its own
// header; the modules that answer put themselves into the one `Modules`
// that `main` builds, from the program's one wiring place. Seams are found
// by their type, so that a lower library can declare one without knowing
// the libraries above it.
//
// - `Service<T>()`: one implementation of an interface, a do-nothing
//   default until then; a second is refused and reported.
// - `Hooks<T>()`: a record of function pointers copied in whole by the one
//   module that answers, or filled field by field by several, each field
//   answered once.
// - `Subscribers<T>()`: many answers, called in registration order.
//
// The program's modules are those of the `ModulesScope` in force: main
// holds one for the run, each test its own, so nothing is reset by hand.
#include <atomic>
#include <cassert>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "engine/services/service_slot.h"
#include "engine/services/subscriber_list.h"

namespace vel {

// The readable name of a seam type, for conflict reports.
const char* SeamName(const std::type_info& type);

// A seam answered by a record of plain function pointers (null: nobody
// answers that question).
template <class T>
class HookSlot {
 public:
  explicit HookSlot(const char* name) : name_(name) {}
  HookSlot(const HookSlot&) = delete;
  HookSlot& operator=(const HookSlot&) = delete;

  const T& Get() const { return value_; }
  bool Installed() const { return installed_; }

  // The whole record, from the one module that answers; a second is
  // refused (false) and reported.
  bool Install(const T& value) {
    if (installed_) return Refuse();
    value_ = value;
    installed_ = true;
    return true;
  }
  // One field, for records that several modules fill: a field that already
  // has an answer is refused.
  template <class Field>
  bool Set(Field T::*field, Field value) {
    if (value_.*field != Field{}) return Refuse();
    value_.*field = value;
    installed_ = true;
    return true;
  }
  // A module that wraps an answer (and gives it back when it goes) puts
  // its own in place of the one it keeps: the caller owns the chain.
  template <class Field>
  Field Replace(Field T::*field, Field value) {
    Field previous = value_.*field;
    value_.*field = value;
    installed_ = true;
    return previous;
  }

 private:
  bool Refuse() {
    ReportServiceConflict(name_);
    assert(!"a second answer to a seam was installed");
    return false;
  }

  const char* name_;
  T value_{};
  bool installed_ = false;
};

class Modules {
 public:
  Modules();
  ~Modules();
  Modules(const Modules&) = delete;
  Modules& operator=(const Modules&) = delete;

  template <class T>
  ServiceSlot<T>& Service() {
    return Entry<ServiceSlot<T>, T>();
  }
  template <class T>
  HookSlot<T>& Hooks() {
    return Entry<HookSlot<T>, T>();
  }
  template <class T>
  SubscriberList<T>& Subscribers() {
    return Entry<SubscriberList<T>, T>();
  }

  // Upper bound on distinct seam types in one program.
  static constexpr size_t kMaxSeams = 512;

 private:
  struct EntryBase {
    virtual ~EntryBase() = default;
  };
  template <class Seam>
  struct Holder final : EntryBase {
    template <class... Args>
    explicit Holder(Args&&... args) : seam(std::forward<Args>(args)...) {}
    Seam seam;
  };

  template <class Seam, class T>
  Seam& Entry() {
    static const size_t index = NextSeamIndex();
    EntryBase* entry = entries_[index].load(std::memory_order_acquire);
    if (entry == nullptr) entry = Publish(index, Make<Seam, T>());
    return static_cast<Holder<Seam>*>(entry)->seam;
  }
  template <class Seam, class T>
  static std::unique_ptr<EntryBase> Make() {
    if constexpr (std::is_constructible_v<Seam, const char*>) {
      return std::make_unique<Holder<Seam>>(SeamName(typeid(T)));
    } else {
      return std::make_unique<Holder<Seam>>();
    }
  }

  static size_t NextSeamIndex();
  // Stores a new entry unless another thread stored one first; the stored
  // one either way.
  EntryBase* Publish(size_t index, std::unique_ptr<EntryBase> entry);

  std::atomic<EntryBase*> entries_[kMaxSeams];
};

// The modules in force: those of the innermost live `ModulesScope`, or a
// set that nothing installs into before any.
Modules& ProgramModules();

// Makes a set of modules the program's while the scope lives.
class ModulesScope {
 public:
  explicit ModulesScope(Modules& modules);
  ~ModulesScope();
  ModulesScope(const ModulesScope&) = delete;
  ModulesScope& operator=(const ModulesScope&) = delete;

 private:
  Modules* previous_;
};

}  // namespace vel
