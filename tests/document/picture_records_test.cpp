// Pictures in documents: each image stored once in the extras table and
// named by index, images carried by the picture itself, the older DIB form,
// metafile placeholders and malformed picture records.
#include "document/picture_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "constructions/picture.h"
#include "constructions/transformation.h"
#include "document_test_support.h"
#include "engine/base/genus.h"
#include "engine/base/object_class.h"
#include "engine/memory/sketch_heap.h"
#include "engine/services/modules.h"
#include "fake_picture_images.h"
#include "fakes/stand_in_files.h"

namespace vel::testing {
namespace {

// The image store is created only after the base fixture is set up, and tear-down runs the other
// way round: the base fixture goes while the store still exists, then the write list is emptied,
// and the store goes last.
class PictureRecordTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    ASSERT_TRUE(PictureStore::Create());
  }
  void TearDown() override {
    DocumentFixture::TearDown();
    PictureWriteList::Clear();
    PictureStore::Destroy();
  }

  // A free picture showing a w × h image of one colour, placed at (x, y).
  Picture* FreePicture(int32_t w, int32_t h, uint32_t argb, double x = 10, double y = 20) {
    // The same size is given twice, in 16-bit fields, so a side above 32767 would not survive the
    // casts.
    PictureInitData init{static_cast<int16_t>(w), static_cast<int16_t>(h), static_cast<int16_t>(w),
                         static_cast<int16_t>(h)};
    ObjectBasics basics;
    basics.classIndex = ToIndex(ObjectClass::Picture);
    basics.genus = ToIndex(Genus::Picture);
    GObj* obj =
        CreateConstrainedObject(*sketch, basics, &init, 0, 0, nullptr, true, false, nullptr, false);
    EXPECT_NE(obj, nullptr);
    Picture* p = AsPicture(obj);
    // The id is the picture's only link to its pixels. The tests compare these ids to see which
    // pictures share an image, and zero stands for a picture without one.
    p->imageId = PictureStore::Intern(FakePictureImages::Solid(w, h, argb), false);
    p->placement = Affine2D::Translation(x, y);
    // The placement was assigned directly, so the corners have to be worked out again from it
    // here.
    Picture::RecomputeCorners(p);
    return p;
  }
  // Builds a picture by turning another about a centre. The angle travels in a counted heap block
  // that starts with minus the sine, the cosine and the angle itself, and the block's handle is
  // given to the new object.
  GObj* Rotated(GObj* picture, GObj* centre, double angle) {
    const AngleBlock block{-std::sin(angle), std::cos(angle), angle, 0, 0};
    HeapHandle h = 0;
    // The heap counts in 4-byte words, so the byte size of the block is divided by four.
    const auto words = static_cast<uint32_t>(sizeof block / 4);
    EXPECT_EQ(sketch->heap.AllocCounted(words, &h, words), 1);
    std::memcpy(sketch->heap.GetBlockData(h, nullptr), &block, sizeof block);
    return Build(ConstraintRow::RotateFixed, {picture, centre}, h);
  }
  // The pictures of the loaded document's first page, in list order.
  std::vector<Picture*> LoadedPictures(const std::vector<uint8_t>& bytes, LoadResult* result) {
    // The returned pointers reach into the document held by this member, so use them before the
    // next call replaces it.
    loaded = NewDocument();
    *result = Load(bytes, loaded.get());
    std::vector<Picture*> out;
    Sketch* page = PageSketch(loaded, 0);
    // A load that was refused may leave no page. The list is then empty, and the callers' loops
    // over it simply do nothing.
    if (page == nullptr) return out;
    // Objects are chained by links that the page resolves through At, and the walk ends when a
    // link resolves to null. Objects of other kinds are passed over.
    for (GObj* obj = page->At(page->firstObject); obj != nullptr; obj = page->At(obj->next)) {
      if (IsPicture(obj)) out.push_back(AsPicture(obj));
    }
    return out;
  }

  void LoadPastTheBound(bool metafiles);

  // Members are destroyed in reverse order, so the loaded document below goes before the fake
  // images it uses.
  FakePictureImages images;
  SketchDocumentPtr loaded;
};

