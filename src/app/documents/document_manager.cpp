#include "app/documents/document_manager.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/documents/child_frame.h"
#include "app/startup/startup.h"
#include "commands/command_rows.h"
#include "document/document_names.h"
#include "engine/services/modules.h"
#include "engine/sketch/activities.h"
#include "view/sketch_view.h"

namespace vel {
namespace {

constexpr int32_t kWebPageFilter = 3;

// The filters of a save, in the order the formats are numbered by.
std::vector<FileFilter> SaveFilters() {
  return {{QString::fromStdU16String(kDocumentFilterName), QStringLiteral("*.vel")},
          {QString::fromStdU16String(kPreviousVersionFilterName), QStringLiteral("*.vel")},
          {QString::fromStdU16String(kWebPageFilterName), QStringLiteral("*.htm")},
          {QString::fromStdU16String(kMetafileFilterName), QStringLiteral("*.emf")}};
}

std::vector<FileFilter> OpenFilters() {
  return {{QString::fromStdU16String(kOpenFilterName), QStringLiteral("*.vel;*.vl4")},
          {QString::fromStdU16String(kAllFilesFilterName), QStringLiteral("*.*")}};
}

constexpr int32_t kFormatOfSaveFilter[] = {kSaveFormatCurrent, kSaveFormatPrevious,
                                           kSaveFormatWebPage, kSaveFormatMetafile};

// The name with its extension (after the last "." of the file part)
// replaced, or added when it has none.
QString WithExtension(const QString& name, const QString& extension) {
  if (name.isEmpty()) return name;
  const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
  const qsizetype dot = name.lastIndexOf(u'.');
  const QString stem = dot > slash ? name.left(dot) : name;
  return stem + u'.' + extension;
}

QString FolderOf(const QString& path) {
  return QFileInfo(path).absolutePath() + u'/';
}

// The save filter a name belongs to: the selected one when the name has
// its extension, else the first whose extension it has, else the selected.
int32_t FilterOfName(const QString& name, const std::vector<FileFilter>& filters,
                     int32_t selected) {
  auto holds = [&](int32_t index) {
    const QString extension = filters[static_cast<size_t>(index - 1)].pattern.mid(1);
    return name.contains(extension, Qt::CaseInsensitive);
  };
  const auto count = static_cast<int32_t>(filters.size());
  if (selected >= 1 && selected <= count && holds(selected)) return selected;
  for (int32_t i = 1; i <= count; ++i) {
    if (holds(i)) return i;
  }
  return std::clamp(selected, 1, count);
}

}  // namespace

bool QtFileDialogs::Run(QWidget* parent, FileDialogRequest* request, QStringList* chosen) {
  QFileDialog dialog(parent, request->title, request->folder);
  dialog.setAcceptMode(request->open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  if (request->open) {
    dialog.setFileMode(request->multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  } else {
    dialog.setFileMode(QFileDialog::AnyFile);
  }
  // The filter texts name their patterns already.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  QStringList names;
  for (const FileFilter& filter : request->filters) {
    names << filter.text + QStringLiteral(" (") + QString(filter.pattern).replace(u';', u' ') +
                 u')';
  }
  dialog.setNameFilters(names);
  if (request->filterIndex >= 1 && request->filterIndex <= names.size()) {
    dialog.selectNameFilter(names[request->filterIndex - 1]);
  }
  if (!request->defaultSuffix.isEmpty()) dialog.setDefaultSuffix(request->defaultSuffix);
  if (!request->proposedName.isEmpty()) dialog.selectFile(request->proposedName);
  if (dialog.exec() != QDialog::Accepted) return false;
  *chosen = dialog.selectedFiles();
  // The chooser gives the selected filter back as it shows it: without
  // its pattern, since the details are hidden.
  const QString selected = dialog.selectedNameFilter();
  request->filterIndex = 0;
  for (qsizetype i = 0; i < names.size(); ++i) {
    if (names[i] == selected || request->filters[static_cast<size_t>(i)].text == selected) {
      request->filterIndex = static_cast<int32_t>(i) + 1;
      break;
    }
  }
  return !chosen->isEmpty();
}

VelDocManager::VelDocManager(Workspace& workspace, QMdiArea* area, FileDialogs* dialogs)
    : workspace_(workspace), area_(area), dialogs_(dialogs) {
  InstallDocumentClassHooks(ProgramModules());
}

VelDocManager::~VelDocManager() {
  // Frames first: their views point into the documents' pages.
  for (auto& document : documents_) {
    const std::vector<ChildFrame*> frames = document->Frames();
    for (ChildFrame* frame : frames) {
      frame->DetachDocument();
      if (area_ != nullptr) area_->removeSubWindow(frame);
      delete frame;
    }
  }
  documents_.clear();
  UninstallDocumentClassHooks();
}

std::unique_ptr<VelAppDoc> VelDocManager::MakeDocument() {
  auto document = std::make_unique<VelAppDoc>(this);
  if (saveQuestion_) document->SetSaveQuestion(saveQuestion_);
  if (reporter_) document->SetReporter(reporter_);
  document->SetNamePrompt([this](VelAppDoc* doc, QString* name, bool /*replace*/) {
    return PromptForFileName(name, QString::fromStdU16String(kSaveAsTitle), false, doc);
  });
  return document;
}

VelAppDoc* VelDocManager::Adopt(std::unique_ptr<VelAppDoc> document) {
  VelAppDoc* adopted = document.get();
  documents_.push_back(std::move(document));
  auto* frame = new ChildFrame(adopted, workspace_);
  frame->SetCloseHandler([this](ChildFrame* closing) {
    if (closing->Document() == nullptr) return;
    // As the Close command does: what is under way ends first, so that
    // marker ink not yet committed is in the document the save question
    // is about, not lost with it.
    StopActivities(kActivityMotions | kActivityPaused | kActivityTextEdit | kActivityPopups);
    CloseDocument(closing->Document());
  });
  if (area_ != nullptr) {
    QMdiSubWindow* current = area_->currentSubWindow();
    area_->addSubWindow(frame);
    // Documents open maximised unless the user turned that off; beside a
    // maximised window a new one is maximised too, as it would be anyway
    // once it is active.
    if (AppMaximizeFlags().documents || (current != nullptr && current->isMaximized())) {
      frame->showMaximized();
    } else {
      frame->show();
    }
    // The new document comes to the front, also when its window appears
    // while the main window is not active (after a file dialog).
    area_->setActiveSubWindow(frame);
    frame->raise();
    // Its view takes the keyboard now, also in a main window that is not
    // active yet: when the window system gives the main window back its
    // activation, the focus goes where it was last, and with it the active
    // document.
    if (QWidget* view = frame->View()) view->setFocus(Qt::OtherFocusReason);
  }
  return adopted;
}

VelAppDoc* VelDocManager::OnFileNew() {
  std::unique_ptr<VelAppDoc> document = MakeDocument();
  if (!document->StartUntitled()) return nullptr;
  document->SetTitle(QString::fromStdU16String(MakeUntitledName()));
  return Adopt(std::move(document));
}

VelAppDoc* VelDocManager::OpenDocumentFile(const QString& path) {
  std::unique_ptr<VelAppDoc> document = MakeDocument();
  if (!document->LoadDocument(path)) return nullptr;
  return Adopt(std::move(document));
}

VelAppDoc* VelDocManager::OpenDocumentStream(StreamHandle stream, const QString& title) {
  std::unique_ptr<VelAppDoc> document = MakeDocument();
  if (!document->LoadDocumentStream(stream, title)) return nullptr;
  return Adopt(std::move(document));
}

int32_t VelDocManager::OnFileOpen() {
  QString name;
  QStringList files;
  if (!PromptForFileName(&name, QString::fromStdU16String(kOpenTitle), true, nullptr, &files)) {
    return 0;
  }
  int32_t opened = 0;
  for (const QString& file : files) {
    if (OpenDocumentFile(file) != nullptr) ++opened;
  }
  return opened;
}

bool VelDocManager::CloseDocument(VelAppDoc* document, bool ask) {
  auto it = std::find_if(documents_.begin(), documents_.end(),
                         [document](const auto& d) { return d.get() == document; });
  if (it == documents_.end()) return false;
  if (ask && !document->SaveModified()) return false;
  const std::vector<ChildFrame*> frames = document->Frames();
  // The window the user came from, the last one active before this
  // document's, comes forward: not the one the area picks by its own
  // order, nor the one the keyboard moves to by the order of creation.
  QMdiSubWindow* behind = nullptr;
  if (area_ != nullptr) {
    const QList<QMdiSubWindow*> history = area_->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto at = history.rbegin(); at != history.rend() && behind == nullptr; ++at) {
      if (std::find(frames.begin(), frames.end(), *at) == frames.end()) behind = *at;
    }
  }
  // The area keeps one window maximised, the active one, and hands the
  // state on only when another is activated, never when the maximised one
  // is taken away: the window that comes forward takes it here.
  bool maximised = false;
  for (ChildFrame* frame : frames) {
    maximised = maximised || frame->isMaximized();
    frame->DetachDocument();
    if (area_ != nullptr) area_->removeSubWindow(frame);
    // The frame may be inside its own close event.
    frame->deleteLater();
  }
  documents_.erase(it);
  if (behind != nullptr) {
    area_->setActiveSubWindow(behind);
    behind->raise();
    if (auto* child = qobject_cast<ChildFrame*>(behind); child != nullptr && child->View()) {
      child->View()->setFocus(Qt::OtherFocusReason);
    }
  }
  // The closed document's sketch may have been the one the engine showed
  // when it went, leaving none shown: the window in front now is the one
  // the commands read, and their states follow it.
  if (area_ != nullptr) {
    QMdiSubWindow* front = area_->currentSubWindow();
    const QList<QMdiSubWindow*> order = area_->subWindowList(QMdiArea::ActivationHistoryOrder);
    if (front == nullptr && !order.isEmpty()) front = order.last();
    if (auto* child = qobject_cast<ChildFrame*>(front)) child->OnActivated();
  }
  MarkCommandClassesDirty(kAllRefreshClasses);
  if (maximised && area_ != nullptr) {
    QMdiSubWindow* next = area_->currentSubWindow();
    if (next == nullptr && !area_->subWindowList(QMdiArea::ActivationHistoryOrder).isEmpty()) {
      next = area_->subWindowList(QMdiArea::ActivationHistoryOrder).last();
      area_->setActiveSubWindow(next);
    }
    if (next != nullptr && !next->isMaximized()) next->showMaximized();
  }
  return true;
}

bool VelDocManager::CloseAllDocuments(bool ask) {
  while (!documents_.empty()) {
    if (!CloseDocument(documents_.front().get(), ask)) return false;
  }
  return true;
}

bool VelDocManager::PromptForFileName(QString* name, const QString& title, bool open,
                                      VelAppDoc* document, QStringList* chosen) {
  FileDialogRequest request;
  request.open = open;
  request.title = title;
  request.proposedName = *name;
  if (open) {
    request.filters = OpenFilters();
    request.multiple = true;
  } else {
    request.filters = SaveFilters();
    request.defaultSuffix = QString::fromStdU16String(kDocumentExtension).mid(1);
    if (document != nullptr) {
      if (document->NativeFormat() == kSaveFormatPrevious) {
        request.filterIndex = 2;
        request.defaultSuffix = QStringLiteral("vel");
        request.proposedName = WithExtension(request.proposedName, QStringLiteral("vel"));
      } else if (document->SaveFormat() == kSaveFormatWebPage) {
        request.filterIndex = kWebPageFilter;
        request.defaultSuffix = QStringLiteral("htm");
        // Only the name: a folder in it would take the chooser to the
        // document's folder instead of the one pages were last saved in.
        request.proposedName =
            QFileInfo(WithExtension(request.proposedName, QStringLiteral("htm"))).fileName();
        if (webFolder_.isEmpty()) webFolder_ = QCoreApplication::applicationDirPath() + u'/';
        request.folder = webFolder_;
      }
    }
  }
  if (request.folder.isEmpty() && !folder_.isEmpty()) request.folder = folder_;

  QStringList files;
  if (dialogs_ == nullptr || !dialogs_->Run(area_, &request, &files) || files.isEmpty()) {
    return false;
  }
  if (open || request.filterIndex != kWebPageFilter) {
    folder_ = FolderOf(files.front());
  } else {
    webFolder_ = FolderOf(files.front());
  }
  *name = files.front();
  if (chosen != nullptr) *chosen = files;

  if (!open && document != nullptr) {
    // The extension typed decides what is written, whatever filter is shown.
    const int32_t filter = FilterOfName(*name, request.filters, request.filterIndex);
    document->SetSaveFormat(kFormatOfSaveFilter[filter - 1]);
    if (filter == 1) document->SetNativeFormat(kSaveFormatCurrent);
  }
  return true;
}

bool VelDocManager::IsDocumentPathOpen(const QString& path, const VelAppDoc* except) const {
  if (path.isEmpty()) return false;
  const QString absolute = QFileInfo(path).absoluteFilePath();
  const std::filesystem::path target(path.toStdU16String());
  for (const auto& document : documents_) {
    if (document.get() == except || document->PathName().isEmpty()) continue;
    if (QFileInfo(document->PathName()).absoluteFilePath() == absolute) return true;
    std::error_code error;
    if (std::filesystem::equivalent(target, document->PathName().toStdU16String(), error)) {
      return true;
    }
  }
  return false;
}

bool VelDocManager::AnyDocumentModified() const {
  return std::any_of(documents_.begin(), documents_.end(),
                     [](const auto& d) { return d->IsModified(); });
}

std::vector<VelAppDoc*> VelDocManager::Documents() const {
  std::vector<VelAppDoc*> out;
  for (const auto& document : documents_) out.push_back(document.get());
  return out;
}

ChildFrame* VelDocManager::FrameOf(const VelAppDoc* document) const {
  return document != nullptr && !document->Frames().empty() ? document->Frames().front() : nullptr;
}

void VelDocManager::SetSaveQuestion(VelAppDoc::SaveQuestion question) {
  saveQuestion_ = std::move(question);
  for (auto& document : documents_) document->SetSaveQuestion(saveQuestion_);
}

void VelDocManager::SetReporter(VelAppDoc::Reporter reporter) {
  reporter_ = std::move(reporter);
  for (auto& document : documents_) document->SetReporter(reporter_);
}

}  // namespace vel
