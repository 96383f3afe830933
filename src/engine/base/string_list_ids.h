#pragma once
// The numbers of the program's string lists, by what each list holds. The
// numbers are those of the string resource, so they never change.
#include <cstdint>

namespace vel {

inline constexpr int32_t kGenusNameList = 0;       // genus names, forms split by '|'
inline constexpr int32_t kCommandTextList = 1;     // menu item texts of the command rows
inline constexpr int32_t kMenuTitleList = 2;       // titles of menus
inline constexpr int32_t kShortTextList = 3;       // shortcuts (entry 0) and short texts
inline constexpr int32_t kPromptList = 4;          // status-bar prompts
inline constexpr int32_t kProductTextList = 5;     // product name and addresses
inline constexpr int32_t kValueTemplateList = 6;   // label templates of values
inline constexpr int32_t kValueWordList = 7;       // " = ", units, "未定义"
inline constexpr int32_t kUndoStepList = 8;        // names of undo steps
inline constexpr int32_t kMessageList = 9;         // message titles and texts
inline constexpr int32_t kUndefinedList = 12;      // texts of undefined values
inline constexpr int32_t kFunctionWordList = 14;   // function names and number words
inline constexpr int32_t kDialogTextList = 17;     // dialog texts and templates
inline constexpr int32_t kLongOperationList = 19;  // long-operation texts
inline constexpr int32_t kHelpTopicList = 21;      // help topics of dialogs and pages
inline constexpr int32_t kHelpTableList = 22;      // help menu table
inline constexpr int32_t kSymbolNameList = 23;     // names of symbols
inline constexpr int32_t kHelpTitleList = 24;      // help titles

}  // namespace vel