// A metafile record whose frame makes a w × h placeholder.
std::vector<uint8_t> MetafileOfSize(int32_t w, int32_t h) {
  // 88 bytes is the plain header of an EMF file: the record type 1, its own size, and further down
  // the frame and the signature.
  std::vector<uint8_t> emf(88, 0);
  le::Put32(emf.data(), 1);
  le::Put32(emf.data() + 4, 88);
  // The frame is in hundredths of a millimetre, and 2540 of them make an inch of 96 pixels. A
  // width of 96 gives 2540 and a height of 48 gives 1270. The division drops fractions, so 6
  // pixels give 158.
  le::Put32(emf.data() + 32, static_cast<uint32_t>(w * 2540 / 96));
  le::Put32(emf.data() + 36, static_cast<uint32_t>(h * 2540 / 96));
  le::Put32(emf.data() + 40, 0x464D4520);
  return emf;
}

TEST_F(PictureRecordTest, SharedImageIsStoredOnceAndSharedAgainAfterLoading) {
  Picture* source = FreePicture(6, 4, 0xFF102030);
  GObj* centre = Pt(100, 100);
  GObj* copy1 = Rotated(source, centre, 0.5);
  GObj* copy2 = Rotated(source, centre, 1.0);
  ASSERT_TRUE(IsPicture(copy1) && IsPicture(copy2));
  // The copies take over the source's image id. That is why the file below holds a single
  // reference record for three pictures: only the free picture writes one.
  EXPECT_EQ(AsPicture(copy1)->imageId, source->imageId);
  const std::vector<uint8_t> bytes = SaveSketch();
  const std::vector<Record> records = Records(bytes);
  ASSERT_EQ(WithTag(records, kTagPictureImage).size(), 1u);
  const std::vector<Record> refs = WithTag(records, kTagPictureReference);
  ASSERT_EQ(refs.size(), 1u);
  // A reference is a 16-bit index into the image table, counted from zero.
  EXPECT_EQ(le::Get16(bytes.data() + refs[0].Body()), 0);
  const Record table = WithTag(records, kTagPictureImage)[0];
  // A table record starts with the width and the height as 32-bit numbers, and the stored image
  // bytes follow them.
  EXPECT_EQ(le::Get32(bytes.data() + table.Body()), 6u);
  EXPECT_EQ(le::Get32(bytes.data() + table.Body() + 4), 4u);

  LoadResult result;
  const std::vector<Picture*> pictures = LoadedPictures(bytes, &result);
  ASSERT_EQ(result.status, kStatusOk);
  ASSERT_EQ(pictures.size(), 3u);
  const int32_t id = pictures[0]->imageId;
  // Without this check, three pictures that had all lost their image would pass the comparison
  // below with equal ids of zero.
  ASSERT_NE(id, 0);
  for (const Picture* p : pictures) EXPECT_EQ(p->imageId, id);
  // Three pictures of this load (the list's own reference went with it),
  // besides the three of the sketch that was saved.
  EXPECT_EQ(PictureStore::RefCount(id), 6);
  EXPECT_EQ(pictures[0]->pixelWidth, 6);
  // Corner 2 lies on the right-hand side: the placement at x = 10 plus the 6 pixels of width.
  EXPECT_DOUBLE_EQ(pictures[0]->corners[2].x, 16);
}

// The image table is built from each page's own objects: an unrelated
// sketch changes nothing in the bytes.
TEST_F(PictureRecordTest, TheImageTableIsBuiltFromThePagesOwnObjects) {
  FreePicture(6, 4, 0xFF102030);
  FreePicture(3, 3, 0xFF00FF00, 50, 0);
  const std::vector<uint8_t> expected = SaveSketch();
  ASSERT_EQ(WithTag(Records(expected), kTagPictureImage).size(), 2u);
  Sketch* unrelated = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(unrelated, nullptr);
  // The whole files are compared, so this also demands that saving the same sketch twice gives the
  // same bytes.
  EXPECT_EQ(SaveSketch(), expected);
  DestroySketch(unrelated);
}

