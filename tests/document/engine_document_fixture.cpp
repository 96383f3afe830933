/*
 * Builds engine documents over recording fakes and undoes every global change after each test.
 * SetUp copies the class table before overwriting its sizes, then installs the view and hook
 * fakes. TearDown frees the documents while those fakes still answer, and only then puts back the
 * plain view and the saved table. MakeDocument records its result in a list that TearDown walks,
 * so a test that frees a document itself must first take it out.
 */
#include "engine_document_fixture.h"

#include "engine/objects/gobj_create.h"
#include "engine/runtime/listener_list.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/undo_record.h"
#include "fakes/scoped_service.h"
#include "free_objects.h"

namespace vel::testing_support {
namespace {

struct TestObject : GObj {
  double x = 0.0;
};

}  // namespace

void EngineDocumentFixture::SetUp() {
  savedClasses = ClassTable();
  for (int32_t c = 0; c < kClassCount; ++c) {
    // One size for every class index lets AddObject create any class with room for TestObject's
    // field.
    ClassTable()[static_cast<size_t>(c)].instanceSize = sizeof(TestObject);
  }
  fakes::ReplaceService<ViewServices>(&view);
  ProgramModules().Hooks<DocumentHooksChain>().Replace<EngineDocumentHooks*>(
      &DocumentHooksChain::top, &hooks);
}

void EngineDocumentFixture::TearDown() {
  for (SketchDocument* document : documents) FreeSketchDocument(document);
  ActivateSketch(nullptr);
  fakes::ReplaceService<ViewServices>(&services.view);
  ClassTable() = savedClasses;
}

SketchDocument* EngineDocumentFixture::MakeDocument(int32_t pages, FrameworkDocument* owner) {
  SketchDocument* document = nullptr;
  EXPECT_EQ(NewSketchDocument(owner, ProgramModules(), &document), kStatusOk);
  documents.push_back(document);
  for (int32_t i = 0; i < pages; ++i) {
    EXPECT_EQ(SketchDocument::AddPage(document, nullptr, false, nullptr), kStatusOk);
  }
  return document;
}

void EngineDocumentFixture::Display(PageRecord* page) {
  SketchDocument::SetCurrentPage(page->document, PageIndexOf(page));
  ActivateSketch(page->sketch);
}

void EngineDocumentFixture::PushStep(PageRecord* page) {
  uint8_t* write = nullptr;
  // The write position goes unchanged from Create to Close, so the step carries no payload.
  UndoRecord* record = UndoRecord::Create(page->sketch, UndoDescriptor{}, 0, 0, &write);
  ASSERT_NE(record, nullptr);
  UndoRecord::Close(record, write);
  PushUndoRecord(*page->sketch, record, false);
}

GObj* EngineDocumentFixture::AddObject(PageRecord* page, int32_t classIndex) {
  GObj* obj = fakes::CreateFreeObject(*page->sketch, classIndex, 4);
  EXPECT_NE(obj, nullptr);
  return obj;
}

SketchEvents* EngineDocumentFixture::Watch(PageRecord* page) {
  watchers.push_back(std::make_unique<SketchEvents>());
  // The listener holds a raw pointer; the unique_ptr keeps that address stable when watchers
  // grows.
  ListenerList::Add(&page->sketch->listeners, watchers.back().get(), &SketchEvents::Record);
  return watchers.back().get();
}

}  // namespace vel::testing_support
