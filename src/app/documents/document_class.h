#pragma once
// The application's document for one open file: it owns one engine
// document with its pages, knows its path, title and formats, opens and
// saves the file, asks before a modified document closes and follows the
// engine document's page switches into its frames.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "document/engine_document.h"
#include "document/stream_record.h"
#include "engine/base/status.h"

namespace vel {

class Modules;

struct FrameworkDocument;
struct PageRecord;
class ChildFrame;
class VelDocManager;

// What the next save writes.
inline constexpr int32_t kSaveFormatPrevious = 1;  // previous-version compatible document
inline constexpr int32_t kSaveFormatCurrent = 2;
inline constexpr int32_t kSaveFormatWebPage = 3;
inline constexpr int32_t kSaveFormatMetafile = 4;
// The format a document was read in: old-version files are 0.
inline constexpr int32_t kNativeFormatOld = 0;

// Result codes the document class adds to the reader's.
inline constexpr Status kStatusOpenedAsCopy = 6;  // already open elsewhere: a copy is opened
inline constexpr Status kStatusEarlyScript = 42;  // a script of an early version
inline constexpr Status kStatusNoSketch = 44;     // the file holds no page
inline constexpr Status kStatusCancelled = 105;   // ends silently

inline constexpr char16_t kAskToSavePrompt[] = u"要保存更改到 %1 吗？";
inline constexpr char16_t kUntitledName[] = u"未命名";
inline constexpr char16_t kFailedToOpenText[] = u"打开文档失败。";
inline constexpr char16_t kFileNotFoundText[] = u"该文件未找到。";
inline constexpr char16_t kFailedToSaveText[] = u"保存文档失败。";

enum class SaveAnswer { kYes, kNo, kCancel };

class VelAppDoc {
 public:
  // The close question; offerCancel false while the program quits.
  using SaveQuestion = std::function<SaveAnswer(const QString& prompt, bool offerCancel)>;
  // Asks for a save name (in: the proposed name); false when cancelled.
  // May change the document's save format (the dialog's type choice).
  using NamePrompt = std::function<bool(VelAppDoc* document, QString* path, bool replace)>;
  // A failure or warning: the engine code, or 0 with a text of its own.
  using Reporter = std::function<void(Status code, const QString& text)>;

  explicit VelAppDoc(VelDocManager* manager = nullptr);
  ~VelAppDoc();
  VelAppDoc(const VelAppDoc&) = delete;
  VelAppDoc& operator=(const VelAppDoc&) = delete;

  // The handle the engine and the views know this document by.
  FrameworkDocument* Handle() { return reinterpret_cast<FrameworkDocument*>(this); }
  // The live document behind a handle, or null.
  static VelAppDoc* FromHandle(const FrameworkDocument* handle);

  // --- life cycle ---
  // An untitled document with one empty page.
  bool StartUntitled();
  // Reads the file into a new engine document; the result code of the
  // last load is kept for the caller (LastStatus).
  bool LoadDocument(const QString& path);
  // Reads a document that has no file of its own (a download) from the
  // stream, left open for the caller; the document is untitled on disk and
  // shows the given name.
  bool LoadDocumentStream(StreamHandle stream, const QString& title);
  // Writes the document in the save format through a temporary file
  // beside the target; true also after a reported failure, as the
  // framework expects (LastStatus tells).
  bool WriteDocument(const QString& path);
  // Save (replace) or save a copy; an empty path asks for the name.
  bool SaveDocumentAs(const QString& path, bool replace);
  // Save under the document's own name, or ask for one.
  bool SaveUnderOwnName();
  // Before closing: true when the document may close.
  bool SaveModified();

  // --- state ---
  bool IsModified() const;
  void SetModifiedFlag(bool modified);
  SketchDocument* Engine() const { return engine_.get(); }
  Status LastStatus() const { return lastStatus_; }
  const QString& PathName() const { return path_; }
  void SetPathName(const QString& path);
  const QString& Title() const { return title_; }
  void SetTitle(const QString& title) { title_ = title; }
  int32_t NativeFormat() const { return nativeFormat_; }
  void SetNativeFormat(int32_t format) { nativeFormat_ = format; }
  int32_t SaveFormat() const { return saveFormat_; }
  void SetSaveFormat(int32_t format) { saveFormat_ = format; }
  // The document has its own file that may be written in place.
  bool Writable() const { return writable_; }
  bool OpenedAsCopy() const { return openedAsCopy_; }

  // --- hooks for the shell and tests ---
  void SetSaveQuestion(SaveQuestion question) { saveQuestion_ = std::move(question); }
  void SetNamePrompt(NamePrompt prompt) { namePrompt_ = std::move(prompt); }
  void SetReporter(Reporter reporter) { reporter_ = std::move(reporter); }

  // --- pages and frames ---
  // Makes the page the engine document's current page.
  void AttachSketch(PageRecord* page);
  // The engine document switched to page index: the frames follow.
  void OnPageShown(int32_t index);
  // Every frame rebuilds its tabs from the pages.
  void RefreshPageTabs();
  void UpdateFrameTitles();
  void AddFrame(ChildFrame* frame);
  void RemoveFrame(ChildFrame* frame);
  const std::vector<ChildFrame*>& Frames() const { return frames_; }

 private:
  void Report(Status code, const QString& text) const;
  // The name the close question shows.
  QString PromptName() const;

  VelDocManager* manager_;
  SketchDocumentPtr engine_;
  QString path_;
  QString title_;
  int32_t nativeFormat_ = kSaveFormatCurrent;
  int32_t saveFormat_ = kSaveFormatCurrent;
  bool writable_ = false;
  bool openedAsCopy_ = false;
  Status lastStatus_ = kStatusOk;
  SaveQuestion saveQuestion_;
  NamePrompt namePrompt_;
  Reporter reporter_;
  std::vector<ChildFrame*> frames_;
};

// Tells the application documents of the engine document's page switches;
// other calls go to the hooks installed before. Installed once per program
// (the manager does it); Uninstall puts the earlier hooks back.
void InstallDocumentClassHooks(Modules& modules);
void UninstallDocumentClassHooks();

}  // namespace vel