TEST_F(PictureRecordTest, EqualImagesOfTwoPicturesAreStoredOnce) {
  FreePicture(3, 3, 0xFF00FF00, 0, 0);
  FreePicture(3, 3, 0xFF00FF00, 50, 0);
  // Same size as the other two but another colour, so it needs a table entry of its own.
  FreePicture(3, 3, 0xFF0000FF, 90, 0);
  const std::vector<uint8_t> bytes = SaveSketch();
  const std::vector<Record> records = Records(bytes);
  EXPECT_EQ(WithTag(records, kTagPictureImage).size(), 2u);
  const std::vector<Record> refs = WithTag(records, kTagPictureReference);
  ASSERT_EQ(refs.size(), 3u);
  // The table is filled in the order in which images are first met: both green pictures point to
  // entry 0, and the blue one to entry 1.
  EXPECT_EQ(le::Get16(bytes.data() + refs[0].Body()), 0);
  EXPECT_EQ(le::Get16(bytes.data() + refs[1].Body()), 0);
  EXPECT_EQ(le::Get16(bytes.data() + refs[2].Body()), 1);
  LoadResult result;
  const std::vector<Picture*> pictures = LoadedPictures(bytes, &result);
  ASSERT_EQ(result.status, kStatusOk);
  ASSERT_EQ(pictures.size(), 3u);
  EXPECT_EQ(pictures[0]->imageId, pictures[1]->imageId);
  EXPECT_NE(pictures[0]->imageId, pictures[2]->imageId);
  // The ids alone would not show a swap of the two images, so a pixel is read back as well.
  EXPECT_EQ(Fake(PictureStore::Get(pictures[2]->imageId)->handle)->pixels[0], 0xFF0000FFu);
}

TEST_F(PictureRecordTest, MalformedTableAndReferencesAreRejected) {
  FreePicture(2, 2, 0xFF000000);
  const std::vector<uint8_t> bytes = SaveSketch();
  const std::vector<Record> records = Records(bytes);
  const Record table = WithTag(records, kTagPictureImage)[0];
  const Record ref = WithTag(records, kTagPictureReference)[0];
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // Holds a width and a height of 2 but not one byte of image data after them.
  std::vector<uint8_t> eightBytes(8, 0);
  le::Put32(eightBytes.data(), 2);
  le::Put32(eightBytes.data() + 4, 2);
  // The table has one entry, so 0 is the only valid index. The bytes {1, 0} are index 1, the first
  // one past the end, and {0} is half of a 16-bit index. Each case is cut from the same untouched
  // bytes, so the record positions found above hold for all three.
  const Case cases[] = {
      {"table record of 8 bytes", ReplaceRecord(bytes, table, kTagPictureImage, eightBytes)},
      {"index equal to the table size", ReplaceRecord(bytes, ref, kTagPictureReference, {1, 0})},
      {"index without its bytes", ReplaceRecord(bytes, ref, kTagPictureReference, {0})},
  };
  for (const Case& c : cases) {
    LoadResult result;
    LoadedPictures(c.bytes, &result);
    EXPECT_EQ(result.status, kStatusMalformed) << c.what;
  }
}

TEST_F(PictureRecordTest, UnreadableTableImageKeepsTheOthersInPlace) {
  FreePicture(2, 2, 0xFF000001, 0, 0);
  FreePicture(2, 2, 0xFF000002, 50, 0);
  const std::vector<uint8_t> bytes = SaveSketch();
  const Record first = WithTag(Records(bytes), kTagPictureImage)[0];
  // Long enough for the two sizes and some data after them, so it is the contents that fail here
  // and not the record's length.
  std::vector<uint8_t> junk(20, 7);
  LoadResult result;
  const std::vector<Picture*> pictures =
      LoadedPictures(ReplaceRecord(bytes, first, kTagPictureImage, junk), &result);
  EXPECT_FALSE(IsFailure(result.status));
  ASSERT_EQ(pictures.size(), 2u);
  // The entry that cannot be read keeps its slot in the table. If it were dropped, the second
  // image would move to index 0 and appear in the first picture, while index 1 would point past
  // the end.
  EXPECT_EQ(pictures[0]->imageId, 0);
  ASSERT_NE(PictureStore::Get(pictures[1]->imageId), nullptr);
  EXPECT_EQ(Fake(PictureStore::Get(pictures[1]->imageId)->handle)->pixels[0], 0xFF000002u);
}

