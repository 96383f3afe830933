#pragma once
// The Graph menu's plot dialogs over the commands' records: Plot Points
// ("绘制点": two coordinates, typed or taken from value objects, in a
// rectangular or polar system, plotted one after another with the Plot
// button), Plot Point at Value ("绘制给定数值的点": a path and a typed or
// measured value, with the path's range under them) and the parametric
// curve ("绘制曲线": two functions and the domain of their variable). Clicks
// on the sketch fill the focused field; the rules of what they accept and
// what the records mean come from the caller's hooks.
#include <QLineEdit>
#include <QSize>
#include <QString>
#include <cstdint>
#include <vector>

#include "dialogs/base/vel_dialog.h"
#include "dialogs/controls/value_or_object_field.h"
#include "engine/base/handles.h"
#include "engine/base/plot_dialog_records.h"
#include "engine/sketch/engine_context.h"

class QLabel;
class QPushButton;
class QRadioButton;

namespace vel {

struct GObj;
struct Sketch;
struct TextNode;
class FormattedTextButton;

// The largest size a plot dialog grows to.
inline constexpr int kPlotDialogMaxWidth = 800;
inline constexpr int kPlotDialogMaxHeight = 600;

// What a plot dialog measured around its field row at start-up: its size
// less the row parts' widths, and less the tallest part's height.
struct PlotRowMargins {
  int width = 0;
  int height = 0;
};

// The size for a field row of these parts: the margins plus the parts side
// by side and the tallest of them, at most 800 × 600 and at least the size
// the dialog started with.
QSize PlotDialogSize(const PlotRowMargins& margins, const std::vector<QSize>& parts,
                     QSize templateSize);

// Keeps a plot dialog sized to its field row as the fields' contents change.
class PlotRowFit {
 public:
  // Notes the row's parts and the margins around them; call once the
  // dialog has its first size.
  void Measure(QWidget* dialog, std::vector<QWidget*> parts);
  // Resizes the dialog (its top-left corner stays) for the parts' contents.
  void Fit(QWidget* dialog) const;
  PlotRowMargins Margins() const { return margins_; }

 private:
  std::vector<QSize> PartSizes() const;

  std::vector<QWidget*> parts_;
  PlotRowMargins margins_;
  QSize templateSize_;
};

// The completion callbacks act on the dialog's sketch.
struct PlotPointDialogHooks {
  int32_t (*fieldsChanged)(Sketch& sketch, PlotPointRecord* record) = nullptr;
  bool (*pickTest)(const GObj* obj, int32_t field, const PlotPointRecord& record) = nullptr;
  int32_t (*pickAccept)(GObj* obj, int32_t field, PlotPointRecord* record) = nullptr;
};

class PlotPointDialog : public VelDialog {
  Q_OBJECT

 public:
  PlotPointDialog(Sketch* sketch, PlotPointRecord* record, const PlotPointDialogHooks& hooks,
                  QWidget* parent = nullptr);

  ValueOrObjectField* Field(int32_t field) const { return fields_[field]; }
  QPushButton* PlotButton() const { return plot_; }
  QPushButton* CloseButton() const { return close_; }
  QRadioButton* PolarButton() const { return polar_; }
  // The Plot button: plots the fields' point and empties them.
  void Plot();

 protected:
  bool ExchangeFields(bool read) override;
  void UpdateControls() override;
  DialogPickAction PickActionFor(GObj* object) override;
  DialogPositionSlot& PositionSlot() override;

 private:
  static int32_t Completion(Sketch* sketch, void* context);
  int32_t FocusedField() const;
  void ModeChanged();

  Sketch* sketch_;
  PlotPointRecord* record_;
  PlotPointDialogHooks hooks_;
  ValueOrObjectField* fields_[2] = {};
  QLabel* closing_ = nullptr;
  QRadioButton* rectangular_ = nullptr;
  QRadioButton* polar_ = nullptr;
  QPushButton* plot_ = nullptr;
  QPushButton* close_ = nullptr;
  bool plotted_ = false;
  PlotRowFit fit_;
};

struct PlotValueDialogHooks {
  int32_t (*fieldsChanged)(const Sketch& sketch, PlotValueRecord* record) = nullptr;
  bool (*pickTest)(const GObj* obj, const PlotValueRecord& record) = nullptr;
  int32_t (*pickAccept)(const Sketch& sketch, GObj* obj, PlotValueRecord* record) = nullptr;
};

class PlotValueDialog : public VelDialog {
  Q_OBJECT

