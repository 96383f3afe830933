#pragma once
// The states of the pointer state machine, by what the pointer is doing.
// The shell and the commands ask for it through the pointer services.
#include <cstdint>

namespace vel {

enum class PointerStateId : int32_t {
  Idle = 0,
  ObjectPressed = 1,  // the button went down on an object, the drag is pending
  DraggingObjects = 2,
  DraggingLabel = 3,
  Scrolling = 4,
  // A tool's hover tracker (the marker tool's) follows the pointer; pressed
  // while the button is down in it.
  TrackerHover = 5,
  TrackerPressed = 6,
  Constructing = 7,  // a construction tool's gesture runs
  TextPressed = 8,
  CaptionBox = 9,
  InfoPressed = 10,    // the information tool's press on an object
  ButtonPressed = 11,  // an action button is held down
  DraggingPlotEndpoint = 12,
  DropTracking = 13,  // a drag from another program is over the sketch
  Marquee = 14,       // the rubber band selection
  // The pointer rests on an object's drag handle (a parameter's value box)
  // whose pointer action then takes the events; pressed while the button is
  // down.
  HandleHover = 16,
  HandlePressed = 17,
};

}  // namespace vel
