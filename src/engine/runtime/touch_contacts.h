#pragma once
// The engine-wide list of touch contacts that are down, newest first. The
// pen and touch input of the view library keeps it; the engine only asks.
#include <cstdint>

namespace vel {

struct Sketch;

struct TouchContact {
  int32_t contactId = 0;
  void* action = nullptr;  // the pointer action (touch motion) it drives
  TouchContact* next = nullptr;
  int32_t pressed = 0;
  Sketch* sketch = nullptr;  // whose motion the action is
};

// The list head, for the input code that maintains the list.
TouchContact*& TouchContactList();
// 1 when some contact of the list is pressed.
int32_t AnyTouchContactDown();

}  // namespace vel