 public:
  PlotValueDialog(Sketch* sketch, PlotValueRecord* record, const PlotValueDialogHooks& hooks,
                  QWidget* parent = nullptr);

  ValueOrObjectField* PathField() const { return path_; }
  ValueOrObjectField* ValueField() const { return value_; }
  FormattedTextButton* RangeText() const { return range_; }
  QPushButton* PlotButton() const { return plot_; }

 protected:
  bool ExchangeFields(bool read) override;
  void UpdateControls() override;
  DialogPickAction PickActionFor(GObj* object) override;
  DialogPositionSlot& PositionSlot() override;

 private:
  static int32_t Completion(Sketch* sketch, void* context);
  TextNode* BuildRangeText() const;

  Sketch* sketch_;
  PlotValueRecord* record_;
  PlotValueDialogHooks hooks_;
  ValueOrObjectField* path_ = nullptr;
  ValueOrObjectField* value_ = nullptr;
  FormattedTextButton* range_ = nullptr;
  QPushButton* plot_ = nullptr;
  PlotRowFit fit_;
};

class PlotCurveDialog : public VelDialog {
  Q_OBJECT

 public:
  PlotCurveDialog(Sketch* sketch, PlotCurveRecord* record, QWidget* parent = nullptr);

  ValueOrObjectField* Function(int32_t i) const { return functions_[i]; }
  QLineEdit* DomainEdit(int32_t i) const { return domain_[i]; }
  QPushButton* PlotButton() const { return plot_; }
  QRadioButton* PolarButton() const { return polar_; }
  FormattedTextButton* Heading() const { return heading_; }
  FormattedTextButton* DomainText() const { return domainText_; }

 protected:
  bool ExchangeFields(bool read) override;
  void UpdateControls() override;
  DialogPickAction PickActionFor(GObj* object) override;
  DialogPositionSlot& PositionSlot() override;

 private:
  TextNode* BuildDomainText() const;

  Sketch* sketch_;
  PlotCurveRecord* record_;
  FormattedTextButton* heading_ = nullptr;
  FormattedTextButton* domainText_ = nullptr;
  ValueOrObjectField* functions_[2] = {};
  QLineEdit* domain_[2] = {};
  QRadioButton* rectangular_ = nullptr;
  QRadioButton* polar_ = nullptr;
  QPushButton* plot_ = nullptr;
  PlotRowFit fit_;
};

class MenuButton;

// "绘制表中数据": the table columns that give a plotted point's two
// coordinates, each chosen from a drop-down of the column headers, and
// the coordinate form.
class PlotDataDialog : public VelDialog {
  Q_OBJECT

 public:
  PlotDataDialog(Sketch* sketch, PlotDataRecord* record, QWidget* parent = nullptr);

  MenuButton* AxisButton(int32_t i) const { return axes_[i]; }
  FormattedTextButton* Sample() const { return sample_; }
  QRadioButton* PolarButton() const { return polar_; }
  QPushButton* PlotButton() const { return plot_; }
  // A column chosen from axis i's menu (0 x or r, 1 y or theta).
  void ChooseColumn(int32_t axis, int32_t column);
  // The headers' plain texts, by column (index 0 unused).
  const QStringList& Headers() const { return headers_; }

 protected:
  bool ExchangeFields(bool read) override;
  void UpdateControls() override;
  DialogPositionSlot& PositionSlot() override;

 private:
  Sketch* sketch_;
  PlotDataRecord* record_;
  QStringList headers_;
  FormattedTextButton* sample_ = nullptr;
  MenuButton* axes_[2] = {};
  QRadioButton* rectangular_ = nullptr;
  QRadioButton* polar_ = nullptr;
  QPushButton* plot_ = nullptr;
};

// Each runs its dialog on the sketch modally over the main window: 1 OK,
// 2 Cancel (Plot Points ends with 2 after plotting with its Plot button).
int32_t RunPlotPointDialog(Sketch& sketch, PlotPointRecord* record,
                           const PlotPointDialogHooks& hooks);
int32_t RunPlotValueDialog(Sketch& sketch, PlotValueRecord* record,
                           const PlotValueDialogHooks& hooks);
int32_t RunPlotCurveDialog(Sketch& sketch, PlotCurveRecord* record);
int32_t RunPlotDataDialog(Sketch& sketch, PlotDataRecord* record);

}  // namespace vel
