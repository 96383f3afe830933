#pragma once
// What the sketch view uses of the modules above it, handed to each view
// when it is made: the shell's host, the interaction library's key and ink
// input and the in-place editor's hold on input (its pointer input goes to
// the machine of the view's workspace). Each is an interface
// with do-nothing defaults, read through its slot of the modules the ports
// were made from, so a module installed after the view is what it reaches.
#include "engine/services/modules.h"
#include "interaction/pointer_input.h"
#include "view/view_host.h"
#include "view/view_text_input.h"

namespace vel {

class ViewPorts {
 public:
  explicit ViewPorts(Modules& modules)
      : host_(modules.Service<ViewHost>()),
        keys_(modules.Service<SketchKeyInput>()),
        ink_(modules.Service<InkInput>()),
        textInput_(modules.Service<ViewTextInput>()) {}

  ViewHost& Host() const { return host_.Get(); }
  SketchKeyInput& Keys() const { return keys_.Get(); }
  InkInput& Ink() const { return ink_.Get(); }
  ViewTextInput& TextInput() const { return textInput_.Get(); }

 private:
  ServiceSlot<ViewHost>& host_;
  ServiceSlot<SketchKeyInput>& keys_;
  ServiceSlot<InkInput>& ink_;
  ServiceSlot<ViewTextInput>& textInput_;
};

}  // namespace vel
