#pragma once
// The program's built-in tool scripts, behind the engine's tool-script
// service: 1 a point; 3 two points and the object of the tool's genus
// through them (circle by centre and point, segment, ray, line); 4 a
// polygon, 8 its edges, 9 both, over points taken until the user closes
// the figure. Custom tools answer the same interface once they arrive.
#include <cstdint>
#include <memory>

#include "engine/services/tool_script_services.h"

namespace vel {

class Modules;

// Script numbers (the index the tools pass is the number - 1).
inline constexpr int32_t kScriptPoint = 1;
inline constexpr int32_t kScriptTwoPoints = 3;
inline constexpr int32_t kScriptPolygon = 4;
inline constexpr int32_t kScriptPolygonEdges = 8;
inline constexpr int32_t kScriptPolygonAndEdges = 9;

// Built-in script `number` for objects of `genus`; null when there is none
// (an unknown number, or two points towards a genus they cannot build).
std::unique_ptr<ToolScript> MakeBuiltInToolScript(int32_t number, int32_t genus);

// Installs the scripts as the engine's tool-script service.
void InstallToolScripts(Modules& modules);

}  // namespace vel
