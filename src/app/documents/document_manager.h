#pragma once
// The program's one document type: the list of open documents, new, open
// and close, and the file prompt that also chooses what a save writes
// (current or previous-version document, web page, metafile). The file
// dialog itself sits behind FileDialogs so that tests answer it.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/documents/document_class.h"

class QMdiArea;
class QWidget;

namespace vel {

class Workspace;

class ChildFrame;

inline constexpr char16_t kOpenTitle[] = u"打开";
inline constexpr char16_t kSaveAsTitle[] = u"另存为";
inline constexpr char16_t kDocumentFilterName[] = u"维创绘图文档(*.vel)";
inline constexpr char16_t kPreviousVersionFilterName[] = u"Vel4文档(兼容版本)(*.vel)";
inline constexpr char16_t kWebPageFilterName[] = u"HTML/Java 维创绘图文档(*.htm)";
inline constexpr char16_t kMetafileFilterName[] = u"增强型图元文件(*.emf)";
inline constexpr char16_t kOpenFilterName[] = u"维创绘图文档(*.vel;*.vl4)";
inline constexpr char16_t kAllFilesFilterName[] = u"所有文件(*.*)";
inline constexpr char16_t kDocumentExtension[] = u".vel";

struct FileFilter {
  QString text;     // what the user reads
  QString pattern;  // ";"-separated, e.g. "*.vel;*.vl4"
};

// One run of a file dialog.
struct FileDialogRequest {
  bool open = true;
  bool multiple = false;
  QString title;
  QString folder;         // where it starts; empty: the system's choice
  QString proposedName;   // the name it offers
  QString defaultSuffix;  // added to a name typed without one (no ".")
  std::vector<FileFilter> filters;
  int32_t filterIndex = 1;  // from 1; the dialog writes back the chosen one
};

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // False when cancelled; otherwise the chosen files (full paths) and the
  // request's filter index set to the chosen filter.
  virtual bool Run(QWidget* parent, FileDialogRequest* request, QStringList* chosen) = 0;
};

// The dialogs through QFileDialog.
class QtFileDialogs final : public FileDialogs {
 public:
  bool Run(QWidget* parent, FileDialogRequest* request, QStringList* chosen) override;
};

class VelDocManager {
 public:
  // Frames go into the area; the dialogs are borrowed.
  // The documents' windows show their sketches in views of the workspace.
  VelDocManager(Workspace& workspace, QMdiArea* area, FileDialogs* dialogs);
  ~VelDocManager();
  VelDocManager(const VelDocManager&) = delete;
  VelDocManager& operator=(const VelDocManager&) = delete;

  // An untitled document with one page in a new window; null on failure.
  VelAppDoc* OnFileNew();
  // The file in a new window; a file already open comes again as a copy.
  VelAppDoc* OpenDocumentFile(const QString& path);
  // A document read from a stream (a download) in a new window, under the
  // given name; the stream stays the caller's. Null on failure.
  VelAppDoc* OpenDocumentStream(StreamHandle stream, const QString& title);
  // The open prompt; every file chosen is opened. The number opened.
  int32_t OnFileOpen();
  // Asks to save when modified (unless `ask` is false: the question was
  // answered already); on yes or no the document and its windows go. False
  // when the user kept it.
  bool CloseDocument(VelAppDoc* document, bool ask = true);
  // Closes every document; stops at the first one the user keeps.
  bool CloseAllDocuments(bool ask = true);

  // The file prompt. name: in the proposed name, out the chosen path (for
  // an open with several files, the first; all of them in chosen). For a
  // save of a document, the filter or the name's extension sets its save
  // format.
  bool PromptForFileName(QString* name, const QString& title, bool open, VelAppDoc* document,
                         QStringList* chosen = nullptr);

  // Whether another open document has the file (same path or same file).
  bool IsDocumentPathOpen(const QString& path, const VelAppDoc* except) const;
  bool AnyDocumentModified() const;
  std::vector<VelAppDoc*> Documents() const;
  ChildFrame* FrameOf(const VelAppDoc* document) const;

  // Set while a quit request closes the documents: the close question
  // then offers no Cancel.
  bool NoCancel() const { return noCancel_; }
  void SetNoCancel(bool noCancel) { noCancel_ = noCancel; }
  // Folders of the last confirmed prompts, with a trailing "/".
  const QString& RememberedFolder() const { return folder_; }
  const QString& RememberedWebFolder() const { return webFolder_; }

  // Given to every document, now and later.
  void SetSaveQuestion(VelAppDoc::SaveQuestion question);
  void SetReporter(VelAppDoc::Reporter reporter);
  // What was given last (empty: the documents' own message boxes).
  const VelAppDoc::SaveQuestion& CurrentSaveQuestion() const { return saveQuestion_; }
  const VelAppDoc::Reporter& CurrentReporter() const { return reporter_; }

 private:
  VelAppDoc* Adopt(std::unique_ptr<VelAppDoc> document);
  std::unique_ptr<VelAppDoc> MakeDocument();

  Workspace& workspace_;
  QMdiArea* area_;
  FileDialogs* dialogs_;
  std::vector<std::unique_ptr<VelAppDoc>> documents_;
  bool noCancel_ = false;
  QString folder_;
  QString webFolder_;
  VelAppDoc::SaveQuestion saveQuestion_;
  VelAppDoc::Reporter reporter_;
};

}  // namespace vel
