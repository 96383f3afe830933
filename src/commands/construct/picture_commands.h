#pragma once
// The picture commands of the Construct menu: Crop Picture To Polygon.
#include <cstdint>

namespace vel {

class Modules;
struct Sketch;

// Argument 0: crop and hide the picture; 1: crop only. Of the two selected
// objects the picture is cropped by the other, a polygon. The new picture
// (or nothing) as one undo step; false when nothing was made.
bool CropPictureCommand(Sketch& sketch, int32_t argument);

// Action CropPicture.
void InstallPictureCommands(Modules& modules);

}  // namespace vel
