#pragma once
// Texts, tables and buttons draw a provisional object at fade level 15 and
// put the level they found back afterwards, also when the drawing fails.
#include <cstdint>

#include "engine/sketch/gobj.h"
#include "render/angle_marks.h"
#include "render/device_context.h"
#include "render/draw_rules.h"

namespace vel {

inline constexpr int32_t kProvisionalFadeLevel = 15;

class ProvisionalFadeScope {
 public:
  explicit ProvisionalFadeScope(const GObj* obj) : saved_(FadeLevel()) {
    if ((obj->displayFlags & kDisplayProvisional) != 0) SetFadeLevel(kProvisionalFadeLevel);
  }
  ~ProvisionalFadeScope() { SetFadeLevel(saved_); }
  ProvisionalFadeScope(const ProvisionalFadeScope&) = delete;
  ProvisionalFadeScope& operator=(const ProvisionalFadeScope&) = delete;

 private:
  int32_t saved_;
};

// Sets display flags for the scope and puts the bits found back.
class DisplayFlagScope {
 public:
  DisplayFlagScope(GObj* obj, uint8_t bits)
      : obj_(obj), saved_(obj->displayFlags & bits), bits_(bits) {
    obj_->displayFlags = static_cast<uint8_t>(obj_->displayFlags | bits);
  }
  ~DisplayFlagScope() {
    obj_->displayFlags = static_cast<uint8_t>((obj_->displayFlags & ~bits_) | saved_);
  }
  DisplayFlagScope(const DisplayFlagScope&) = delete;
  DisplayFlagScope& operator=(const DisplayFlagScope&) = delete;

 private:
  GObj* obj_;
  uint8_t saved_;
  uint8_t bits_;
};

// Saves the device state of the context's device form and restores it.
class SavedDeviceState {
 public:
  explicit SavedDeviceState(DeviceContext* dc) : dc_(dc), depth_(dc ? dc->SaveDC() : 0) {}
  ~SavedDeviceState() {
    if (dc_ != nullptr) dc_->RestoreDC(depth_);
  }
  SavedDeviceState(const SavedDeviceState&) = delete;
  SavedDeviceState& operator=(const SavedDeviceState&) = delete;

 private:
  DeviceContext* dc_;
  int32_t depth_;
};

}  // namespace vel