// Some writers put a picture's image after the picture's end record: the
// image is the picture's in either place, and the next save writes it
// before the end record again.
TEST_F(PictureRecordTest, AnImageAfterThePicturesEndRecordIsStillItsImage) {
  FreePicture(2, 2, 0xFF000001, 0, 0);
  FreePicture(3, 3, 0xFF000002, 50, 0);
  // A third object after the pictures, to show that reading goes on correctly past the moved
  // record.
  Pt(5, 5);
  const std::vector<uint8_t> bytes = SaveSketch();
  const std::vector<Record> records = Records(bytes);
  const std::vector<Record> refs = WithTag(records, kTagPictureReference);
  ASSERT_EQ(refs.size(), 2u);
  const std::vector<Record> ends = WithTag(records, kTagObjectEnd);
  // Finds the end record of the first picture, which is the first one lying after that picture's
  // reference.
  const auto end = std::find_if(ends.begin(), ends.end(),
                                [&](const Record& r) { return r.offset > refs[0].offset; });
  ASSERT_NE(end, ends.end());
  // The swap below works only if the two records touch.
  ASSERT_EQ(end->offset, refs[0].End());
  auto span = [&](size_t from, size_t to) {
    return std::vector<uint8_t>(bytes.begin() + static_cast<ptrdiff_t>(from),
                                bytes.begin() + static_cast<ptrdiff_t>(to));
  };
  // Puts the file together again with the two neighbours exchanged: all that came before, the end
  // record, the reference, and then the rest.
  std::vector<uint8_t> moved = span(0, refs[0].offset);
  for (const std::vector<uint8_t>& piece :
       {span(end->offset, end->End()), span(refs[0].offset, refs[0].End()),
        span(end->End(), bytes.size())}) {
    moved.insert(moved.end(), piece.begin(), piece.end());
  }
  // An equal size shows that the pieces were only reordered, with none lost or doubled.
  ASSERT_EQ(moved.size(), bytes.size());

  LoadResult result;
  const std::vector<Picture*> pictures = LoadedPictures(moved, &result);
  EXPECT_EQ(result.status, kStatusOk);
  ASSERT_EQ(pictures.size(), 2u);
  const uint32_t colours[] = {0xFF000001u, 0xFF000002u};
  for (size_t i = 0; i < 2; ++i) {
    const PictureEntry* entry = PictureStore::Get(pictures[i]->imageId);
    ASSERT_NE(entry, nullptr) << i;
    EXPECT_EQ(Fake(entry->handle)->pixels[0], colours[i]) << i;
  }
  EXPECT_EQ(ObjectCount(PageSketch(loaded, 0)), 3u);

  Status status = 0;
  const std::vector<uint8_t> again = Save(loaded.get(), 2, &status);
  ASSERT_EQ(status, kStatusOk);
  const std::vector<Record> written = Records(again);
  size_t images = 0;
  // The loop stops one short so that the next record can be looked at. A reference in the last
  // place would not be counted, and the total of 2 below would then fail.
  for (size_t i = 0; i + 1 < written.size(); ++i) {
    if (written[i].tag != kTagPictureReference) continue;
    ++images;
    EXPECT_EQ(written[i + 1].tag, kTagObjectEnd);
  }
  EXPECT_EQ(images, 2u);
}

