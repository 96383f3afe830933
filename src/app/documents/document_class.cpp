#include "app/documents/document_class.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMessageBox>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "app/documents/child_frame.h"
#include "app/documents/document_manager.h"
#include "app/documents/web_page_save.h"
#include "app/shell/program_name.h"
#include "document/document_format.h"
#include "document/document_names.h"
#include "document/engine_document_hooks.h"
#include "document/file_io.h"
#include "document/forwarding_document_hooks.h"
#include "document/page.h"
#include "document/system_error_text.h"
#include "engine/services/modules.h"
#include "engine/services/shell_services.h"
#include "engine/sketch/activities.h"
#include "engine/strings/messages.h"

namespace vel {
namespace {

constexpr char kFilterExtension[] = ".vel";

std::vector<VelAppDoc*>& LiveDocuments() {
  static std::vector<VelAppDoc*> documents;
  return documents;
}

// Files that fail to read are named by what their extension promises:
// an early script, a foreign file, or one of ours (the reader's own code).
Status FailureByExtension(const QString& path, Status code) {
  const qsizetype dot = path.lastIndexOf(u'.');
  if (dot < 0) return code;
  const QString extension = path.mid(dot + 1).toLower();
  if (extension == u"vls") return kStatusEarlyScript;
  static const char16_t* const kOwn[] = {u"vl4", u"vel", u"vlx", u"vlt"};
  for (const char16_t* own : kOwn) {
    if (extension == QStringView(own)) return code;
  }
  return kStatusNotADocument;
}

// "打开文档失败。" with the file and the reason the system gave.
QString OpenFailureText(const QString& path, Status code, int systemError) {
  const QString reason = code == kStatusFileNotFound
                             ? QString::fromStdU16String(kFileNotFoundText)
                             : QString::fromStdU16String(SystemErrorText(systemError));
  return QString::fromStdU16String(kFailedToOpenText) + u'\n' + QDir::toNativeSeparators(path) +
         u'\n' + reason;
}

// A save that failed for want of room has no engine message of its own:
// the framework's save prompt with the file and the system's reason.
QString SaveFailureText(const QString& path, int systemError) {
  return QString::fromStdU16String(kFailedToSaveText) + u'\n' + QDir::toNativeSeparators(path) +
         u'\n' + QString::fromStdU16String(SystemErrorText(systemError));
}

// A name longer than the file system takes: the save fails before a byte
// is written, and the reason is the name.
bool NameTooLong(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
  return name.size() > NAME_MAX || native.size() >= PATH_MAX;
}

SaveAnswer AskWithMessageBox(const QString& prompt, bool offerCancel) {
  QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
  if (offerCancel) buttons |= QMessageBox::Cancel;
  const auto answer = QMessageBox::question(nullptr, ProgramDisplayName(), prompt, buttons);
  if (answer == QMessageBox::Yes) return SaveAnswer::kYes;
  if (answer == QMessageBox::No) return SaveAnswer::kNo;
  return SaveAnswer::kCancel;
}

// Page switches reach the application document; everything else goes on
// to the hooks that were there before (tools, menus, action buttons).
class DocumentClassHooks final : public ForwardingDocumentHooks {
 public:
  using ForwardingDocumentHooks::ForwardingDocumentHooks;

