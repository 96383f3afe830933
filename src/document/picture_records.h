#pragma once
// Picture images in documents. Each distinct image of the source pictures
// is written once, as record 1300 of the extras section; a picture then
// names its image by its index in that table (record 8004) or carries the
// image itself (8003 PNG; older readers' 8002 DIB; 8000 metafile, played at
// its frame's size, or a placeholder of that size when it does not play).
#include <cstdint>
#include <vector>

#include "constructions/picture_store.h"
#include "document/dib_header.h"
#include "document/stream_record.h"

namespace vel {

struct GObj;
struct SketchDocument;

inline constexpr uint32_t kTagPictureMetafile = 8000;
inline constexpr uint32_t kTagPictureDib = 8002;
inline constexpr uint32_t kTagPicturePng = 8003;
inline constexpr uint32_t kTagPictureReference = 8004;

// The image table of the document being written or read; every listed id
// holds a store reference of its own.
class PictureWriteList {
 public:
  // Releases every listed id; at the end of each save and load.
  static void Clear();
  static int32_t Count();
  // The index of the id, or -1.
  static int32_t IndexOf(int32_t id);
  static int32_t IdAt(int32_t index);
  // Takes one reference; false when the list cannot grow.
  static bool Append(int32_t id);
};

// Record 1300 for a source picture whose image is not listed yet.
Status WritePictureOnce(GObj* picture, StreamHandle stream);
// A record 1300 (its header not yet read): the image joins the store and
// the list.
Status ReadPictureTableRecord(StreamHandle stream);
// The image's stored bytes as a record, with u32 width and height first
// when asked.
Status WritePictureImageRecord(StreamHandle stream, const PictureEntry& image, uint32_t tag,
                               bool withSizes);
// The picture's image after its object records: 8004 when listed, else 8003;
// a packed DIB over the background for format versions 4 and older.
Status WritePictureImage(GObj* picture, StreamHandle stream, int32_t formatVersion,
                         uint32_t background);
// The pixels of the document's pictures' images together, each image once
// however many pictures show it: what a save of it would ask a read to
// decode.
int64_t DocumentPicturePixels(const SketchDocument& document);

// The image record that follows a picture's object records.
Status ReadPictureImage(GObj* picture, StreamHandle stream, const uint32_t* transparentKey);

// The pixels that the images of one document may decode to, together: one
// image may have 1 << 26, a document twice as many. Images past the bound
// are not decoded; their pictures stay without an image and the document
// opens as a damaged copy (14) with everything else that was read.
inline constexpr int64_t kDocumentPicturePixels = int64_t{1} << 27;
// What a load whose pictures passed the bound says, in place of the
// message for damaged or newer files.
inline constexpr char16_t kPicturesPastBoundText[] =
    u"本文档中的图片总共太大，有些图片没有打开。\n它将作为一个副本被打开。";
// What adding a picture that would pass the bound says.
inline constexpr char16_t kPictureTooLargeForDocumentText[] =
    u"图片太大，无法加入本文档：一个文档中所有图片的像素总数是有限的。";

class PictureDecodeBudget {
 public:
  // The whole bound again: at the start and the end of each load.
  static void Reset();
  // Takes the pixels of one image; false, taking nothing, past the bound.
  static bool Take(int64_t pixels);
  // Whether an image was refused since the last Reset.
  static bool Exceeded();
  // The bound itself, what Reset restores: the modules' DocumentLimits.
  static int64_t Limit();
};

// An image record's payload (8000, 8002, 8003) into the entry; a width or
// height of 0 is taken from the image. 0 with the image; 4 for a record of
// another kind or an image that cannot be read; 14 for an image past the
// document's bound (PictureDecodeBudget); 39 for a malformed one.
Status ReadPictureImagePayload(uint32_t tag, const uint8_t* body, uint32_t length,
                               PictureEntry* entry, const uint32_t* transparentKey);

// A packed 32-bit DIB of the pixels (0xAARRGGBB, top row first) composited
// over the background (0x00BBGGRR); bottom row first, alpha 255.
DibBlock MakeDibOverBackground(const uint32_t* pixels, int32_t width, int32_t height,
                               uint32_t background);

}  // namespace vel
