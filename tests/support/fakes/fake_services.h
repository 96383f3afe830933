#pragma once
// Recording fakes of every service the engine calls and of the modules
// that subscribe to its notices. Each call appends a line to one shared
// log so that tests can check both what was called and in which order.
// The set is installed in place of the defaults; the destructor restores
// them and unsubscribes.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/catalogue.h"
#include "engine/base/string_list.h"
#include "engine/services/action_button_services.h"
#include "engine/services/command_services.h"
#include "engine/services/document_services.h"
#include "engine/services/draw_services.h"
#include "engine/services/editor_services.h"
#include "engine/services/label_services.h"
#include "engine/services/motion_services.h"
#include "engine/services/notices.h"
#include "engine/services/pointer_services.h"
#include "engine/services/shell_services.h"
#include "engine/services/text_startup_services.h"
#include "engine/services/view_services.h"
#include "engine/sketch/sketch.h"

namespace vel::fakes {

using CallLog = std::vector<std::string>;

class FakeDraw : public DrawServices {
 public:
  explicit FakeDraw(CallLog* log) : log_(log) {}
  void ComputeOutputScale(Sketch* sketch, PageLayout*) override {
    log_->push_back(sketch ? "ComputeOutputScale(sketch)" : "ComputeOutputScale(null)");
  }

 private:
  CallLog* log_;
};

class FakeLabels : public LabelServices {
 public:
  explicit FakeLabels(CallLog* log) : log_(log) {}
  void InitLabelCounters(Sketch*) override { log_->push_back("InitLabelCounters"); }
  void AutoShowPointLabel(Sketch*, GObj*) override { log_->push_back("AutoShowPointLabel"); }
  void InitLabel(Sketch*, GObj*) override { log_->push_back("InitLabel"); }

 private:
  CallLog* log_;
};

class FakeTextStartup : public TextStartupServices {
 public:
  explicit FakeTextStartup(CallLog* log) : log_(log) {}
  bool InstallDefaultCustomColors() override {
    log_->push_back("InstallDefaultCustomColors");
    return true;
  }
  void ReleaseCustomColors() override { log_->push_back("ReleaseCustomColors"); }
  void LoadGenusNames() override { log_->push_back("LoadGenusNames"); }

 private:
  CallLog* log_;
};

// The in-place editor: its caret blink keeps the frame timer busy while
// caretBusy is set; it lets go of a sketch that is destroyed.
class FakeEditor : public EditorServices,
                   public FrameTickSubscriber,
                   public SketchNoticeSubscriber {
 public:
  explicit FakeEditor(CallLog* log) : log_(log) {}
  int32_t OnFrameTick(Sketch*) override { return caretBusy; }
  void OnSketchNotice(Sketch*, SketchNotice notice) override {
    if (notice == SketchNotice::kDestroying) log_->push_back("ReleaseInPlaceEditor");
  }
  int32_t caretBusy = 0;

 private:
  CallLog* log_;
};

class FakeDocument : public DocumentServices {
 public:
  explicit FakeDocument(CallLog* log) : log_(log) {}
  const SketchDefaults& CurrentSketchDefaults() override { return defaults; }
  const EnginePreferences& Preferences() override { return preferences; }
  void SetPreferenceDefaults() override { log_->push_back("SetPreferenceDefaults"); }
  Status LoadPreferenceFile() override {
    log_->push_back("LoadPreferenceFile");
    return loadStatus;
  }
  Status SavePreferenceFile() override {
    log_->push_back("SavePreferenceFile");
    return kStatusOk;
  }
  void IncrementLaunchCounter() override { log_->push_back("IncrementLaunchCounter"); }
  void MarkSketchModified(Sketch*) override { log_->push_back("MarkSketchModified"); }
  void SetDefaultObjectStyle(int32_t slot, int32_t value) override {
    log_->push_back("SetDefaultObjectStyle(" + std::to_string(slot) + ")");
    int32_t* fields[] = {&preferences.defaultLineWidth, &preferences.defaultLineStyle,
                         &preferences.defaultPointStyle};
    if (slot >= 0 && slot < 3) *fields[slot] = value;
  }
  SketchDefaults defaults;
  EnginePreferences preferences;
  Status loadStatus = kStatusOk;

 private:
  CallLog* log_;
};

class FakeView : public ViewServices {
 public:
  explicit FakeView(CallLog* log) : log_(log) {}
  void RequestViewUpdate(Sketch* sketch, int32_t paintNow) override {
    log_->push_back("RequestViewUpdate(" + std::to_string(paintNow) + ")");
    sketches.push_back(sketch);
  }
  // The sketch of each request, in order.
  std::vector<Sketch*> sketches;

 private:
  CallLog* log_;
};

// The pointer state machine: its state, touch mode and cancel.
class FakePointer : public PointerServices, public SketchNoticeSubscriber {
 public:
  explicit FakePointer(CallLog* log) : log_(log) {}
  void EndTrackingSession() override { log_->push_back("EndTrackingSession"); }
  PointerStateId PointerState() override { return pointerState; }
  void CancelPointerInteraction(Sketch*) override { log_->push_back("CancelPointerInteraction"); }
  int32_t TouchMode() override { return touch; }
  void OnSketchNotice(Sketch* sketch, SketchNotice notice) override {
    if (notice == SketchNotice::kDestroying) CancelPointerInteraction(sketch);
  }
  PointerStateId pointerState = PointerStateId::Idle;
  int32_t touch = 0;