TEST_F(PictureRecordTest, PictureCarriesItsOwnImageIn8003) {
  FreePicture(2, 2, 0xFF000000);
  const std::vector<uint8_t> bytes = SaveSketch();
  const Record ref = WithTag(Records(bytes), kTagPictureReference)[0];
  // A size of 5 × 1 differs from the saved 2 × 2, so it shows which image the picture ended up
  // with.
  const std::vector<uint8_t> own =
      FakePictureImages::Encode(5, 1, std::vector<uint32_t>(5, 0xFFABCDEF));
  LoadResult result;
  // The picture's reference gives way to a record with the image itself. The table still holds the
  // 2 × 2 image, but this picture no longer points to it.
  const std::vector<Picture*> pictures =
      LoadedPictures(ReplaceRecord(bytes, ref, kTagPicturePng, own), &result);
  ASSERT_FALSE(IsFailure(result.status));
  ASSERT_EQ(pictures.size(), 1u);
  const PictureEntry* entry = PictureStore::Get(pictures[0]->imageId);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->width, 5);
  // The placement maps the image's own pixel rectangle.
  EXPECT_EQ(pictures[0]->pixelWidth, 5);
  EXPECT_EQ(pictures[0]->pixelHeight, 1);
  // The picture remembers the tag of the record its image came from.
  EXPECT_EQ(pictures[0]->readerWords[0], static_cast<int32_t>(kTagPicturePng));
}

TEST_F(PictureRecordTest, OlderFormatStoresADibOverTheBackground) {
  FreePicture(3, 2, 0x80000000);  // black at half alpha
  Status status = 0;
  // Format 1 has no image table, and each picture carries its own bitmap. The other saves here use
  // format 2.
  const std::vector<uint8_t> bytes = Save(AsDocument(), 1, &status);
  ASSERT_FALSE(IsFailure(status));
  const std::vector<Record> records = Records(bytes);
  EXPECT_TRUE(WithTag(records, kTagPictureImage).empty());
  ASSERT_EQ(WithTag(records, kTagPictureDib).size(), 1u);
  LoadResult result;
  const std::vector<Picture*> pictures = LoadedPictures(bytes, &result);
  ASSERT_FALSE(IsFailure(result.status));
  ASSERT_EQ(pictures.size(), 1u);
  const PictureEntry* entry = PictureStore::Get(pictures[0]->imageId);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->width, 3);
  EXPECT_EQ(entry->height, 2);
  // (0 × 128 + 255 × 127 + 128) rounded by 255: 127.
  EXPECT_EQ(Fake(entry->handle)->pixels[0], 0xFF7F7F7Fu);
}

TEST_F(PictureRecordTest, BadDibsAndMetafilesNeverBecomeImages) {
  FreePicture(2, 2, 0xFF000000);
  const std::vector<uint8_t> bytes = SaveSketch();
  const Record ref = WithTag(Records(bytes), kTagPictureReference)[0];
  // A chunk claiming more bytes than the record holds, and a DIB whose
  // header claims a picture of 40000 × 40000.
  std::vector<uint8_t> longChunk = {0x20, 0x44, 0x49, 0x42, 0, 0, 0, 2, 0, 0, 0x10, 0};
  std::vector<uint8_t> hugeDib = {0x20, 0x44, 0x49, 0x42, 0, 0, 0, 2, 0, 0, 0, 40};
  // A bitmap header with its size, width, height, one plane and one bit per pixel. At 40000 ×
  // 40000 the pixels would take 200 million bytes, yet none follow.
  std::vector<uint8_t> header(40, 0);
  le::Put32(header.data(), 40);
  le::Put32(header.data() + 4, 40000);
  le::Put32(header.data() + 8, 40000);
  le::Put16(header.data() + 12, 1);
  le::Put16(header.data() + 14, 1);
  hugeDib.insert(hugeDib.end(), header.begin(), header.end());
  // Longer than the 88 bytes of a metafile header, but with zeros where the type and the signature
  // belong.
  std::vector<uint8_t> notEmf(100, 0);
  for (const auto& [tag, payload] :
       {std::pair{kTagPictureDib, longChunk}, std::pair{kTagPictureDib, hugeDib},
        std::pair{kTagPictureMetafile, notEmf}}) {
    LoadResult result;
    const std::vector<Picture*> pictures =
        LoadedPictures(ReplaceRecord(bytes, ref, tag, payload), &result);
    EXPECT_TRUE(IsFailure(result.status)) << tag;
    // A load may fail before it gives any pictures at all. If it does give some, they must have no
    // image.
    for (const Picture* p : pictures) EXPECT_EQ(p->imageId, 0);
  }
}

