/*
 * Lets the user pick a distortion level for a transformed picture and applies it on OK.
 * RunDistortionPage checks that the object qualifies, runs the page modally and calls Store only
 * after acceptance; the constructor reads the current level and Store hands the chosen one back,
 * both through TransformedPicture. The position in the combo box is itself the level number.
 */
#include "dialogs/distortion_page.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "constructions/locus.h"
#include "constructions/transformed_picture.h"
#include "engine/base/string_list.h"
#include "engine/services/command_services.h"

namespace vel {
namespace {

// The four level names (StringList::DialogText, items 103 to 106).
constexpr int32_t kFirstLevelItem = 103;
// Fallback names, indexed by level; their order must match the list items counted up from
// kFirstLevelItem.
constexpr const char16_t* kLevelNames[kToleranceLevels] = {u"无", u"一些", u"多数", u"全部"};

// Returns the list's text, or builtIn when the load reports zero or fewer characters. The count is
// capped at 127, one less than the buffer, so a larger reported count cannot read past it.
QString LevelListText(StringList list, int32_t item, const char16_t* builtIn) {
  char16_t buffer[128];
  const int32_t n = CommandSvc().LoadListString(list, item, buffer, 128);
  const std::u16string text =
      n > 0 ? std::u16string(buffer, static_cast<size_t>(std::min(n, 127))) : builtIn;
  return QString::fromStdU16String(text);
}

}  // namespace

bool HasDistortionPage(const GObj* object) {
  return IsLocus(object) && RowOf(*object) == ConstraintRow::TransformPicture;
}

DistortionPage::DistortionPage(Sketch& sketch, GObj* object, QWidget* parent)
    : QDialog(parent), sketch_(sketch), object_(object) {
  setWindowTitle(QStringLiteral("属性"));
  levels_ = new QComboBox(this);
  levels_->setObjectName(QStringLiteral("DistortionLevels"));
  // Items are added in level order because the index is used as the level: i = 2 loads item 105,
  // with the third built-in name as fallback.
  for (int32_t i = 0; i < kToleranceLevels; ++i) {
    levels_->addItem(LevelListText(StringList::DialogText, kFirstLevelItem + i, kLevelNames[i]));
  }
  levels_->setCurrentIndex(TransformedPicture::GetToleranceLevel(sketch_, object_));
  auto* label = new QLabel(QStringLiteral("允许失真度(&A)："), this);
  label->setBuddy(levels_);
  auto* form = new QFormLayout;
  form->addRow(label, levels_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

bool DistortionPage::Store() {
  return TransformedPicture::ApplyToleranceLevel(sketch_, object_, levels_->currentIndex());
}

// False covers three cases: the object has no such page, the user cancelled, or Store reported no
// change.
bool RunDistortionPage(Sketch& sketch, GObj* object, QWidget* parent) {
  if (!HasDistortionPage(object)) return false;
  DistortionPage page(sketch, object, parent);
  return page.exec() == QDialog::Accepted && page.Store();
}

}  // namespace vel
