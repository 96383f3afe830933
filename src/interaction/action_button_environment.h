#pragma once
// What action buttons ask of the modules above them: the motions, the
// document's pages, the views, the link opener, the tone generator, the
// labels and the message box. The application installs one environment;
// the defaults do nothing and report failure, so buttons work in tests.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/handles.h"
#include "engine/base/status.h"

namespace vel {

struct Sketch;

struct GObj;

class ButtonEnvironment {
 public:
  virtual ~ButtonEnvironment() = default;

  // Motions. Animate: starts the targets' motions with the button's
  // records (32 bytes per target, as filed); the number started and in
  // *code the last start code. Move: 0 or a message code.
  virtual int32_t StartAnimateMotions(Sketch& /*sketch*/, GObj* /*button*/,
                                      const std::vector<ObjRef>& /*targets*/,
                                      std::vector<uint8_t>* /*records*/, Status* code) {
    if (code != nullptr) *code = 100;
    return 0;
  }
  virtual Status StartMoveMotions(Sketch& /*sketch*/, GObj* /*button*/,
                                  const std::vector<std::pair<ObjRef, ObjRef>>& /*pairs*/,
                                  int32_t /*speedCode*/, bool /*follow*/) {
    return 100;
  }
  virtual void StopMotionsOfButton(Sketch& /*sketch*/, GObj* /*button*/) {}
  virtual void StopAllMotions(Sketch& /*sketch*/, int32_t /*flags*/) {}
  virtual void PushMotionUndo(Sketch& /*sketch*/, int32_t /*genus*/) {}
  // One frame tick of the sketch (finishing an instant move).
  virtual void RunFrameTick(Sketch& /*sketch*/) {}
  // Default records of a new animate button's targets (32 bytes each).
  virtual std::vector<uint8_t> DefaultMotionParams(const std::vector<GObj*>& targets) {
    return std::vector<uint8_t>(targets.size() * 32, 0);
  }

  // Views: the visible size of the sketch's view, the scroll origin, and
  // moving it.
  virtual bool VisibleSize(Sketch& /*sketch*/, int32_t* /*width*/, int32_t* /*height*/) {
    return false;
  }
  virtual bool ScrollOrigin(Sketch& /*sketch*/, int32_t* /*x*/, int32_t* /*y*/) { return false; }
  virtual void ApplySketchScroll(Sketch& /*sketch*/, int32_t /*x*/, int32_t /*y*/) {}
  virtual void RequestViewUpdate(Sketch& /*sketch*/) {}
  virtual void EraseTraces() {}

  // Pages of the sketch's document: -1 for an unknown id.
  virtual int32_t PageIndexOfId(Sketch& /*sketch*/, uint16_t /*id*/) { return -1; }
  // The pages of the sketch's document in order: how many, and the sketch
  // and id of one (null and 0 outside them).
  virtual int32_t PageCount(Sketch& /*sketch*/) { return 1; }
  virtual Sketch* PageSketchAt(Sketch& /*sketch*/, int32_t /*index*/) { return nullptr; }
  virtual uint16_t PageIdAt(Sketch& /*sketch*/, int32_t /*index*/) { return 0; }
  // The page the sketch's document shows (-1 none), and showing another
  // (current) one for a while, as a link's page menu previews its pages.
  virtual int32_t ShownPageIndex(Sketch& /*sketch*/) { return -1; }
  virtual void ShowPageAt(Sketch& /*sketch*/, int32_t /*index*/) {}
  // 0, or 402 when the button was not found there; 400 when the page is gone.
  virtual Status FollowPageLink(Sketch& /*sketch*/, int32_t /*index*/, int32_t /*buttonId*/) {
    return 400;
  }
  virtual Status OpenLink(const std::u16string& /*address*/) { return 403; }

  // Sound: creates the player of one or two functions; 0 or 100/434.
  virtual Status CreateTonePlayer(Sketch& /*sketch*/, GObj* /*first*/, GObj* /*second*/,
                                  void** player) {
    if (player != nullptr) *player = nullptr;
    return 434;
  }
  virtual void CloseTonePlayer(void* /*player*/) {}
  virtual void PollTonePlayer(void* /*player*/) {}

  // Labels: the object's label when its level is above 2 (empty when
  // none), the genus name, and a regenerated automatic caption.
  virtual std::u16string LabelOf(GObj* /*obj*/) { return {}; }
  virtual std::u16string GenusName(int32_t /*genus*/, bool /*plural*/) { return {}; }
  virtual std::u16string PageName(int32_t /*index*/) { return {}; }
  virtual void RegenerateCaption(Sketch& /*sketch*/, GObj* /*button*/) {}
  virtual void InvalidateLabel(GObj* /*button*/) {}
  // Sets a caption at the user's level (7).
  virtual void SetUserCaption(Sketch& /*sketch*/, GObj* /*button*/,
                              const std::u16string& /*caption*/) {}
  // Whether the label level of the object is 3 or more.
  virtual bool HasNamedLabel(GObj* /*obj*/) { return false; }

  // Shows the engine message of a code.
  virtual void ShowMessage(Status /*code*/) {}
};

// The environment of the program's modules (the defaults until one is
// installed).
ButtonEnvironment& ButtonEnv();

}  // namespace vel
