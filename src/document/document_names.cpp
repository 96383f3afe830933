/*
 * Makes names for new, copied and downloaded documents by filling numbered templates until the
 * environment reports a name as free. The templates come from the program's string list, with
 * built-in texts as fallback. A name found in an address goes through the copy naming when it is
 * taken, and an address without a usable name gets an untitled one.
 */
#include "document/document_names.h"

#include "document/document_environment.h"
#include "engine/base/string_list.h"
#include "engine/services/command_services.h"
#include "engine/sketch/workspace.h"
#include "engine/strings/wide_string.h"
#include "values/string_template.h"

namespace vel {
namespace {

// StringList::ShortText: the name templates.
constexpr int32_t kUntitledItem = 9;
constexpr int32_t kCopyItem = 10;
constexpr int32_t kNumberedCopyItem = 11;
// Enough attempts for any number of open documents; a shell that never
// answers "free" must not hang the program.
constexpr int32_t kMaxAttempts = 100000;

// The number the next untitled document takes, counted through a run of
// the program: kept by its workspace.
struct UntitledCounter {
  int32_t next = 1;
};
int32_t& NextUntitled() {
  return CurrentWorkspace().Part<UntitledCounter>().next;
}

std::u16string ListTemplate(int32_t item, const char16_t* fallback) {
  char16_t text[kCopyNameCapacity] = {};
  if (CommandSvc().LoadListString(StringList::ShortText, item, text, kCopyNameCapacity) > 0) {
    text[kCopyNameCapacity - 1] = 0;
    return text;
  }
  return fallback;
}

std::u16string Fill(const std::u16string& templateText, const TemplateParam* params, int32_t count,
                    int32_t capacity) {
  std::u16string out(static_cast<size_t>(capacity), u'\0');
  const int32_t n = FormatTemplate(out.data(), params, templateText.c_str(), count, capacity);
  // A negative result from the formatter becomes an empty name.
  out.resize(static_cast<size_t>(n < 0 ? 0 : n));
  return out;
}

bool IsNameChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'_' || c == u'\'' || c == u'%';
}

bool IsVelExtension(const char16_t* p) {
  return p[0] == u'.' && WideToLower(p[1]) == u'v' && WideToLower(p[2]) == u'e' &&
         WideToLower(p[3]) == u'l';
}

}  // namespace

std::u16string MakeUntitledName() {
  const std::u16string templateText = ListTemplate(kUntitledItem, u"未命名^A");
  std::u16string name;
  for (int32_t attempt = 0; attempt < kMaxAttempts; ++attempt) {
    // The counter advances on each attempt, so a number found taken is not tried again by later
    // calls.
    const TemplateParam param = IntegerParam(NextUntitled()++);
    name = Fill(templateText, &param, 1, kUntitledNameCapacity);
    if (DocumentEnv().IsDocumentNameFree(name.c_str())) break;
  }
  return name;
}

std::u16string MakeCopyName(const std::u16string& name) {
  std::u16string base = name;
  std::u16string extension;
  // Only a three-character extension with something before it is split off: "ab.vel" gives "ab"
  // and ".vel", while ".vel" alone stays whole.
  if (name.size() >= 5 && name[name.size() - 4] == u'.') {
    base = name.substr(0, name.size() - 4);
    extension = name.substr(name.size() - 4);
  }
  // Room for the extension is set aside first, so a long base is cut instead of the extension.
  const int32_t capacity = kCopyNameCapacity - static_cast<int32_t>(extension.size()) > 1
                               ? kCopyNameCapacity - static_cast<int32_t>(extension.size())
                               : 1;
  TemplateParam params[2] = {WideTextParam(base.c_str()), IntegerParam(2)};
  std::u16string copy = Fill(ListTemplate(kCopyItem, u"^A的副本"), params, 1, capacity) + extension;
  const std::u16string numbered = ListTemplate(kNumberedCopyItem, u"^A的副本^B");
  // The first copy carries no number; numbering starts at 2, giving "ab的副本.vel" and then
  // "ab的副本2.vel".
  for (int32_t k = 2; k < kMaxAttempts && !DocumentEnv().IsDocumentNameFree(copy.c_str()); ++k) {
    params[1] = IntegerParam(k);
    copy = Fill(numbered, params, 2, capacity) + extension;
  }
  return copy;
}

std::u16string DocumentNameFromUrl(const char16_t* address) {
  if (address == nullptr) return MakeUntitledName();
  const std::u16string text = address;
  const size_t slash = text.rfind(u'/');
  if (slash == std::u16string::npos) return MakeUntitledName();
  const std::u16string last = text.substr(slash + 1);
  // Looks for the extension anywhere in the last segment, so what follows it is dropped:
  // "a%20b.vel?x=1" gives "a%20b.vel". Percent codes are kept as they are.
  for (size_t at = 0; at + 4 <= last.size(); ++at) {
    if (!IsVelExtension(last.c_str() + at)) continue;
    size_t begin = at;
    while (begin > 0 && IsNameChar(last[begin - 1])) --begin;
    // A stem under two characters is rejected, and the search goes on to a later match.
    if (at - begin < 2) continue;
    // At most 127 characters with the extension: the end of the run is kept.
    constexpr size_t kMaxStem = kUntitledNameCapacity - 1 - 4;
    if (at - begin > kMaxStem) begin = at - kMaxStem;
    // The extension is rewritten in lower case, so "MAP.VEL" becomes "MAP.vel".
    const std::u16string name = last.substr(begin, at - begin) + u".vel";
    return DocumentEnv().IsDocumentNameFree(name.c_str()) ? name : MakeCopyName(name);
  }
  return MakeUntitledName();
}

}  // namespace vel
