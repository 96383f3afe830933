#pragma once
// What one running program works on: the sketch on screen and its page,
// the activities under way there, and the parts that upper libraries keep
// for the program they run in (the command rows, the pointer machine, the
// script view's state), each made when first asked for and dropped with
// the workspace, newest first.
//
// The program's workspace is the one of the innermost live
// `WorkspaceScope`: main holds one for the run beside its modules and
// hands it to the main frame, each test gets a fresh one, so that what a
// test leaves on screen or half done never reaches the next.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vel {

struct Sketch;
struct PageRecord;

// The sketch the active window shows, and the activities running there.
struct DisplayState {
  Sketch* displayed = nullptr;
  PageRecord* page = nullptr;
  uint32_t activations = 0;  // how often a sketch was put on screen
  int32_t activityMask = 0;  // activities.h bits
};

class Workspace {
 public:
  Workspace();
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  DisplayState& Display() { return display_; }
  const DisplayState& Display() const { return display_; }

  // The library's part of type T, made (default-constructed) on first use.
  template <class T>
  T& Part() {
    static const size_t index = NextPartIndex();
    if (index >= byIndex_.size()) byIndex_.resize(index + 1, nullptr);
    PartBase*& slot = byIndex_[index];
    if (slot == nullptr) {
      auto made = std::make_unique<Holder<T>>();
      slot = made.get();
      made_.push_back(std::move(made));
    }
    return static_cast<Holder<T>*>(slot)->part;
  }

 private:
  struct PartBase {
    virtual ~PartBase() = default;
  };
  template <class T>
  struct Holder final : PartBase {
    T part{};
  };
  static size_t NextPartIndex();

  DisplayState display_;
  std::vector<PartBase*> byIndex_;
  std::vector<std::unique_ptr<PartBase>> made_;  // in the order they were made
};

// The workspace in force: that of the innermost live `WorkspaceScope`, or
// one for the whole process before any.
Workspace& CurrentWorkspace();

// Makes a workspace the program's while the scope lives.
class WorkspaceScope {
 public:
  explicit WorkspaceScope(Workspace& workspace);
  ~WorkspaceScope();
  WorkspaceScope(const WorkspaceScope&) = delete;
  WorkspaceScope& operator=(const WorkspaceScope&) = delete;

 private:
  Workspace* previous_;
};

}  // namespace vel
