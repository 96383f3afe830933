/*
 * Composes the text of a menu item from a template entry and a text kind. ComposeMenuItemText
 * takes the genera that the kind asks for, either from the current census or by walking the
 * sketch's selection, and hands them to Fill, which gets each name from GenusDisplayName and puts
 * the names into the placeholders. The undo kind leaves this path and lets GetUndoMenuText write
 * the whole text. A genus of 0 stands for "none" along the way and becomes the general object name
 * only at the lookup.
 */
#include "commands/menu_item_text.h"

#include <algorithm>
#include <array>
#include <vector>

#include "commands/selection_census.h"
#include "commands/string_lists.h"
#include "engine/base/string_list.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_menu.h"
#include "engine/sketch/undo_template.h"

namespace vel {
namespace {

constexpr int32_t kUndoTextIndex = 69;  // "撤消^A^B^C(&U)"; the Redo item has its own
constexpr int32_t kObjectGenus = 1;
constexpr int32_t kGeometricRoot = 2;
constexpr int32_t kValueGenus = 28;
constexpr int32_t kPolygonBase = 44;  // + the number of vertices: triangle, quadrilateral, ...
constexpr int32_t kAxisGenus = 33;
constexpr int32_t kTextLimit = 255;

// A genus name field and whether it is plural.
struct GenusField {
  int32_t genus = 0;
  bool plural = false;
};

// The common genus of a list of genera; 0 for none.
GenusField Common(const std::vector<int32_t>& genera) {
  GenusField field;
  for (size_t i = 0; i < genera.size(); ++i) {
    // The first genus starts the fold as it is, because merging it with the initial 0 would bring
    // "none" into the result; each later genus is merged with the common one so far.
    field.genus = i == 0 ? genera[i] : CommonGenus(field.genus, genera[i]);
  }
  field.plural = genera.size() > 1;
  return field;
}

GenusField SelectionField(const SelectionCensus& census) {
  return GenusField{census.commonGenus, census.total > 1};
}

// The genus of the one selected object of a class, and the common genus of
// the others.
void ClassAndOthers(const std::vector<GObj*>& selection, int32_t classIndex, GenusField* one,
                    GenusField* others) {
  std::vector<int32_t> rest;
  bool found = false;
  for (GObj* obj : selection) {
    // Only the first object of the class goes to *one. With two points selected and the class
    // Point, the second point counts among the others, which are then singular.
    if (!found && obj->classIndex == classIndex) {
      one->genus = obj->genus;
      found = true;
    } else {
      rest.push_back(obj->genus);
    }
  }
  *others = Common(rest);
}

// The parents of the first selected object that are geometric.
GenusField GeometricParents(const Sketch& sketch, const std::vector<GObj*>& selection) {
  std::vector<int32_t> genera;
  // With nothing selected the list stays empty and Common gives genus 0.
  if (!selection.empty()) {
    const int32_t count = ParentCount(sketch, selection.front());
    for (int32_t i = 0; i < count; ++i) {
      const GObj* parent = ParentAt(sketch, selection.front(), i);
      if (parent != nullptr && GenusIsA(parent->genus, kGeometricRoot) != 0) {
        genera.push_back(parent->genus);
      }
    }
  }
  return Common(genera);
}

// Leaves out the selected values, so that a text can name the remaining objects alone; if the
// selection holds nothing but values the result is genus 0, singular.
GenusField NonValues(const std::vector<GObj*>& selection) {
  std::vector<int32_t> genera;
  for (GObj* obj : selection) {
    if (GenusIsA(obj->genus, kValueGenus) == 0) genera.push_back(obj->genus);
  }
  return Common(genera);
}

std::u16string Fill(const char16_t* templateText, const std::vector<GenusField>& fields) {
  std::vector<std::u16string> names;
  for (const GenusField& field : fields)
    names.push_back(GenusDisplayName(field.genus, field.plural));
  // The pointers are taken only after names is complete: a push_back that grows the vector can
  // move the strings and leave earlier c_str() pointers dangling.
  std::vector<const char16_t*> pointers;
  for (const std::u16string& name : names) pointers.push_back(name.c_str());
  std::array<char16_t, kTextLimit + 1> out{};
  const int32_t length =
      FillTemplateFields(out.data(), static_cast<int32_t>(out.size()), templateText,
                         pointers.data(), static_cast<int32_t>(pointers.size()));
  return std::u16string(out.data(), static_cast<size_t>(length));
}

}  // namespace

std::u16string GenusDisplayName(int32_t genus, bool plural) {
  // An empty selection names objects in general.
  if (genus < kObjectGenus) genus = kObjectGenus;
  // Each genus takes two entries of the list and the first of the pair is read here: genus 1 is
  // entry 0, genus 28 is entry 54.
  const char16_t* entry = ListStringText(StringList::GenusName, 2 * (genus - 1));
  if (entry == nullptr) return {};
  // "singular|with measure word|plural"; fewer forms: the first serves.
  const std::u16string text(entry);
  std::vector<std::u16string> forms;
  size_t start = 0;
  for (size_t bar = text.find(u'|'); bar != std::u16string::npos; bar = text.find(u'|', start)) {
    forms.push_back(text.substr(start, bar - start));
    start = bar + 1;
  }
  // The part after the last bar, or the whole text when it has no bar, so forms[0] exists for
  // every entry.
  forms.push_back(text.substr(start));
  // "a|b|c" gives c for the plural, while "a|b" gives a for both.
  return plural && forms.size() >= 3 ? forms[2] : forms[0];
}

bool TextKindChecked(int32_t kind) {
  return kind == kTextKindSelectionChecked || kind == kTextKindChecked;
}

std::u16string ComposeMenuItemText(Sketch* sketch, int32_t textIndex, int32_t kind) {
  const char16_t* templateText = ListStringText(StringList::CommandText, textIndex);
  if (templateText == nullptr) return {};
  const SelectionCensus& census = CurrentCensus();
  const std::vector<GObj*> selection =
      sketch != nullptr ? SelectedObjects(*sketch) : std::vector<GObj*>{};
  switch (kind) {
    case 1:
    case kTextKindSelectionChecked:
    case 4:
      return Fill(templateText, {SelectionField(census)});
    case 2:
      return Fill(templateText, {{census.geometricGenus, census.geometricCount > 1}});
    case kTextKindUndoStep: {
      std::array<char16_t, kTextLimit + 1> out{};
      // Any index other than the Undo text's is taken for the Redo item.
      const int32_t which = textIndex == kUndoTextIndex ? kUndoMenuItem : kUndoMenuItem + 1;
      const int32_t length = GetUndoMenuText(sketch, out.data(), static_cast<int32_t>(out.size()),
                                             which, templateText);
      // A negative length is raised to 0, since the conversion to size_t would turn it into a huge
      // count.
      return std::u16string(out.data(), static_cast<size_t>(std::max(length, 0)));
    }
    case 6:
      return Fill(templateText,
                  {SelectionField(census),
                   sketch != nullptr ? GeometricParents(*sketch, selection) : GenusField{}});
    case 7:
    case 8: {
      GenusField one;
      GenusField others;
      ClassAndOthers(selection,
                     kind == 7 ? ToIndex(ObjectClass::Point) : ToIndex(ObjectClass::Picture), &one,
                     &others);
      return Fill(templateText, {one, others});
    }
    case 9:
      // The number of selected objects serves as the number of vertices: three give 44 + 3 = 47.
      return Fill(templateText, {{kPolygonBase + census.total, false}});
    case 14:
      return Fill(templateText, {NonValues(selection)});
    case 16:
      return Fill(templateText, {{kAxisGenus, false}});
    default:
      // The text as it stands; no placeholder of these kinds is meant to
      // be seen, so any left over reads as the general genus.
      return std::u16string(templateText).find(u'^') == std::u16string::npos
                 ? std::u16string(templateText)
                 : Fill(templateText, {{kObjectGenus, false}, {kObjectGenus, false}});
  }
}

std::u16string EscapeMenuText(const std::u16string& name) {
  constexpr size_t kRoom = 255;
  std::u16string out;
  for (size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size();
    const size_t width = c == u'&' || pair ? 2 : 1;
    // The full width is checked before anything is appended, so a unit and its partner go in
    // together or not at all: after 254 units a plain letter still fits, but an "&" ends the loop.
    if (out.size() + width > kRoom) break;
    out += c;
    if (c == u'&') out += u'&';
    // Takes the second half of the pair along and steps over it, so that the loop does not measure
    // it again by itself.
    if (pair) out += name[++i];
  }
  return out;
}

}  // namespace vel
