#pragma once
// The two dialogs of a table's entries over the commands' records: "添加表中数据"
// (one entry now, or a number of entries one per period while the values
// change) and "删除表中数据" (the last entry or all of them).
#include <QLineEdit>
#include <QRadioButton>

#include "dialogs/base/vel_dialog.h"
#include "engine/base/table_dialog_records.h"

class QPushButton;

namespace vel {

class TableAddDialog : public VelDialog {
  Q_OBJECT

 public:
  explicit TableAddDialog(TableAddRecord* record, QWidget* parent = nullptr);

  QRadioButton* OneEntryButton() const { return oneEntry_; }
  QRadioButton* WhenChangedButton() const { return whenChanged_; }
  QLineEdit* CountEdit() const { return count_; }
  QLineEdit* PeriodEdit() const { return period_; }
  QPushButton* OkButton() const { return ok_; }

  // A mode radio was chosen: the count and period take input only when
  // entries come with changing values.
  void SetMode(int32_t mode);

 protected:
  bool ExchangeFields(bool read) override;
  DialogPositionSlot& PositionSlot() override;

 private:
  void FieldsFromRecord();

  TableAddRecord* record_;
  DialogField fields_[3];
  QRadioButton* oneEntry_ = nullptr;
  QRadioButton* whenChanged_ = nullptr;
  QLineEdit* count_ = nullptr;
  QLineEdit* period_ = nullptr;
  QPushButton* ok_ = nullptr;
};

class TableRemoveDialog : public VelDialog {
  Q_OBJECT

 public:
  explicit TableRemoveDialog(TableRemoveRecord* record, QWidget* parent = nullptr);

  QRadioButton* LastButton() const { return last_; }
  QRadioButton* AllButton() const { return all_; }
  QPushButton* OkButton() const { return ok_; }

  void SetMode(int32_t mode);

 protected:
  bool ExchangeFields(bool read) override;
  DialogPositionSlot& PositionSlot() override;

 private:
  TableRemoveRecord* record_;
  DialogField mode_;
  QRadioButton* last_ = nullptr;
  QRadioButton* all_ = nullptr;
  QPushButton* ok_ = nullptr;
};

// 1 OK (the record then holds the choice), 2 Cancel.
int32_t RunTableAddDialog(TableAddRecord* record);
int32_t RunTableRemoveDialog(TableRemoveRecord* record);

}  // namespace vel