 private:
  CallLog* log_;
};

// The motions: a frame of them is busy while motionsBusy is set.
class FakeMotions : public MotionServices,
                    public FrameTickSubscriber,
                    public ObjectGoneSubscriber,
                    public SketchNoticeSubscriber {
 public:
  explicit FakeMotions(CallLog* log) : log_(log) {}
  void SyncMotionActivity(Sketch*) override { log_->push_back("SyncMotionActivity"); }
  int32_t OnFrameTick(Sketch*) override { return motionsBusy; }
  void OnObjectGone(Sketch&, GObj*) override { log_->push_back("StopMotionsInvolving"); }
  void OnSketchNotice(Sketch*, SketchNotice) override { log_->push_back("StopAllMotions"); }
  int32_t motionsBusy = 0;

 private:
  CallLog* log_;
};

// Action buttons: polled every frame of a sketch that has buttons.
class FakeButtons : public ActionButtonServices,
                    public FrameTickSubscriber,
                    public ObjectGoneSubscriber,
                    public SketchNoticeSubscriber {
 public:
  explicit FakeButtons(CallLog* log) : log_(log) {}
  int32_t OnFrameTick(Sketch* sketch) override {
    if (sketch == nullptr || !sketch->hasActionButtons) return 0;
    log_->push_back("PollActionButtons");
    return 1;
  }
  void OnObjectGone(Sketch&, GObj*) override { log_->push_back("ReleaseActionButton"); }
  void OnSketchNotice(Sketch*, SketchNotice) override { log_->push_back("StopButtonSounds"); }

 private:
  CallLog* log_;
};

// Hot-spot popups.
class FakePopups : public FrameTickSubscriber, public SketchNoticeSubscriber {
 public:
  explicit FakePopups(CallLog* log) : log_(log) {}
  int32_t OnFrameTick(Sketch*) override { return animating; }
  void OnSketchNotice(Sketch*, SketchNotice) override { log_->push_back("RemoveHotSpotPopups"); }
  int32_t animating = 0;

 private:
  CallLog* log_;
};

class FakeCommand : public CommandServices {
 public:
  explicit FakeCommand(CallLog* log) : log_(log) {}
  void MarkCommandClassDirty(RefreshClass c) override {
    log_->push_back("MarkCommandClassDirty(" + std::to_string(ToIndex(c)) + ")");
  }
  void RefreshScriptSteps(Sketch*) override { log_->push_back("RefreshScriptSteps"); }
  int32_t LoadListString(StringList list, int32_t item, char16_t* out, int32_t capacity) override;
  void FreeCommandRows() override { log_->push_back("FreeCommandRows"); }
  void ScheduleToolFolderScan(int32_t delay) override {
    log_->push_back("ScheduleToolFolderScan(" + std::to_string(delay) + ")");
  }
  // (list, item) -> text served by LoadListString.
  std::vector<std::pair<std::pair<StringList, int32_t>, std::u16string>> strings;

 private:
  CallLog* log_;
};

class FakeShell : public ShellServices {
 public:
  explicit FakeShell(CallLog* log) : log_(log) {}
  int32_t GetUiCodePageIndex() override { return uiCodePageIndex; }
  bool SetDefaultDrawingMetrics() override {
    log_->push_back("SetDefaultDrawingMetrics");
    return metricsOk;
  }
  void FlushPendingStatusText() override { log_->push_back("FlushPendingStatusText"); }
  void MarkStatusHintStale() override { log_->push_back("MarkStatusHintStale"); }
  void ClearStatusHintProvider() override { log_->push_back("ClearStatusHintProvider"); }
  void FreeStatusHint() override { log_->push_back("FreeStatusHint"); }
  void ForEachOpenDocumentSketch(void (*fn)(Sketch*, void*), void* data) override {
    for (Sketch* s : openSketches) fn(s, data);
  }
  void ReleaseViewOverlays(FrameworkDocument*) override { log_->push_back("ReleaseViewOverlays"); }
  bool UserInterrupted(int32_t) override { return interrupted; }
  bool interrupted = false;
  int32_t uiCodePageIndex = 3;
  bool metricsOk = true;
  std::vector<Sketch*> openSketches;

 private:
  CallLog* log_;
};

// Every fake, installed (and subscribed, in the order motions, pointer,
// buttons, popups, editor) for the lifetime of the object.
class FakeServices {
 public:
  // Fakes left out, for tests whose fixture installs the real library's
  // own answers on the test's modules instead.
  enum Leave : uint32_t {
    kLeaveNone = 0,
    kLeaveText = 1,    // labels and the text start-up: the text library's
    kLeaveEditor = 2,  // the in-place editor: the text library's
  };
  explicit FakeServices(uint32_t leave = kLeaveNone);
  ~FakeServices();
  FakeServices(const FakeServices&) = delete;
  FakeServices& operator=(const FakeServices&) = delete;

  // Log lines that start with prefix, in order.
  std::vector<std::string> Matching(const std::string& prefix) const;
  bool Called(const std::string& line) const;

  CallLog log;
  FakeDraw draw{&log};
  FakeLabels labels{&log};
  FakeTextStartup textStartup{&log};
  FakeEditor editor{&log};
  FakeDocument document{&log};
  FakeView view{&log};
  FakePointer pointer{&log};
  FakeMotions motions{&log};
  FakeButtons buttons{&log};
  FakePopups popups{&log};
  FakeCommand command{&log};
  FakeShell shell{&log};

 private:
  uint32_t leave_;
};

}  // namespace vel::fakes