TEST_F(PictureRecordTest, MetafileShowsAPlaceholderOfItsFrameSize) {
  FreePicture(2, 2, 0xFF000000);
  const std::vector<uint8_t> bytes = SaveSketch();
  const Record ref = WithTag(Records(bytes), kTagPictureReference)[0];
  std::vector<uint8_t> emf(88, 0);
  le::Put32(emf.data(), 1);
  le::Put32(emf.data() + 4, 88);
  le::Put32(emf.data() + 32, 2540);  // frame: one inch by half an inch
  le::Put32(emf.data() + 36, 1270);
  le::Put32(emf.data() + 40, 0x464D4520);
  // The picture's stored size wins; clear it to see the frame's.
  LoadResult result;
  std::vector<uint8_t> edited = ReplaceRecord(bytes, ref, kTagPictureMetafile, emf);
  // The record is looked up in the edited bytes because the metafile differs in length from the
  // reference it replaced, which moves later records.
  const Record block =
      WithTag(Records(edited), kTagClassDataBase + ToIndex(ObjectClass::Picture))[0];
  edited = ReplaceRecord(edited, block, block.tag, std::vector<uint8_t>(16, 0));
  const std::vector<Picture*> pictures = LoadedPictures(edited, &result);
  ASSERT_FALSE(IsFailure(result.status));
  ASSERT_EQ(pictures.size(), 1u);
  const PictureEntry* entry = PictureStore::Get(pictures[0]->imageId);
  ASSERT_NE(entry, nullptr);
  // One inch is 96 pixels, so 2540 gives 96 and 1270 gives 48.
  EXPECT_EQ(entry->width, 96);
  EXPECT_EQ(entry->height, 48);
  EXPECT_EQ(pictures[0]->displayWidth, 96);
}

// Four pictures of 24 pixels each, stored in the image table, or as
// metafiles in place of their references (the stored size, 6 × 4, sizes
// their placeholders); a bound of 60 pixels takes two of them. The rest of the document is read all
// the same, and each load has the whole bound.
void PictureRecordTest::LoadPastTheBound(bool metafiles) {
  // The colours differ by one step each, since equal images would share one table entry and count
  // only once. Two images make 48 of the 60 pixels, and a third would make 72.
  for (uint32_t i = 0; i < 4; ++i) FreePicture(6, 4, 0xFF000000u + i, 10 + 20 * i);
  Pt(300, 300);
  std::vector<uint8_t> bytes = SaveSketch();
  if (metafiles) {
    // The table's images go (as records the reader passes over); each
    // picture carries a metafile of its own instead.
    for (int i = 0; i < 4; ++i) {
      // The records are searched anew in each round because every replacement moves those after
      // it. The renamed record no longer matches, so the first match is always the next image
      // still to be replaced.
      const Record table = WithTag(Records(bytes), kTagPictureImage)[0];
      bytes = ReplaceRecord(bytes, table, kTagPictureImage + 99, {});
    }
    for (int i = 0; i < 4; ++i) {
      const Record ref = WithTag(Records(bytes), kTagPictureReference)[0];
      // The frame alone would be 96 × 48, or 4608 pixels, far over the bound. Two placeholders fit
      // only because the stored 6 × 4 is what counts.
      bytes = ReplaceRecord(bytes, ref, kTagPictureMetafile, MetafileOfSize(96, 48));
    }
  }
  fakes::TestFiles().picturePixels = 60;
  // The second round would get no images if the pixels counted in the first were carried over.
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load);
    LoadResult result;
    const std::vector<Picture*> pictures = LoadedPictures(bytes, &result);
    EXPECT_EQ(result.status, kStatusSectionsSkipped);
    EXPECT_TRUE(result.openedAsCopy);
    // The copy says why: its pictures, not a newer file.
    EXPECT_TRUE(result.picturesPastBound);
    EXPECT_EQ(result.message, kPicturesPastBoundText);
    ASSERT_EQ(pictures.size(), 4u);
    EXPECT_NE(pictures[0]->imageId, 0);
    EXPECT_NE(pictures[1]->imageId, 0);
    EXPECT_EQ(pictures[2]->imageId, 0);
    EXPECT_EQ(pictures[3]->imageId, 0);
    int objects = 0;
    const Sketch* page = PageSketch(loaded, 0);
    for (GObj* obj = page->At(page->firstObject); obj != nullptr; obj = page->At(obj->next)) {
      ++objects;
    }
    // Four pictures and the point: a picture over the bound loses its image but stays in the
    // sketch.
    EXPECT_EQ(objects, 5);
  }
  // Within the default bound every image is read.
  fakes::TestFiles().picturePixels = 0;
  LoadResult result;
  const std::vector<Picture*> pictures = LoadedPictures(bytes, &result);
  EXPECT_FALSE(IsFailure(result.status));
  EXPECT_NE(result.status, kStatusSectionsSkipped);
  EXPECT_FALSE(result.picturesPastBound);
  EXPECT_TRUE(result.message.empty());
  ASSERT_EQ(pictures.size(), 4u);
  for (const Picture* p : pictures) EXPECT_NE(p->imageId, 0);
}

