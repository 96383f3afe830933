#pragma once
// Engine start-up and shut-down, called once each by the application.
#include <cstdint>

#include "engine/runtime/listener_list.h"

namespace vel {

class Modules;
struct PagedArray;
struct Sketch;

// Non-zero on success; on failure everything done so far is undone. The
// modules are those of the program that starts and stops.
int32_t InitEngine(Modules& modules);
void ShutdownEngine(Modules& modules);

// Work of the upper engine libraries that start-up and shut-down run.
struct EngineHooks {
  bool (*createPictureStore)() = nullptr;
  void (*destroyPictureStore)() = nullptr;
  void (*scaleMarkShapes)(double penWidthFactor) = nullptr;
  void (*releaseTransformedPictures)() = nullptr;
};

// The engine stream table (52-byte entries) and its lowest free handle.
PagedArray* EngineStreamTable();
int32_t LowestFreeStreamHandle();
void SetLowestFreeStreamHandle(int32_t handle);

// The two ellipsis marks the text layer uses when it shortens texts.
const char16_t* EllipsisMark(int32_t which);
// Listeners of the recent-font list and the program's exit hooks.
ListenerList* RecentFontListeners();
ListenerList* ExitHooks();

// Starts the frame timer of a sketch whose dirty rectangle is not empty; 1.
int32_t RestartFrameTimerIfDirty(Sketch* sketch);
void RestartAllDirtyFrameTimers();

}  // namespace vel
