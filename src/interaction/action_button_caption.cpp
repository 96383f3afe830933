// Default captions of buttons: a template of the caption list by kind,
// with the targets' description put in.
#include <algorithm>
#include <string>

#include "engine/base/string_list.h"
#include "engine/services/command_services.h"
#include "engine/sketch/genus_table.h"
#include "interaction/action_button.h"
#include "interaction/action_button_environment.h"

namespace vel {
namespace {

// Puts each value in at the first place of its mark; a template without the mark comes back
// unchanged, so the value is then dropped.
std::u16string Fill(std::u16string text, const std::u16string& a, const std::u16string& b) {
  const auto put = [&](const std::u16string& mark, const std::u16string& value) {
    const size_t at = text.find(mark);
    if (at != std::u16string::npos) text.replace(at, mark.size(), value);
  };
  put(u"^A", a);
  put(u"^B", b);
  return text;
}

// A lone target with a non-empty named label is described by that label. Otherwise the genus name
// is used, for several targets the one they have in common, with the flag for more than one set.
std::u16string Describe(const std::vector<GObj*>& targets) {
  ButtonEnvironment& env = ButtonEnv();
  if (targets.empty()) return {};
  if (targets.size() == 1) {
    const std::u16string label = env.HasNamedLabel(targets[0]) ? env.LabelOf(targets[0]) : u"";
    if (!label.empty()) return label;
  }
  int32_t genus = 0;
  for (const GObj* t : targets) genus = genus == 0 ? t->genus : CommonGenus(genus, t->genus);
  return env.GenusName(genus, targets.size() > 1);
}

}  // namespace

std::u16string ButtonCaptionWord(int32_t entry) {
  char16_t buffer[256] = {};
  // A negative count gives an empty caption, and at most 255 characters are taken from the
  // 256-character buffer.
  const int32_t n = CommandSvc().LoadListString(StringList::ButtonCaption, entry, buffer, 256);
  return std::u16string(buffer, static_cast<size_t>(std::clamp(n, 0, 255)));
}

std::u16string ActionButtonDefaultCaption(Sketch& sketch, GObj* button, int32_t size,
                                          int32_t* level) {
  const ActionButton* b = AsButton(button);
  // Set ahead of the null check so that a caller passing something other than a button still gets
  // a level.
  if (level != nullptr) *level = 6;
  if (b == nullptr) return {};
  ButtonEnvironment& env = ButtonEnv();
  const std::vector<GObj*> targets = ButtonTargets(sketch, button);
  // Move and two-sound buttons work on a pair, so their two targets count as one subject and give
  // level 4; two targets of a hide button give 6.
  const bool single =
      targets.size() == 1 ||
      ((b->type == kButtonMove || b->type == kButtonSoundTwo) && targets.size() == 2);
  if (level != nullptr) *level = single ? 4 : 6;
  std::u16string text;
  switch (b->type) {
    case kButtonHide:
    case kButtonShow:
      text = Fill(ButtonCaptionWord(b->type), Describe(targets), u"");
      break;
    case kButtonAnimate:
      text = ButtonCaptionWord(2);
      break;
    case kButtonMove:
      if (targets.size() == 2 && env.HasNamedLabel(targets[0]) && env.HasNamedLabel(targets[1])) {
        text = Fill(ButtonCaptionWord(5), env.LabelOf(targets[0]), env.LabelOf(targets[1]));
      } else if (targets.size() == 2) {
        text = Fill(ButtonCaptionWord(4), env.GenusName(targets[0]->genus, false), u"");
      } else {
        text = Fill(ButtonCaptionWord(4), Describe(targets), u"");
      }
      break;
    case kButtonScroll:
      text = ButtonCaptionWord(6);
      break;
    case kButtonPageLink: {
      // An id the document does not know gives a negative index, hence an empty name and the
      // general caption of entry 7.
      const int32_t index = env.PageIndexOfId(sketch, static_cast<uint16_t>(b->state));
      const std::u16string name = index >= 0 ? env.PageName(index) : u"";
      text = name.empty() ? ButtonCaptionWord(7) : Fill(ButtonCaptionWord(8), name, u"");
      break;
    }
    case kButtonWebLink: {
      const std::u16string address = b->text != nullptr ? std::u16string(b->text) : u"";
      // An address that would not fit by itself is replaced by the general caption rather than
      // cut.
      text = !address.empty() && static_cast<int32_t>(address.size()) < size
                 ? Fill(ButtonCaptionWord(9), address, u"")
                 : ButtonCaptionWord(7);
      break;
    }
    case kButtonSeries: {
      // Comes out as the plain decimal count, "3" for three targets, because the filled-in mark is
      // replaced by empty text.
      const std::u16string n = Fill(u"^A", std::u16string(), u"") + [&] {
        std::string digits = std::to_string(targets.size());
        return std::u16string(digits.begin(), digits.end());
      }();
      // Tested before the count, so a sequential series of one button still takes entry 13.
      if ((b->flags & kSeriesSequential) != 0) {
        text = Fill(ButtonCaptionWord(13), n, u"");
      } else if (targets.size() == 1) {
        text = ButtonCaptionWord(12);
      } else {
        text = Fill(ButtonCaptionWord(11), n, u"");
      }
      break;
    }
    case kButtonSoundOne:
      text = Fill(ButtonCaptionWord(15), Describe(targets), u"");
      break;
    case kButtonSoundTwo:
      text = Fill(ButtonCaptionWord(16), targets.size() > 0 ? env.LabelOf(targets[0]) : u"",
                  targets.size() > 1 ? env.LabelOf(targets[1]) : u"");
      break;
    default:
      break;
  }
  // The size counts a terminator: 10 keeps 9 characters. A size of zero or less means no cut.
  if (size > 0 && static_cast<int32_t>(text.size()) >= size)
    text.resize(static_cast<size_t>(size - 1));
  return text;
}

}  // namespace vel