TEST_F(PictureRecordTest, TableImagesPastTheDocumentsPixelBoundLeaveADamagedCopy) {
  LoadPastTheBound(false);
}

TEST_F(PictureRecordTest, MetafilesPastTheDocumentsPixelBoundLeaveADamagedCopy) {
  LoadPastTheBound(true);
}

TEST_F(PictureRecordTest, OddImageBytesArePaddedWithAZero) {
  Picture* p = FreePicture(1, 1, 0xFF000000);
  // Five stored bytes after the two 4-byte sizes make a body of 13, an odd length.
  Fake(PictureStore::Get(p->imageId)->handle)->stored = {'F', 'A', 'K', 'E', 1};
  const std::vector<uint8_t> bytes = SaveSketch();
  const std::vector<Record> tables = WithTag(Records(bytes), kTagPictureImage);
  ASSERT_EQ(tables.size(), 1u);
  // The length leaves out the padding byte, which sits just behind the body. A reader has to round
  // up to find the next record.
  EXPECT_EQ(tables[0].length, 13u);
  EXPECT_EQ(bytes[tables[0].Body() + 13], 0);
  // The records after it are still found where the padding puts them.
  EXPECT_EQ(WithTag(Records(bytes), kTagPictureReference).size(), 1u);
}

TEST_F(PictureRecordTest, ImageWithoutBytesFailsTheSave) {
  FreePicture(2, 2, 0xFF000000);
  // The plus sign turns the lambda into a plain function pointer, the form a hook takes.
  ProgramModules().Hooks<PictureImageServices>().Replace(
      &PictureImageServices::storedBytes,
      +[](PictureImage*, const uint8_t**, size_t*) { return false; });
  Status status = 0;
  Save(AsDocument(), 2, &status);
  EXPECT_EQ(status, kStatusMissingBlock);
  // A failed save must empty the list too, or its images would still be there when the next save
  // begins.
  EXPECT_EQ(PictureWriteList::Count(), 0);
}

TEST(PictureDib, CompositesOverTheBackground) {
  const uint32_t pixels[2] = {0x80000000, 0xFF102030};
  const DibBlock dib = MakeDibOverBackground(pixels, 2, 1, 0xFFFFFF);
  // A 40-byte header and two pixels of four bytes each.
  ASSERT_EQ(dib.size(), 40u + 8u);
  EXPECT_EQ(le::Get32(dib.data() + 4), 2u);
  EXPECT_EQ(le::Get16(dib.data() + 14), 32);
  // Black at alpha 128 over white leaves 127 in each colour byte, and the stored alpha becomes 255
  // because the result is opaque.
  for (int c = 0; c < 3; ++c) EXPECT_EQ(dib[40 + c], 127);
  EXPECT_EQ(dib[43], 255);
  // The second pixel is opaque already, so its colour passes through unchanged, with red as the
  // third byte.
  EXPECT_EQ(dib[44], 0x30);  // blue first
  EXPECT_EQ(dib[46], 0x10);
  // An image without width gives an empty block, not a header without pixels.
  EXPECT_TRUE(MakeDibOverBackground(pixels, 0, 1, 0).empty());
}

}  // namespace
}  // namespace vel::testing
