#pragma once
// Property sheets and their pages. A sheet is a VelDialog holding its
// pages in a tab control, with the row Help, Cancel, OK (no Apply): the
// completion callback, remembered position (one for all sheets), leaving
// without validation and the sketch-interactive mode work as for dialogs.
// A page binds its controls to an array of field records through a
// control-id callback, runs the sheet's callback after each read, and
// grows the sheet while its content reaches beyond the tab control.
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "dialogs/base/vel_dialog.h"
#include "engine/base/dialog_field.h"

class QPushButton;
class QTabWidget;

namespace vel {

class PropertySheet;

// The control id of field i on page `pageId`; 0: no control on this page.
using FieldControlIdFn = int32_t (*)(int32_t pageId, int32_t fieldIndex);

// The control id of the sheet's tab control.
inline constexpr uint16_t kControlIdSheetTabs = 12320;
// The sheet's help button (the page's help command is kControlIdHelp).
inline constexpr uint16_t kControlIdSheetHelp = 9;

// How much a sheet grows so that the tab control reaches 14 pixels beyond
// the sizing control's right and bottom edges (never less than nothing).
// Both rectangles in the same coordinates.
QSize SheetGrowth(const QRect& sizingControl, const QRect& tabControl);

// The id of the page exchanging its fields now (the last one that did).
int32_t CurrentPropertyPageId();

class PropertyPage : public QWidget {
  Q_OBJECT

 public:
  // The records and extra data stay the caller's.
  PropertyPage(const QString& title, int32_t sizingControlId, DialogField* fields, void* extraData,
               FieldControlIdFn controlIdOf, int32_t pageId, int32_t fieldCount,
               QWidget* parent = nullptr);

  const QString& Title() const { return title_; }
  int32_t PageId() const { return pageId_; }
  DialogField* Fields() const { return fields_; }
  int32_t FieldCount() const { return fieldCount_; }
  void* ExtraData() const { return extraData_; }
  PropertySheet* Sheet() const;

  void SetHelpTopic(int32_t topic) { helpTopic_ = topic; }
  virtual int32_t GetHelpTopic() const { return helpTopic_; }
  virtual void ShowHelp();
  virtual int32_t GetSizingControlId() const { return sizingControlId_; }

  // Every field with a control on this page; a failed one does not stop
  // the others. False when any failed.
  virtual bool ExchangeFields(bool read);
  // The fields, then (after a good read) the sheet's callback; a nonzero
  // answer writes the fields back.
  bool DataExchange(bool read);

  // While set, expression fields do not validate when they lose the focus.
  bool SuppressCommit() const;
  void SetSuppressCommit(bool on) { suppressCommit_ = on; }
  // How much the sheet grew for this page while it is active.
  QSize Growth() const { return growth_; }

  // A field of the page changed (typing); pages that preview edits
  // override it.
  virtual void FieldChanged() {}

  // The sheet shows the page: the fields go to the controls, the sheet
  // grows for the sizing control.
  virtual bool OnSetActive();
  // The sheet leaves the page: false keeps it (a field failed); otherwise
  // the growth is given back.
  virtual bool OnKillActive();
  virtual void OnOK();
  virtual void OnCancel();

 private:
  // The controls of field i: the radio group's buttons, else one control.
  std::vector<QWidget*> ControlsOf(int32_t index, int32_t id) const;

  QString title_;
  int32_t helpTopic_ = 0;
  int32_t pageId_;
  int32_t fieldCount_;
  DialogField* fields_;
  void* extraData_;
  FieldControlIdFn controlIdOf_;
  bool suppressCommit_ = false;
  QSize growth_;
  int32_t sizingControlId_;
};

class PropertySheet : public VelDialog {
  Q_OBJECT

 public:
  PropertySheet(const QString& caption, Sketch* sketch, CompletionCallback callback, void* context,
                bool sketchInteractive, QWidget* parent = nullptr);
  ~PropertySheet() override;

  // 1 OK, 2 Cancel; 2 without showing anything when the main window is
  // missing or hidden (nobody saw the pages, so nothing may be stored).
  int32_t RunModal() override;

  void AddPage(PropertyPage* page);
  int PageCount() const;
  PropertyPage* Page(int index) const;
  PropertyPage* ActivePage() const;
  int ActiveIndex() const;
  // The page shown first.
  void SetStartPage(int index) { startPage_ = index; }
  // Leaves the active page (validating it) and shows another; false when
  // the active page kept the user.
  bool SetActivePage(int index);

  QTabWidget* Tabs() const { return tabs_; }
  QPushButton* HelpButton() const { return help_; }
  QPushButton* CancelButton() const { return cancel_; }
  QPushButton* OkButton() const { return ok_; }

  // Take the pages down (save: remember the current one) or build them
  // again from the context; the base has nothing to rebuild.
  virtual void RefreshPages(bool /*save*/) {}

  // Clicks on any sketch view go to the sheet's pick.
  void RouteHookedMouse(QEvent::Type type, Qt::MouseButton button, QWidget* target,
                        QPoint globalPos) override;

  void accept() override;
  void reject() override;
  void ShowHelp() override;

 protected:
  // For sheets that rebuild their pages: takes down every page but the
  // first (the active page's growth given back) ...
  void RemovePagesAfterFirst();
  // ... and, once they are built again, shows the page at `index` (the
  // start page while the sheet is not shown yet).
  void ShowRebuiltPage(int index);
  DialogPositionSlot& PositionSlot() override;
  bool ExchangeFields(bool read) override;
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Enlarges (or with negative amounts shrinks) the sheet.
  void Grow(const QSize& by);
  void OnTabChanged(int index);
  void EnterPage(int index);
  void SuppressActivePageCommit();
  friend class PropertyPage;

  QTabWidget* tabs_ = nullptr;
  QPushButton* help_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* ok_ = nullptr;
  QSize builtSize_;
  QSize grown_{0, 0};
  int startPage_ = 0;
  int shownIndex_ = -1;
  bool switching_ = false;
  bool entered_ = false;
};

}  // namespace vel
