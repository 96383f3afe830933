#pragma once
// The demo host's window: a tab a widget, a strip of the widget's
// switches, and the host's own document, a file holding each widget's
// properties.
#include <QMainWindow>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QCheckBox;
class QLabel;
class QTabWidget;

namespace vel {

class VelHostWidget;

class HostDemoWindow : public QMainWindow {
  Q_OBJECT

 public:
  // `hostFile`: the host's document; read when it exists. `documents`:
  // paths or addresses of widgets to add (to a new host document).
  HostDemoWindow(const QString& hostFile, const QStringList& documents);

  VelHostWidget* AddWidget(const QVariantMap& properties);
  VelHostWidget* Widget(int index) const;
  int WidgetCount() const;
  void ShowTab(int index);
  void RemoveTab(int index);
  // Writes every widget's properties into the host file; false on failure.
  bool SaveHost();
  bool Modified() const { return modified_; }

  // One line of a script; the answer line.
  QString RunLine(const QString& line);

 private:
  void RefreshSwitches();
  void MarkModified();

  QString hostFile_;
  QTabWidget* tabs_;
  QCheckBox* menu_;
  QCheckBox* tool_;
  QCheckBox* show_;
  QCheckBox* embed_;
  QLabel* status_;
  bool modified_ = false;
  // Where the window was before it covered the screen.
  QRect normalGeometry_;
};

}  // namespace vel