  void PageShown(FrameworkDocument* owner, int32_t index) override {
    if (VelAppDoc* document = VelAppDoc::FromHandle(owner)) document->OnPageShown(index);
    Next()->PageShown(owner, index);
  }
  void PagesChanged(FrameworkDocument* owner) override {
    if (VelAppDoc* document = VelAppDoc::FromHandle(owner)) {
      document->RefreshPageTabs();
      document->UpdateFrameTitles();
    }
    Next()->PagesChanged(owner);
  }
};

std::unique_ptr<DocumentClassHooks>& InstalledHooks() {
  static std::unique_ptr<DocumentClassHooks> hooks;
  return hooks;
}

}  // namespace

VelAppDoc::VelAppDoc(VelDocManager* manager) : manager_(manager) {
  LiveDocuments().push_back(this);
}

VelAppDoc::~VelAppDoc() {
  auto& live = LiveDocuments();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  // The frames' views point into the engine document: they go first.
  const std::vector<ChildFrame*> frames = frames_;
  for (ChildFrame* frame : frames) frame->DetachDocument();
  engine_.reset();
}

VelAppDoc* VelAppDoc::FromHandle(const FrameworkDocument* handle) {
  for (VelAppDoc* document : LiveDocuments()) {
    if (reinterpret_cast<const FrameworkDocument*>(document) == handle) return document;
  }
  return nullptr;
}

bool VelAppDoc::StartUntitled() {
  SketchDocument* created = nullptr;
  if (NewSketchDocument(Handle(), ProgramModules(), &created) != kStatusOk || created == nullptr)
    return false;
  engine_.reset(created);
  PageRecord* page = nullptr;
  if (IsFailure(SketchDocument::AddPage(created, Handle(), false, &page)) || page == nullptr) {
    return false;
  }
  AttachSketch(page);
  return true;
}

bool VelAppDoc::LoadDocument(const QString& path) {
  const std::u16string wide = path.toStdU16String();
  SketchDocument* created = nullptr;
  Status code = NewSketchDocument(Handle(), ProgramModules(), &created);
  SketchDocumentPtr loaded(created);
  LoadResult result;
  if (code == kStatusOk) {
    result = LoadDocumentFile(wide.c_str(), created, false);
    code = result.status;
  }
  bool copy = result.openedAsCopy;
  nativeFormat_ = path.contains(QStringLiteral(".vl4")) ? kNativeFormatOld : kSaveFormatCurrent;
  if (!copy && manager_ != nullptr && manager_->IsDocumentPathOpen(path, this)) {
    copy = true;
    code = std::max(code, kStatusOpenedAsCopy);
  }
  bool writable = false;
  if (IsFailure(code)) {
    code = FailureByExtension(path, code);
    loaded.reset();
  } else if (SketchDocument::CurrentPageIndex(created) < 0) {
    code = kStatusNoSketch;
    loaded.reset();
  } else if (!copy && QFileInfo(path).isWritable()) {
    writable = true;
  }

  if (code != kStatusOk) {
    if (result.systemError != 0 && result.message.empty()) {
      // The file itself could not be read: say which and why.
      Report(kStatusOk, OpenFailureText(path, code, result.systemError));
    } else if (result.picturesPastBound && !IsFailure(code)) {
      // The reader's message says why this is a copy.
    } else {
      Report(code, QString());
    }
  }
  lastStatus_ = code;
  if (!IsFailure(code)) {
    // A failed load keeps whatever the document held before; only a read
    // that succeeded replaces the engine document.
    engine_ = std::move(loaded);
    openedAsCopy_ = copy;
    writable_ = writable;
    if (result.openedAsCopy) {
      // What was read of a damaged or newer file is a copy: it never takes
      // the file's name, so that no save can write the copy over it.
      path_.clear();
      title_ = QString::fromStdU16String(MakeCopyName(QFileInfo(path).fileName().toStdU16String()));
      UpdateFrameTitles();
    } else {
      SetPathName(path);
    }
    AttachSketch(engine_->currentPage);
    RefreshPageTabs();
  }
  // The reader's own text comes after everything else.
  if (!result.message.empty()) Report(kStatusOk, QString::fromStdU16String(result.message));
  return !IsFailure(code);
}

bool VelAppDoc::LoadDocumentStream(StreamHandle stream, const QString& title) {
  SketchDocument* created = nullptr;
  Status code = NewSketchDocument(Handle(), ProgramModules(), &created);
  SketchDocumentPtr loaded(created);
  LoadResult result;
  if (code == kStatusOk) {
    result = ReadSketchDocument(stream, created, false);
    code = result.status;
  }
  if (!IsFailure(code) && SketchDocument::CurrentPageIndex(created) < 0) code = kStatusNoSketch;
  if (code != kStatusOk) Report(code, QString());
  lastStatus_ = code;
  if (!IsFailure(code)) {
    engine_ = std::move(loaded);
    openedAsCopy_ = result.openedAsCopy;
    // Nothing on disk is this document: a save asks for a name.
    writable_ = false;
    path_.clear();
    title_ = title;
    UpdateFrameTitles();
    AttachSketch(engine_->currentPage);
    RefreshPageTabs();
  }
  if (!result.message.empty()) Report(kStatusOk, QString::fromStdU16String(result.message));
  return !IsFailure(code);
}

bool VelAppDoc::WriteDocument(const QString& path) {
  Status code = kStatusFailure;
  if (engine_ != nullptr && !path.isEmpty()) {
    // A construction in progress has its preview point in the sketch, and
    // a caption being typed has its text in the editor: both end before the
    // sketch is written, whichever way the save came.
    StopActivities(kAllActivities & ~(kActivityConstruction | kActivityTextEdit));
    const std::u16string wide = path.toStdU16String();
    switch (saveFormat_) {
      case kSaveFormatCurrent:
      case kSaveFormatPrevious:
        // SaveDocumentFile writes beside the target and marks the document
        // saved only once the new file has replaced the old one.
        code = SaveDocumentFile(engine_.get(), wide.c_str(),
                                saveFormat_ == kSaveFormatPrevious ? 1 : kCurrentSaveFormat);
        break;
      case kSaveFormatWebPage: {
        PageRecord* page = engine_->currentPage;
        code = SaveWebPageFile(page != nullptr ? page->sketch : nullptr, path);
        lastStatus_ = code;
        // The export's outcome is news even when it went well.
        if (reporter_) {
          reporter_(code, QString());
        } else {
          ReportWebPageSave(code, path);
        }
        return !IsFailure(code);
      }
      default:
        // Metafiles have no writer in this program yet.
        code = kStatusFailure;
        break;
    }
  }
  lastStatus_ = code;
  if (code == kStatusCancelled) return false;
  if (code == kStatusDiskFull) {
    Report(kStatusOk, SaveFailureText(path, ENOSPC));
  } else if (IsFailure(code) && NameTooLong(path)) {
    Report(kStatusOk, SaveFailureText(path, ENAMETOOLONG));
  } else if (code != kStatusOk) {
    Report(code, QString());
  }
  // A failure must not let the caller take the new name: the file under
  // it is not this document.
  return !IsFailure(code);
}

bool VelAppDoc::SaveDocumentAs(const QString& path, bool replace) {
  QString name = path;
  if (path.isEmpty()) {
    name = path_;
    if (replace && name.isEmpty()) {
      name = title_;
      const qsizetype cut = name.indexOf(QRegularExpression(QStringLiteral("[:/\\\\]")));
      if (cut >= 0) name.truncate(cut);
      const qsizetype dot = name.lastIndexOf(u'.');
      const QString extension = dot >= 0 ? name.mid(dot).toLower() : QString();
      if (extension != QLatin1String(kFilterExtension)) name += QLatin1String(kFilterExtension);
    }
    if (!namePrompt_ || !namePrompt_(this, &name, replace)) {
      saveFormat_ = kSaveFormatCurrent;
      return false;
    }
  }
  // The safe save never leaves a half-written target, so a failure has
  // nothing to remove: the file under the new name is left as it was.
  const bool saved = WriteDocument(name);
  if (saved && replace && saveFormat_ == kSaveFormatCurrent) {
    SetPathName(name);
    writable_ = true;
    openedAsCopy_ = false;
  }
  saveFormat_ = kSaveFormatCurrent;
  return saved;
}

bool VelAppDoc::SaveUnderOwnName() {
  return SaveDocumentAs(writable_ ? path_ : QString(), true);
}

bool VelAppDoc::SaveModified() {
  // The text being typed is part of what the question is about.
  if (ActivityRunning(kActivityTextEdit)) StopActivity(kActivityTextEdit);
  if (!IsModified()) return true;
  const QString prompt = QString::fromStdU16String(kAskToSavePrompt).arg(PromptName());
  const bool offerCancel = manager_ == nullptr || !manager_->NoCancel();
  if (offerCancel && !frames_.empty() && frames_.front()->mdiArea() != nullptr) {
    frames_.front()->mdiArea()->setActiveSubWindow(frames_.front());
  }
  const SaveAnswer answer =
      saveQuestion_ ? saveQuestion_(prompt, offerCancel) : AskWithMessageBox(prompt, offerCancel);
  switch (answer) {
    case SaveAnswer::kCancel:
      return !offerCancel;
    case SaveAnswer::kYes:
      return SaveUnderOwnName();
    case SaveAnswer::kNo:
      break;
  }
  return true;
}

bool VelAppDoc::IsModified() const {
  return engine_ != nullptr && SketchDocument::IsModified(engine_.get());
}

void VelAppDoc::SetModifiedFlag(bool modified) {
  if (engine_ != nullptr) SketchDocument::SetModified(engine_.get(), modified ? 1 : 0);
}

void VelAppDoc::SetPathName(const QString& path) {
  path_ = path;
  title_ = QFileInfo(path).fileName();
  UpdateFrameTitles();
}

void VelAppDoc::AttachSketch(PageRecord* page) {
  if (engine_ == nullptr || page == nullptr) return;
  SketchDocument::SetCurrentPage(engine_.get(), PageIndexOf(page));
}

void VelAppDoc::OnPageShown(int32_t index) {
  if (index < 0) return;
  for (ChildFrame* frame : frames_) frame->FollowCurrentPage();
  UpdateFrameTitles();
}

void VelAppDoc::RefreshPageTabs() {
  for (ChildFrame* frame : frames_) frame->RefreshPageTabs();
}

void VelAppDoc::UpdateFrameTitles() {
  for (ChildFrame* frame : frames_) frame->UpdateFrameTitle();
}

void VelAppDoc::AddFrame(ChildFrame* frame) {
  if (std::find(frames_.begin(), frames_.end(), frame) == frames_.end()) frames_.push_back(frame);
}

void VelAppDoc::RemoveFrame(ChildFrame* frame) {
  frames_.erase(std::remove(frames_.begin(), frames_.end(), frame), frames_.end());
}

void VelAppDoc::Report(Status code, const QString& text) const {
  if (reporter_) {
    reporter_(code, text);
  } else if (code != kStatusOk) {
    ShowEngineMessage(code, 1);
  } else if (!text.isEmpty()) {
    // The program's own box, over its window.
    ShellSvc().ShowErrorBox(1, text.toStdU16String().c_str(), u"", 0, 0);
  }
}

QString VelAppDoc::PromptName() const {
  if (writable_ && !path_.isEmpty()) return path_;
  if (!title_.isEmpty()) return title_;
  return QString::fromStdU16String(kUntitledName);
}

void InstallDocumentClassHooks(Modules& modules) {
  auto& hooks = InstalledHooks();
  if (hooks != nullptr) return;
  hooks = std::make_unique<DocumentClassHooks>(&DocumentHooksIn(modules));
  modules.Hooks<DocumentHooksChain>().Replace(&DocumentHooksChain::top,
                                              static_cast<EngineDocumentHooks*>(hooks.get()));
}

void UninstallDocumentClassHooks() {
  auto& hooks = InstalledHooks();
  if (hooks == nullptr) return;
  // Hooks installed on top of ours stay; only our own layer goes.
  if (&DocumentHooksIn(ProgramModules()) == hooks.get()) {
    ProgramModules().Hooks<DocumentHooksChain>().Replace(&DocumentHooksChain::top, hooks->Next());
  }
  hooks.reset();
}

}  // namespace vel
