#pragma once
// The packager's window: the document and the executable to make, the nine
// start-up options, an optional icon, and the pack button. Packing itself
// is vel::Pack; the window only gathers its request and shows the result.
#include <QDialog>
#include <memory>

#include "packaging/packager/packager.h"
#include "packaging/packager/packager_options.h"
#include "packaging/packager/packager_prompts.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vel {

class PackagerForm : public QDialog {
  Q_OBJECT

 public:
  // `sources` says where stub, program image and packer come from and which
  // folder is temporary; the window fills in everything else. Without
  // prompts the window uses file dialogs and message boxes.
  explicit PackagerForm(PackRequest sources, std::unique_ptr<PackagerPrompts> prompts = nullptr,
                        QWidget* parent = nullptr);
  ~PackagerForm() override;

  // The check boxes and the resolution edits as they stand.
  PackagerOptions Options() const;
  // What the pack button would pack now.
  PackRequest Request() const;

  void ChooseDocument();                      // "<<<"
  void TakeDroppedFile(const QString& path);  // the first of the dropped files
  void PackDocument();                        // "打    包"
  void ShowAbout();                           // "关于"

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildParts();
  void SetDocument(const QString& path);
  bool LoadIcon(const QString& path);
  void IconBoxClicked(bool ticked);

  PackRequest sources_;
  std::unique_ptr<PackagerPrompts> prompts_;
  QLineEdit* inputEdit_ = nullptr;
  QLineEdit* outputEdit_ = nullptr;
  QCheckBox* titleBox_ = nullptr;
  QCheckBox* menuBox_ = nullptr;
  QCheckBox* toolBox_ = nullptr;
  QCheckBox* taskbarBox_ = nullptr;
  QCheckBox* contextMenuBox_ = nullptr;
  QCheckBox* scrollBox_ = nullptr;
  QCheckBox* noSaveBox_ = nullptr;
  QCheckBox* fullScreenBox_ = nullptr;
  QCheckBox* resolutionBox_ = nullptr;
  QLineEdit* widthEdit_ = nullptr;
  QLineEdit* heightEdit_ = nullptr;
  QCheckBox* iconBox_ = nullptr;
  QLabel* iconPreview_ = nullptr;
  QLineEdit* iconEdit_ = nullptr;
  QPushButton* packButton_ = nullptr;
};

}  // namespace vel
