#pragma once
// The one place where the program's modules plug into the engine and the
// shell: every library's install function, called in order.
namespace vel {

class MainFrame;
class Modules;
class Workspace;

// Installs every library's services, classes, subscriptions, tools and
// handlers, before the engine starts; those that act on what the program
// works on are bound to its workspace.
void RegisterModules(Modules& modules, Workspace& workspace);
// The modules that work through the main window (status texts, long
// operations, modal keep-alive, idle work) take it once it exists, and let
// go of it before it closes.
void RegisterWindowModules(MainFrame* frame);
void UnregisterWindowModules();

}  // namespace vel
