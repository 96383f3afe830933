#pragma once
// The stages of start-up that make the program itself, apart from the
// process around it (settings, command line, single instance, the window
// contract): the modules, the engine, the locale and the main frame with
// the modules that work through it. The main program runs them as its
// stages; the app tests run the same calls, so that they drive the program
// as it is wired.
class QString;

namespace vel {

class MainFrame;
class Modules;
class Workspace;

// Every module's registration (RegisterModules) into the program's one set
// of modules, which must be in force (ModulesScope) for the whole run, for
// the program's workspace; before the engine.
void StartProgramModules(Modules& modules, Workspace& workspace);
// The engine; false (with a line on stderr) when it cannot start.
bool StartProgramEngine();
void StopProgramEngine();
// The run-time library's decimal separator for typed and shown numbers.
void ApplyLocaleDecimalSeparator();
// The main frame made: graphics acceleration as preferred, the window
// modules (status texts, long operations, modal keep-alive, idle work,
// script view, tool folder) attached, documents allowed to build their
// menus.
void AttachMainFrame(MainFrame* frame);
// The reverse, before the frame goes: documents closed without questions
// that could be cancelled, window modules detached.
void DetachMainFrame(MainFrame* frame);

// Opens the document named on the command line. A program that a host
// started for that document alone (hidden, to take its window in) ends
// once the message has said why the document cannot be read: an empty
// window over the host's screen would leave the user no way out. False
// when the run ends.
bool OpenStartDocument(MainFrame* frame, const QString& path, bool forHost);

}  // namespace vel
