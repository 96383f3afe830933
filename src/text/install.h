#pragma once
// Installs the text library: the engine's text services, the drawing
// layer's symbol hooks, font mapping and fallback faces, the output scale
// of the style arithmetic and the custom nodes' drawing.
namespace vel {

class Modules;

void InstallTextLibrary(Modules& modules);
// The drawing-layer hooks alone (layout without the engine's services).
void InstallTextDrawing(Modules& modules);

}  // namespace vel
