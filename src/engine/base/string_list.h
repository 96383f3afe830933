#pragma once
// The program's string lists, by what each list holds. The numbers are
// those of the string resource, so they never change.
#include <cstdint>

namespace vel {

enum class StringList : int32_t {
  GenusName = 0,          // genus names, forms split by '|'
  CommandText = 1,        // menu item texts of the command rows
  MenuTitle = 2,          // titles of menus
  ShortText = 3,          // shortcuts (entry 0), separators, short words
  Prompt = 4,             // status-bar prompts
  ProductText = 5,        // product name and addresses
  ValueTemplate = 6,      // label templates of values
  ValueWord = 7,          // " = ", units, "未定义"
  UndoStep = 8,           // names of undo steps
  Message = 9,            // message titles and texts
  LabelSequence = 10,     // the letter sequences of automatic labels
  RelationSentence = 11,  // how an object is defined, one sentence per kind
  Undefined = 12,         // texts of undefined values
  ScriptStep = 13,        // step sentences of the script view and missing givens
  FunctionWord = 14,      // function names and number words
  ToolStatus = 15,        // status texts while a custom tool constructs
  PointerHint = 16,       // what the pointer would do, for the status bar
  DialogText = 17,        // dialog texts and templates
  ButtonCaption = 18,     // captions of new action buttons
  LongOperation = 19,     // long-operation texts
  SymbolLongName = 20,    // symbol codes with their long names
  HelpTopic = 21,         // help topics of dialogs and pages
  HelpTable = 22,         // help menu table
  SymbolName = 23,        // names of symbols
  HelpTitle = 24,         // help titles
  InfoPopup = 25,         // texts and menu of the information tool's popups
  SymbolText = 26,        // symbol codes with their export texts
  FieldCaption = 27,      // captions of copied fields: label, value, definition...
  SupportFile = 28,       // support files' source and destination names
};

}  // namespace vel
