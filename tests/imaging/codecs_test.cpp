/*
 * Exercises picture encoding, decoding, format detection and file saving by building inputs in
 * memory and checking what comes back. The helpers at the top assemble BMP, PNG, JPEG and GIF
 * bytes field by field or through libpng and libjpeg, so a test can set a colour type, break a
 * checksum or lie about a size. Round-trip and reading tests compare the decoded pixels with known
 * ones, exactly for lossless formats and within a tolerance for JPEG. Refusal tests hand the
 * decoder a marker bitmap and expect a failure, a message with a fixed prefix and the marker
 * unchanged. The tests at the end work in a temporary folder that their fixture makes before each
 * test and removes after it. The pixel budget is state shared by the whole process, so the test
 * that lowers it has to put it back.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <csetjmp>
#include <map>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <png.h>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "imaging/codecs.h"
#include "support/picture_bytes.h"
#include "support/recording_host.h"

namespace quill {
namespace {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------
// Fixtures made in code.

void Put16(Bytes& v, size_t at, uint32_t x) {
  // Little-endian, as BMP fields are: the low byte goes first. The vector must already reach past
  // `at + 1`, since nothing here grows it.
  v[at] = static_cast<uint8_t>(x);
  v[at + 1] = static_cast<uint8_t>(x >> 8);
}
void Put32(Bytes& v, size_t at, uint32_t x) {
  // Low half first, then high half, so 54 is stored as 36 00 00 00 in hex.
  Put16(v, at, x & 0xFFFF);
  Put16(v, at + 2, x >> 16);
}
void PutBE32(Bytes& v, size_t at, uint32_t x) {
  // Big-endian, the order PNG uses. The shift runs 24, 16, 8, 0, so 100000 (0x000186A0) is stored
  // as 00 01 86 A0.
  for (int k = 0; k < 4; ++k) v[at + k] = static_cast<uint8_t>(x >> (24 - 8 * k));
}

// A BMP file with a 40-byte header; `rows` are the stored rows, in file
// order, already padded; `palette` has 4-byte entries.
Bytes MakeBmp(int32_t width, int32_t height, int bits, const Bytes& rows, const Bytes& palette = {},
              uint32_t compression = 0) {
  // The vector starts zeroed, so header fields that are not set below, such as the reserved words
  // and the resolution, are 0 in the file.
  Bytes v(14 + 40 + palette.size() + rows.size());
  v[0] = 'B';
  v[1] = 'M';
  // Pixel data follow the two headers and the palette: 54 with no palette, 70 with four entries.
  // The tests for bad offsets overwrite this field afterwards.
  const uint32_t off = static_cast<uint32_t>(14 + 40 + palette.size());
  Put32(v, 2, static_cast<uint32_t>(off + rows.size()));
  Put32(v, 10, off);
  Put32(v, 14, 40);
  Put32(v, 18, static_cast<uint32_t>(width));
  // The cast keeps the two's complement bits, so a height of -2 becomes 0xFFFFFFFE, which a BMP
  // reader takes as two rows stored top-down.
  Put32(v, 22, static_cast<uint32_t>(height));
  Put16(v, 26, 1);
  Put16(v, 28, static_cast<uint32_t>(bits));
  Put32(v, 30, compression);
  Put32(v, 34, static_cast<uint32_t>(rows.size()));
  // The count of palette entries, 4 bytes each. Above 8 bits a pixel holds its colour itself, and
  // the field stays 0.
  Put32(v, 46, bits <= 8 ? static_cast<uint32_t>(palette.size() / 4) : 0);
  std::copy(palette.begin(), palette.end(), v.begin() + 54);
  std::copy(rows.begin(), rows.end(), v.begin() + 54 + static_cast<long>(palette.size()));
  return v;
}

// Writes a PNG through libpng with any colour type and depth, rows given
// as packed samples; used to check that every kind reads the same way.
struct PngSpec {
  int colorType = 0;
  int bitDepth = 8;
  std::vector<Bytes> rows;
  std::vector<png_color> palette;
  Bytes trnsIndices;          // palette transparency
  png_color_16 trnsColor{};   // grey / RGB transparency
  // A separate flag is needed because a `trnsColor` of all zeros is itself a valid key: it would
  // make black transparent.
  bool hasTrnsColor = false;
  bool interlaced = false;
};

// Sets the three fields that each PNG case needs. Palette, transparency and interlacing keep their
// defaults until the test changes them on the returned value.
PngSpec Spec(int colorType, int bitDepth, std::vector<Bytes> rows) {
  PngSpec s;
  s.colorType = colorType;
  s.bitDepth = bitDepth;
  s.rows = std::move(rows);
  return s;
}

void PngCollect(png_structp png, png_bytep data, png_size_t n) {
  // libpng hands back the pointer given to `png_set_write_fn`, here the output vector in
  // `WritePng`. It calls this many times with small pieces, so each piece is appended.
  auto* v = static_cast<Bytes*>(png_get_io_ptr(png));
  v->insert(v->end(), data, data + n);
}

// The height is the number of rows, but the width has to be passed in: with packed samples one
// byte may hold 1 to 8 pixels, so the row length does not tell it.
Bytes WritePng(const PngSpec& s, int w) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point, where `setjmp` then returns non-zero.
  // The test is marked as failed and an empty file is returned, which the decoder under test will
  // then refuse too.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "test PNG writer failed";
    return {};
  }
  png_set_write_fn(png, &out, PngCollect, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(s.rows.size()), s.bitDepth,
               s.colorType, s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // The palette and transparency must be set before `png_write_info`, which is the call that
  // writes their chunks ahead of the pixel data.
  if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
  if (!s.trnsIndices.empty())
    png_set_tRNS(png, info, s.trnsIndices.data(), static_cast<int>(s.trnsIndices.size()), nullptr);
  if (s.hasTrnsColor) png_set_tRNS(png, info, nullptr, 0, &s.trnsColor);
  png_write_info(png, info);
  std::vector<png_bytep> rows;
  // The pointers refer to the rows inside `s`, with no copy made. `png_write_image` takes
  // non-const pointers, hence the cast.
  for (const Bytes& r : s.rows) rows.push_back(const_cast<png_bytep>(r.data()));
  // Takes the whole picture at once, because an interlaced file needs several passes over the
  // rows; libpng runs those passes itself here.
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

using test::FindChunk;
using test::FixCrc;

Bytes Jpeg(const Bitmap& b, int quality = 95) {
  Bytes v;
  std::string err;
  // A failed encode marks the test as failed but does not stop it, since a fatal check cannot be
  // used in a function that returns a value.
  EXPECT_TRUE(EncodeJpeg(b, quality, v, &err)) << err;
  return v;
}

Bytes Truncated(Bytes v, size_t keep) {
  // The `min` keeps a `keep` beyond the end from growing the file with zeros; such a call returns
  // the input unchanged.
  v.resize(std::min(v.size(), keep));
  return v;
}

// A bitmap that must come out of every failed decode untouched.
Bitmap Sentinel() {
  Bitmap b(3, 2);
  b.Fill(RGB(1, 2, 3));
  // One pixel differs from the rest, so a flipped or partly overwritten bitmap shows up as well as
  // one of another size.
  b.SetPixel(2, 1, RGB(200, 100, 50));
  return b;
}

// Largest difference in a single colour channel over the pixels of `a`; alpha is not compared. `b`
// must be at least as large as `a`, so callers compare sizes first or know them. Pixels (10, 20,
// 30) and (12, 15, 30) give 5.
int MaxChannelDifference(const Bitmap& a, const Bitmap& b) {
  int worst = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const TColor p = a.Pixel(x, y), q = b.Pixel(x, y);
      worst = std::max({worst, std::abs(GetRValue(p) - GetRValue(q)), std::abs(GetGValue(p) - GetGValue(q)),
                        std::abs(GetBValue(p) - GetBValue(q))});
    }
  return worst;
}

// ---------------------------------------------------------------------------
// Round trips.

TEST(CodecRoundTrip, JpegWithinQuantisationError) {
  const Bitmap src = test::MakeTestPicture(67, 45);  // sizes that are not multiples of the block size
  const Bytes file = Jpeg(src);
  ASSERT_EQ(SniffPictureFormat(file.data(), file.size()), PictureFormat::Jpeg);
  Bitmap back;
  std::string err;
  ASSERT_TRUE(DecodePicture(file.data(), file.size(), back, &err)) << err;
  ASSERT_EQ(back.Width(), 67);
  ASSERT_EQ(back.Height(), 45);
  EXPECT_EQ(back.Format(), PixelFormat::pf24bit);
  double sum = 0;
  for (int y = 0; y < 45; ++y)
    for (int x = 0; x < 67; ++x) {
      const TColor p = src.Pixel(x, y), q = back.Pixel(x, y);
      sum += std::abs(GetRValue(p) - GetRValue(q)) + std::abs(GetGValue(p) - GetGValue(q)) +
             std::abs(GetBValue(p) - GetBValue(q));
    }
  // The sum covers 67 * 45 * 3 = 9045 channel values, so the limit allows a total difference of
  // just under 36180. An average is used because single pixels at sharp edges may be off by much
  // more.
  EXPECT_LT(sum / (67 * 45 * 3), 4.0);  // quality 95: a few levels on average

  // A flat colour survives almost exactly; quality changes the size.
  Bitmap flat(16, 16);
  flat.Fill(RGB(90, 160, 30));
  const Bytes f = Jpeg(flat);
  ASSERT_TRUE(DecodeJpeg(f.data(), f.size(), back, &err)) << err;
  EXPECT_LE(MaxChannelDifference(flat, back), 3);
  // Same picture at quality 30: a smaller file shows that the quality argument reaches the
  // encoder.
  EXPECT_LT(Jpeg(src, 30).size(), file.size());
}

TEST(CodecRoundTrip, JpegIsBaselineWithJfifHeader) {
  const Bytes file = Jpeg(test::MakeTestPicture(20, 10));
  ASSERT_GT(file.size(), 20u);
  // Bytes 0 and 1 are the start marker, so the next marker is at 2 and its two-byte length at 4.
  // The identifier therefore begins at 6, and the five bytes compared include its closing zero.
  EXPECT_EQ(file[2], 0xFF);
  EXPECT_EQ(file[3], 0xE0);  // APP0
  EXPECT_EQ(std::memcmp(&file[6], "JFIF", 5), 0);
  bool baseline = false, progressive = false;
  // Looks for the frame header markers: FF C0 is baseline, FF C2 progressive. A plain byte scan
  // works through the compressed data, because there an FF is followed by a stuffed 00 or a
  // restart marker (D0 to D7).
  for (size_t i = 2; i + 1 < file.size(); ++i)
    if (file[i] == 0xFF) {
      baseline |= file[i + 1] == 0xC0;
      progressive |= file[i + 1] == 0xC2;
    }
  EXPECT_TRUE(baseline);
  EXPECT_FALSE(progressive);
}

// Encodes rows of `components` samples in a colour space libjpeg takes
// (grey or CMYK) through the library's defaults. With CMYK the library
// writes an Adobe marker, which means the samples are stored inverted.
Bytes JpegFromSamples(J_COLOR_SPACE space, int components, int w, int h, const Bytes& samples) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The error manager must be in place before the compressor is created, as creation can already
  // report an error. The standard one ends the process on a fatal error, so callers must pass
  // valid sizes and w * h * components samples.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buf = nullptr;
  unsigned long len = 0;
  // With a null buffer the library allocates one itself and enlarges it as needed. `buf` and `len`
  // hold their final values after `jpeg_finish_compress`, and the buffer is the caller's to free.
  jpeg_mem_dest(&c, &buf, &len);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = components;
  c.in_color_space = space;
  // Must come after `in_color_space` is set, since the defaults choose the colour space stored in
  // the file from it.
  jpeg_set_defaults(&c);
  // Quality 100 keeps the rounding loss tiny, so the callers can check colours to within a few
  // levels. TRUE limits the quantiser values to what baseline JPEG allows.
  jpeg_set_quality(&c, 100, TRUE);
  jpeg_start_compress(&c, TRUE);
  for (int y = 0; y < h; ++y) {
    // Rows are packed without padding: with w = 16 and 4 components, row 2 starts at byte 128.
    JSAMPROW row = const_cast<JSAMPROW>(samples.data() + static_cast<size_t>(y) * w * components);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // Copied out before `free`. Destroying the compressor leaves this buffer alone, because it was
  // not taken from the library's own pools.
  Bytes v(buf, buf + len);
  std::free(buf);
  return v;
}

TEST(CodecRoundTrip, JpegGreyAndAdobeCmykBecomeRgb) {
  Bitmap b;
  std::string err;
  const Bytes grey = JpegFromSamples(JCS_GRAYSCALE, 1, 16, 8, Bytes(16 * 8, 100));
  ASSERT_TRUE(DecodePicture(grey.data(), grey.size(), b, &err)) << err;
  EXPECT_EQ(b.Format(), PixelFormat::pf24bit);
  const TColor g = b.Pixel(5, 5);
  EXPECT_NEAR(GetRValue(g), 100, 1);
  // The grey level may be off by one, but the three channels must agree exactly: a single stored
  // sample is spread over all of them.
  EXPECT_EQ(GetRValue(g), GetGValue(g));
  EXPECT_EQ(GetRValue(g), GetBValue(g));

  // Stored inverted: (255, 0, 0, 255) is no cyan, full magenta and yellow, no black: red.
  Bytes cmyk;
  for (int i = 0; i < 16 * 8; ++i) cmyk.insert(cmyk.end(), {255, 0, 0, 255});
  const Bytes file = JpegFromSamples(JCS_CMYK, 4, 16, 8, cmyk);
  ASSERT_TRUE(DecodePicture(file.data(), file.size(), b, &err)) << err;
  const TColor r = b.Pixel(7, 3);
  // Small margins instead of exact values, since the samples went through lossy compression even
  // at quality 100.
  EXPECT_GE(GetRValue(r), 250);
  EXPECT_LE(GetGValue(r), 5);
  EXPECT_LE(GetBValue(r), 5);
}

TEST(CodecRoundTrip, PngAndBmpExact) {
  // The widths give BMP rows of 3, 21 and 192 bytes, which need 1, 3 and 0 bytes of padding.
  for (const int w : {1, 7, 64}) {
    const Bitmap src = test::MakeTestPicture(w, 5, static_cast<uint32_t>(w));
    Bytes png, bmp;
    std::string err;
    ASSERT_TRUE(EncodePng(src, png, &err)) << err;
    ASSERT_TRUE(EncodeBmp(src, bmp, &err)) << err;
    // Each row is rounded up to a multiple of 4. For width 7 that is (21 + 3) & ~3 = 24 bytes, so
    // five rows and the 54 header bytes make 174.
    EXPECT_EQ(bmp.size(), 54 + ((w * 3 + 3) & ~3) * 5u);
    for (const Bytes* file : {&png, &bmp}) {
      Bitmap back;
      ASSERT_TRUE(DecodePicture(file->data(), file->size(), back, &err)) << err;
      EXPECT_TRUE(test::SamePixels(src, back)) << "width " << w;
    }
  }
}

TEST(CodecRoundTrip, PngIsRgbaLevelThreeAndOpaqueFor24Bit) {
  const Bitmap src = test::MakeTestPicture(9, 4);
  Bytes png;
  ASSERT_TRUE(EncodePng(src, png, nullptr));
  const size_t ihdr = FindChunk(png, "IHDR");
  ASSERT_NE(ihdr, std::string::npos);
  // `ihdr` is where the chunk's length field begins; four length bytes and four type bytes put its
  // data at + 8. Width and height fill the first 8 bytes of the data, so bit depth is at 8 and
  // colour type at 9.
  EXPECT_EQ(png[ihdr + 8 + 8], 8);  // bit depth
  EXPECT_EQ(png[ihdr + 8 + 9], 6);  // RGB with alpha
  Bitmap back;
  ASSERT_TRUE(DecodePng(png.data(), png.size(), back, nullptr, true));
  EXPECT_EQ(back.Format(), PixelFormat::pf24bit);  // every alpha 255: no transparency to keep
  // zlib's header records the compression level class: level 3 is "fast" (1).
  const size_t idat = FindChunk(png, "IDAT");
  ASSERT_NE(idat, std::string::npos);
  // The chunk data start at `idat + 8` with zlib's two header bytes, and the top two bits of the
  // second hold the class. Levels 2 to 5 share class 1, so this checks the class and not the exact
  // level.
  EXPECT_EQ(png[idat + 9] >> 6, 1);
}

TEST(CodecRoundTrip, PngAlphaKeptWithKeepAlphaAndOverWhiteWithout) {
  Bitmap src(4, 1, PixelFormat::pf32bit);
  // Premultiplied: transparent, half-covered red, quarter-covered grey, opaque blue.
  const uint8_t px[4][4] = {{0, 0, 0, 0}, {0, 0, 128, 128}, {16, 16, 16, 64}, {255, 0, 0, 255}};
  // Bytes are in the order blue, green, red, alpha. Being premultiplied, no colour byte is larger
  // than its alpha.
  for (int x = 0; x < 4; ++x) std::memcpy(src.ScanLine(0) + 4 * x, px[x], 4);
  Bytes png;
  ASSERT_TRUE(EncodePng(src, png, nullptr));

  Bitmap kept;
  ASSERT_TRUE(DecodePng(png.data(), png.size(), kept, nullptr, true));
  ASSERT_EQ(kept.Format(), PixelFormat::pf32bit);
  // PNG stores colour that is not multiplied by alpha, so the values are converted on the way out
  // and back. 16 at alpha 64 is 63.75 unmultiplied, rounded to 64, and 64 * 64 / 255 = 16.06
  // brings back 16.
  EXPECT_TRUE(test::SamePixels(src, kept));

  Bitmap flat;
  ASSERT_TRUE(DecodePng(png.data(), png.size(), flat, nullptr, false));
  ASSERT_EQ(flat.Format(), PixelFormat::pf24bit);
  EXPECT_EQ(flat.Pixel(0, 0), clWhite);
  // Half-covered red over white: the uncovered part adds 255 - 128 = 127 to each channel, so red
  // is 128 + 127 = 255 while green and blue are 0 + 127.
  EXPECT_EQ(flat.Pixel(1, 0), RGB(255, 127, 127));
  EXPECT_EQ(flat.Pixel(3, 0), clBlue);
}

TEST(CodecRoundTrip, WritePictureFileByExtension) {
  // A writable array and not a pointer to a literal, because `mkdtemp` fills in the X characters
  // in place.
  char folder[] = "/tmp/quill-codecs-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const Bitmap src = test::MakeTestPicture(12, 8);
  for (const char* name : {"a.PNG", "b.bmp", "c.jpeg", "d.jpg"}) {
    const std::string path = std::string(folder) + "/" + name;
    std::string err;
    ASSERT_TRUE(WritePictureFile(path, src, &err)) << err;
    Bitmap back;
    ASSERT_TRUE(ReadPictureFile(path, back, &err)) << err;
    EXPECT_EQ(back.Width(), 12);
    // The lossless formats must match exactly. JPEG gets a wide limit, as this is the worst single
    // channel and not an average.
    EXPECT_LE(MaxChannelDifference(src, back), FormatFromFileName(path) == PictureFormat::Jpeg ? 64 : 0) << name;
    std::remove(path.c_str());
  }
  std::string err;
  EXPECT_FALSE(WritePictureFile(std::string(folder) + "/e.tif", src, &err));
  // `rfind` with a start of 0 can match at the very beginning alone, so this is a test for the
  // prefix. The refusal checks below use the same form.
  EXPECT_EQ(err.rfind("cannot write picture: ", 0), 0u) << err;
  // `rmdir` succeeds on an empty folder alone. It therefore also proves that the refused .tif left
  // no file and that the saves left no temporary ones.
  EXPECT_EQ(rmdir(folder), 0);  // nothing was left behind
}

// ---------------------------------------------------------------------------
// Reading the kinds of PNG and BMP files others write.

TEST(PngRead, EveryColourTypeAndDepthNormalised) {
  // Two pixels: a dark and a light one, in each encoding.
  const int w = 2;
  std::vector<PngSpec> specs;
  specs.push_back(Spec(PNG_COLOR_TYPE_GRAY, 8, {{10, 250}}));
  specs.push_back(Spec(PNG_COLOR_TYPE_GRAY, 16, {{10, 10, 250, 250}}));  // 16-bit v * 257 scales to v
  specs.push_back(Spec(PNG_COLOR_TYPE_GRAY, 1, {{0x40}}));               // 0 then 1: black, white
  specs.push_back(Spec(PNG_COLOR_TYPE_RGB, 16, {{10, 10, 10, 10, 10, 10, 250, 250, 250, 250, 250, 250}}));
  PngSpec pal = Spec(PNG_COLOR_TYPE_PALETTE, 8, {{1, 0}});
  // The light colour is entry 0 and the dark one entry 1, the reverse of the pixel order. A
  // decoder that returned indices in place of colours would give 1 and 0 and fail the check for
  // light.
  pal.palette = {{250, 250, 250}, {10, 10, 10}};
  specs.push_back(pal);
  PngSpec pal4 = pal;
  pal4.bitDepth = 4;
  // The first pixel is in the high four bits: 0x10 is index 1, then index 0, the same picture as
  // the 8-bit case.
  pal4.rows = {{0x10}};
  specs.push_back(pal4);
  // Two equal rows, so that interlacing has something to reorder: in a 2 x 2 picture the pixels
  // are spread over passes 1, 6 and 7.
  PngSpec inter = Spec(PNG_COLOR_TYPE_RGB, 8, {{10, 10, 10, 250, 250, 250}, {10, 10, 10, 250, 250, 250}});
  inter.interlaced = true;
  specs.push_back(inter);
  for (size_t i = 0; i < specs.size(); ++i) {
    const Bytes png = WritePng(specs[i], w);
    Bitmap b;
    std::string err;
    ASSERT_TRUE(DecodePicture(png.data(), png.size(), b, &err)) << "case " << i << ": " << err;
    ASSERT_EQ(b.Width(), 2) << i;
    EXPECT_EQ(b.Format(), PixelFormat::pf24bit);
    const int dark = GetRValue(b.Pixel(0, 0)), light = GetRValue(b.Pixel(1, 0));
    // Bounds in place of exact values, because the 1-bit case can express just 0 and 255 while the
    // others hold 10 and 250.
    EXPECT_LE(dark, 10) << "case " << i;
    EXPECT_GE(light, 250) << "case " << i;
    EXPECT_EQ(b.Pixel(0, 0), RGB(dark, dark, dark)) << "case " << i;
  }
}

TEST(PngRead, TransparencyChunksAndGreyAlpha) {
  PngSpec pal = Spec(PNG_COLOR_TYPE_PALETTE, 8, {{0, 1}});
  pal.palette = {{255, 0, 0}, {0, 0, 255}};
  // The list may be shorter than the palette; entries past its end, here blue, count as opaque.
  pal.trnsIndices = {0};  // red fully transparent
  PngSpec grey = Spec(PNG_COLOR_TYPE_GRAY, 8, {{50, 200}});
  // A colour key works by exact match, so the pixel of 50 becomes transparent and the one of 200
  // stays opaque.
  grey.trnsColor.gray = 50;
  grey.hasTrnsColor = true;
  // Samples come in pairs of grey and alpha: 50 fully transparent, then 200 fully opaque. All
  // three files thus describe a transparent pixel followed by an opaque one, and one set of checks
  // serves them.
  PngSpec ga = Spec(PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{50, 0, 200, 255}});
  for (const PngSpec& s : {pal, grey, ga}) {
    const Bytes png = WritePng(s, 2);
    Bitmap flat, kept;
    ASSERT_TRUE(DecodePng(png.data(), png.size(), flat, nullptr, false));
    ASSERT_TRUE(DecodePng(png.data(), png.size(), kept, nullptr, true));
    EXPECT_EQ(flat.Pixel(0, 0), clWhite);  // transparent over white
    EXPECT_NE(flat.Pixel(1, 0), clWhite);
    ASSERT_EQ(kept.Format(), PixelFormat::pf32bit);
    EXPECT_EQ(kept.Alpha(0, 0), 0);
    EXPECT_EQ(kept.Alpha(1, 0), 255);
  }
}

TEST(BmpRead, PaletteTopDownAnd32Bit) {
  // 3 x 2, palette indices; bottom-up rows padded to 4 bytes.
  const Bytes palette = {0, 0, 255, 0, /* red */ 255, 0, 0, 0, /* blue */ 0, 255, 0, 0 /* lime */};
  const Bytes rows8 = {2, 2, 2, 0, /* bottom row */ 0, 1, 7, 0 /* top row; index 7 is past the palette */};
  Bitmap b;
  std::string err;
  Bytes f = MakeBmp(3, 2, 8, rows8, palette);
  ASSERT_TRUE(DecodePicture(f.data(), f.size(), b, &err)) << err;
  // Rows are stored bottom first, so the second stored row (0, 1, 7) is y = 0. Index 7 has no
  // entry in the three-colour palette and is read as black, not refused.
  EXPECT_EQ(b.Pixel(0, 0), clRed);
  EXPECT_EQ(b.Pixel(1, 0), clBlue);
  EXPECT_EQ(b.Pixel(2, 0), clBlack);
  EXPECT_EQ(b.Pixel(0, 1), clLime);

  f = MakeBmp(3, -2, 8, rows8, palette);  // negative height: top-down
  ASSERT_TRUE(DecodeBmp(f.data(), f.size(), b, &err)) << err;
  EXPECT_EQ(b.Pixel(0, 0), clLime);
  EXPECT_EQ(b.Pixel(1, 1), clBlue);

  // 32-bit, alpha all 0: opaque, colour kept.
  const Bytes rows32 = {10, 20, 30, 0, 40, 50, 60, 0};
  f = MakeBmp(2, 1, 32, rows32);
  ASSERT_TRUE(DecodeBmp(f.data(), f.size(), b, &err, true)) << err;
  EXPECT_EQ(b.Format(), PixelFormat::pf24bit);
  // Stored as blue 40, green 50, red 60. The fourth byte is 0 in both pixels, which the decoder
  // takes as unused; read as real alpha, it would make the whole picture invisible.
  EXPECT_EQ(b.Pixel(1, 0), RGB(60, 50, 40));

  // 32-bit with real alpha: kept premultiplied on request, dropped otherwise.
  const Bytes rows32a = {100, 100, 100, 0, 200, 100, 50, 255};
  f = MakeBmp(2, 1, 32, rows32a);
  ASSERT_TRUE(DecodeBmp(f.data(), f.size(), b, &err, true)) << err;
  ASSERT_EQ(b.Format(), PixelFormat::pf32bit);
  EXPECT_EQ(b.Alpha(0, 0), 0);
  // Multiplying by an alpha of 0 wipes the stored colour 100 to black.
  EXPECT_EQ(b.Pixel(0, 0), clBlack);
  EXPECT_EQ(b.Pixel(1, 0), RGB(50, 100, 200));
  ASSERT_TRUE(DecodeBmp(f.data(), f.size(), b, &err, false)) << err;
  EXPECT_EQ(b.Format(), PixelFormat::pf24bit);
  // Without alpha the fourth byte is ignored and the stored colour comes back as it is. It is not
  // laid over white, as happens with a transparent PNG pixel.
  EXPECT_EQ(b.Pixel(0, 0), RGB(100, 100, 100));
}

// 1- and 4-bit palettes, and the two run-length codings with each of their
// codes (runs, stored runs with their padding, line ends, moves, the end).
TEST(BmpRead, PaletteDepthsAndRunLengths) {
  const Bytes palette = {0, 0, 255, 0, /* red */ 255, 0, 0, 0, /* blue */ 0, 255, 0, 0, /* lime */ 255, 255, 255, 0};
  const TColor R = clRed, B = clBlue, L = clLime, W = clWhite;
  struct Case {
    const char* why;
    int w, h, bits;
    uint32_t compression;
    Bytes data;
    std::vector<std::vector<TColor>> rows;  // top row first
  };
  // In the run-length data a pair is a count and a value. A count of 0 marks a code: 0 ends the
  // line, 1 ends the picture, 2 moves by the next two bytes, and 3 or more stores that many
  // pixels, padded to an even byte count. Pixels that no code reaches stay index 0, red here. The
  // top row of the RLE8 case moves one right and draws two white, giving red, white, white, red.
  // In RLE4 a run alternates the two nibbles, so 5, 0x12 is 1 2 1 2 1.
  const Case cases[] = {
      {"1-bit, a row across a byte's end", 10, 2, 1, 0,
       {0x00, 0x40, 0, 0, /* bottom: 0000000001 */ 0xB1, 0x80, 0, 0 /* top: 1011000110 */},
       {{B, R, B, B, R, R, R, B, B, R}, {R, R, R, R, R, R, R, R, R, B}}},
      {"4-bit", 3, 2, 4, 0, {0x32, 0x10, 0, 0, /* bottom: 3 2 1 */ 0x01, 0x20, 0, 0 /* top: 0 1 2 */},
       {{R, B, L}, {W, L, B}}},
      {"RLE8: run, stored run, move, end", 4, 3, 8, 1,
       {3, 1, 0, 0, /* bottom: three blue, line end */
        0, 3, 2, 0, 1, 0, /* stored lime red blue, padded */ 0, 0,
        0, 2, 1, 0, /* one to the right */ 2, 3, /* two white */ 0, 1},
       {{R, W, W, R}, {L, R, B, R}, {B, B, B, R}}},
      {"RLE4: alternating run", 5, 1, 4, 2, {5, 0x12, 0, 1}, {{B, L, B, L, B}}},
      {"RLE4: stored nibbles, padded", 5, 1, 4, 2, {0, 5, 0x01, 0x23, 0x30, 0, 0, 1}, {{R, B, L, W, W}}},
      {"RLE8: a run past the row's end is cut off, no end code", 2, 1, 8, 1, {5, 2}, {{L, L}}},
  };
  for (const Case& k : cases) {
    // Adds the case's name to each failure reported inside this iteration, including those of the
    // pixel loop.
    SCOPED_TRACE(k.why);
    const Bytes f = MakeBmp(k.w, k.h, k.bits, k.data, palette, k.compression);
    Bitmap b;
    std::string err;
    ASSERT_TRUE(DecodePicture(f.data(), f.size(), b, &err)) << err;
    ASSERT_EQ(b.Width(), k.w);
    ASSERT_EQ(b.Height(), k.h);
    for (int y = 0; y < k.h; ++y)
      for (int x = 0; x < k.w; ++x) EXPECT_EQ(b.Pixel(x, y), k.rows[y][x]) << x << "," << y;
  }
}

// ---------------------------------------------------------------------------
// GIF: first picture, with a real LZW encoder here to make the files.

// Standard GIF LZW: variable code width, a clear code when the table fills.
Bytes LzwEncode(const Bytes& indices, int minCodeSize) {
  Bytes out;
  uint32_t acc = 0;
  int bits = 0;
  // With a minimum code size of 2, codes 0 to 3 are the colours, 4 is clear, 5 is the end, the
  // first string gets 6, and codes begin 3 bits wide.
  const int clear = 1 << minCodeSize, eoi = clear + 1;
  int codeSize = minCodeSize + 1, next = clear + 2;
  auto Emit = [&](int code) {
    // Codes are packed from the low bit up. Clear (4) and then index 1, each 3 bits wide, give 4 |
    // 1 << 3 = 12. Fewer than 8 bits stay behind after each call, so with a 12-bit code the
    // accumulator needs at most 19 bits.
    acc |= static_cast<uint32_t>(code) << bits;
    bits += codeSize;
    while (bits >= 8) {
      out.push_back(static_cast<uint8_t>(acc));
      acc >>= 8;
      bits -= 8;
    }
  };
  // Maps a known string's code and the index that follows it to the code of the longer string, so
  // strings are never stored in full.
  std::map<std::pair<int, int>, int> table;
  Emit(clear);
  // Code of the string matched so far; -1 means that nothing has been read yet.
  int cur = -1;
  for (const uint8_t k : indices) {
    if (cur < 0) {
      cur = k;
      continue;
    }
    const auto it = table.find({cur, k});
    if (it != table.end()) {
      cur = it->second;
      continue;
    }
    Emit(cur);
    if (next < 4096) {
      table[{cur, k}] = next++;
      // The width grows one entry later than the table alone would call for, because a decoder
      // adds each string one code after the encoder does. At 3 bits, assigning code 7 leaves
      // `next` at 8 and changes nothing; assigning code 8 makes it 9, and codes become 4 bits
      // wide.
      if (next > (1 << codeSize) && codeSize < 12) ++codeSize;
    } else {
      // The clear code must go out before the width is reset, since a reader still expects 12 bits
      // at this point.
      Emit(clear);
      table.clear();
      codeSize = minCodeSize + 1;
      next = clear + 2;
    }
    // The index that could not extend the old string begins the next one; it has not been written
    // yet.
    cur = k;
  }
  if (cur >= 0) Emit(cur);
  Emit(eoi);
  // The last bits go out in a byte of their own, with zeros in its unused high end.
  if (bits > 0) out.push_back(static_cast<uint8_t>(acc));
  return out;
}

struct GifFrame {
  int screenW, screenH, left, top, w, h;
  Bytes indices;                   // w * h, in stream order
  std::vector<uint8_t> palette;    // 3 bytes per colour, a power of two colours
  bool localPalette = false;
  bool interlaced = false;
  // Palette index to be shown as transparent; -1 writes no transparency block at all.
  int transparent = -1;
};

Bytes WriteGif(const GifFrame& f) {
  Bytes v = {'G', 'I', 'F', '8', '9', 'a'};
  auto U16 = [&](int x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
  };
  // The size field holds n for a palette of 2 << n colours. With four colours, 2 << 0 = 2 is too
  // few and 2 << 1 = 4 fits, so n is 1.
  int bitsPerColour = 0;
  while ((2 << bitsPerColour) < static_cast<int>(f.palette.size() / 3)) ++bitsPerColour;
  U16(f.screenW);
  U16(f.screenH);
  v.push_back(static_cast<uint8_t>(f.localPalette ? 0 : 0x80 | bitsPerColour));
  v.push_back(0);
  v.push_back(0);
  if (!f.localPalette) v.insert(v.end(), f.palette.begin(), f.palette.end());
  const Bytes comment = {0x21, 0xFE, 3, 'h', 'i', '!', 0};  // an extension to skip
  v.insert(v.end(), comment.begin(), comment.end());
  if (f.transparent >= 0) {
    // The flag byte 1 says that the transparent index is in use. This block applies to the picture
    // after it, so it has to come before the frame's descriptor.
    const Bytes gce = {0x21, 0xF9, 4, 1, 0, 0, static_cast<uint8_t>(f.transparent), 0};
    v.insert(v.end(), gce.begin(), gce.end());
  }
  v.push_back(0x2C);
  U16(f.left);
  U16(f.top);
  U16(f.w);
  U16(f.h);
  v.push_back(static_cast<uint8_t>((f.localPalette ? 0x80 | bitsPerColour : 0) | (f.interlaced ? 0x40 : 0)));
  if (f.localPalette) v.insert(v.end(), f.palette.begin(), f.palette.end());
  // The format wants at least 2 here, even for a palette of two colours.
  const int minCodeSize = std::max(2, bitsPerColour + 1);
  v.push_back(static_cast<uint8_t>(minCodeSize));
  const Bytes lzw = LzwEncode(f.indices, minCodeSize);
  // Picture data are cut into blocks of up to 255 bytes, each led by its length, as that length
  // has to fit in one byte. The zero written after the loop ends the chain, and 0x3B ends the
  // file.
  for (size_t at = 0; at < lzw.size(); at += 255) {
    const size_t n = std::min<size_t>(255, lzw.size() - at);
    v.push_back(static_cast<uint8_t>(n));
    v.insert(v.end(), lzw.begin() + static_cast<long>(at), lzw.begin() + static_cast<long>(at + n));
  }
  v.push_back(0);
  v.push_back(0x3B);
  return v;
}

// Four colours: black, red, lime, blue.
const std::vector<uint8_t> kFourColours = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
// Same order as `kFourColours`, so one palette index finds the file's colour and the one expected
// after decoding.
const TColor kFourTColors[4] = {clBlack, clRed, clLime, clBlue};

TEST(GifRead, FirstPictureThroughTheWholeCodeTable) {
  // 200 x 150 of noisy indices: the table fills and is cleared many times.
  GifFrame f{200, 150, 0, 0, 200, 150, {}, kFourColours};
  uint32_t seed = 5;
  for (int i = 0; i < 200 * 150; ++i) {
    // A fixed seed with wrapping unsigned arithmetic gives the same picture on each run.
    seed = seed * 1103515245u + 12345u;
    // Each seventh pixel is pseudo-random and the rest follow a slow pattern of three equal
    // indices. The stream thus has strings that repeat and grow as well as new ones that keep
    // filling the table.
    f.indices.push_back(static_cast<uint8_t>(i % 7 == 0 ? (seed >> 20) & 3 : (i / 3) % 4));
  }
  for (const bool local : {false, true}) {
    f.localPalette = local;
    const Bytes gif = WriteGif(f);
    ASSERT_EQ(SniffPictureFormat(gif.data(), gif.size()), PictureFormat::Gif);
    Bitmap b;
    std::string err;
    ASSERT_TRUE(DecodePicture(gif.data(), gif.size(), b, &err)) << err;
    ASSERT_EQ(b.Width(), 200);
    ASSERT_EQ(b.Height(), 150);
    EXPECT_EQ(b.Format(), PixelFormat::pf24bit);
    // Counts mismatches first and checks once, so a broken decoder gives one failure and not up to
    // 30000.
    int wrong = 0;
    for (int y = 0; y < 150; ++y)
      for (int x = 0; x < 200; ++x) wrong += b.Pixel(x, y) != kFourTColors[f.indices[y * 200 + x]];
    EXPECT_EQ(wrong, 0);
  }
}

TEST(GifRead, InterlaceTransparencyAndFrameOnTheScreen) {
  // A 3 x 10 frame at (2, 1) on a 6 x 12 screen; each row its own colour;
  // index 3 transparent.
  GifFrame f{6, 12, 2, 1, 3, 10, {}, kFourColours};
  f.interlaced = true;
  f.transparent = 3;
  // Interlaced rows come in four passes: every eighth from 0 (0, 8), every eighth from 4 (4),
  // every fourth from 2 (2, 6), then the odd ones.
  const int order[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};  // rows in interlaced stream order
  // Each row is filled with its final position modulo 4, whatever its place in the stream. A
  // decoder that ignored the interlacing would put row 8's colour 0 where row 1's colour 1
  // belongs.
  for (int i = 0; i < 10; ++i)
    for (int x = 0; x < 3; ++x) f.indices.push_back(static_cast<uint8_t>(order[i] % 4));
  const Bytes gif = WriteGif(f);
  Bitmap flat, kept;
  std::string err;
  ASSERT_TRUE(DecodeGif(gif.data(), gif.size(), flat, &err)) << err;
  ASSERT_TRUE(DecodeGif(gif.data(), gif.size(), kept, &err, true)) << err;
  ASSERT_EQ(flat.Width(), 6);
  ASSERT_EQ(flat.Height(), 12);
  for (int row = 0; row < 10; ++row) {
    const int k = row % 4;
    // Column 3 is the middle of the frame, which starts at 2, and the frame's row 0 is at screen
    // row 1. Index 3 shows as white when flattened and as alpha 0 when kept.
    EXPECT_EQ(flat.Pixel(3, 1 + row), k == 3 ? clWhite : kFourTColors[k]) << row;
    EXPECT_EQ(kept.Alpha(3, 1 + row), k == 3 ? 0 : 255) << row;
  }
  EXPECT_EQ(flat.Pixel(0, 0), clWhite);  // the screen outside the frame
  EXPECT_EQ(flat.Pixel(5, 11), clWhite);
  ASSERT_EQ(kept.Format(), PixelFormat::pf32bit);
  EXPECT_EQ(kept.Alpha(0, 0), 0);
}

TEST(GifRead, BrokenFilesRefused) {
  GifFrame f{16, 16, 0, 0, 16, 16, Bytes(256, 1), kFourColours};
  const Bytes good = WriteGif(f);
  Bytes badCode = good;
  // Right after the minimum code size and the first sub-block's length: a
  // clear code and then a code far past the table.
  const size_t lzwAt = 13 + 12 + 7 + 1 + 9 + 2;
  // All bits set make the first 3-bit code 7, while a fresh table knows just 0 to 5: four colours,
  // clear and end.
  badCode[lzwAt] = 0xFF;
  badCode[lzwAt + 1] = 0xFF;
  Bytes huge = good;
  // Bytes 6 to 9 are the screen's width and height, right after the six-byte signature.
  huge[6] = huge[7] = huge[8] = huge[9] = 0xFF;  // a 65535 x 65535 screen
  GifFrame shortFrame = f;
  shortFrame.indices.pop_back();  // the end code comes before the last pixel
  const Bytes endedEarly = WriteGif(shortFrame);
  // A cut at 16 bytes leaves the 13-byte header and one of the four palette colours. The last
  // entry is a 1 x 1 screen with no palette, followed directly by the trailer.
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"truncated in the picture data", Truncated(good, good.size() - 10)},
      {"truncated in the palette", Truncated(good, 16)},
      {"a code past the table", badCode},
      {"65535 x 65535 screen", huge},
      {"the end code before the last pixel", endedEarly},
      {"trailer and no picture", Bytes{'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B}},
  };
  for (const auto& [why, data] : cases) {
    Bitmap out = Sentinel();
    std::string err;
    EXPECT_FALSE(DecodePicture(data.data(), data.size(), out, &err)) << why;
    EXPECT_EQ(err.rfind("cannot read picture: ", 0), 0u) << why;
    EXPECT_TRUE(test::SamePixels(out, Sentinel())) << why;
  }
}

// ---------------------------------------------------------------------------
// Bad inputs: each refused with a message, the destination left as it was.

// The chunk's data intact, its stored CRC wrong by one bit.
Bytes PngWithBadCrc(const char* chunk) {
  Bytes png;
  EncodePng(test::MakeTestPicture(16, 16), png, nullptr);
  const size_t at = FindChunk(png, chunk);
  // Chunk lengths are big-endian. A chunk is 4 bytes of length, 4 of type, the data and 4 of CRC.
  const uint32_t len = (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
  // The last of the CRC bytes. IHDR has 13 bytes of data, so there it is at `at` + 24. The chunk
  // must exist, as the search result is used unchecked.
  png[at + 8 + len + 3] ^= 0x01;
  return png;
}

Bytes HugePng() {
  Bytes png;
  EncodePng(test::MakeTestPicture(4, 4), png, nullptr);
  const size_t ihdr = FindChunk(png, "IHDR");
  PutBE32(png, ihdr + 8, 100000);
  PutBE32(png, ihdr + 12, 100000);
  // Without a matching CRC the file would be refused as damaged, and the size check would not be
  // reached.
  FixCrc(png, ihdr);  // a well-formed header that asks for 10 gigapixels
  return png;
}

Bytes HugeJpeg() {
  // The frame header of a real file rewritten to 60000 x 60000 (the format
  // stores 16-bit sizes; this is far past the budget all the same).
  Bytes j = Jpeg(test::MakeTestPicture(8, 8));
  // Starts after the two-byte start marker. Behind the frame marker come a 2-byte length and the
  // sample precision, so the height is at + 5 and the width at + 7, high byte first: 60000 is EA
  // 60 in hex.
  for (size_t i = 2; i + 8 < j.size(); ++i)
    if (j[i] == 0xFF && j[i + 1] == 0xC0) {
      j[i + 5] = 60000 >> 8;
      j[i + 6] = 60000 & 0xFF;
      j[i + 7] = 60000 >> 8;
      j[i + 8] = 60000 & 0xFF;
      break;
    }
  return j;
}

// The header is well formed and only 64 bytes of pixels follow, so the sizes have to be judged
// before memory is reserved for them.
Bytes HugeBmp() { return MakeBmp(100000, 100000, 24, Bytes(64, 0)); }

Bytes LyingBmp() { return MakeBmp(1000, 1000, 24, Bytes(300, 0x7F)); }  // promises 3 MB, holds 300 bytes

// Pseudo-random but repeatable bytes. The prefix comes on top of the `n` bytes and carries a real
// signature, which leads the data past format detection and into that format's decoder.
Bytes Garbage(size_t n, uint32_t seed, const Bytes& prefix = {}) {
  Bytes v = prefix;
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    v.push_back(static_cast<uint8_t>(seed >> 16));
  }
  return v;
}

TEST(CodecBadInput, EachRefusedCleanly) {
  const Bytes jpeg = Jpeg(test::MakeTestPicture(64, 64));
  const Bytes png = [] {
    Bytes v;
    EncodePng(test::MakeTestPicture(32, 32), v, nullptr);
    return v;
  }();
  // Correct apart from the field changed next: two rows of 6 bytes padded to 8 make the 16 pixel
  // bytes.
  Bytes bmpBadOffset = MakeBmp(2, 2, 24, Bytes(16, 0));
  // Chosen close to the top of the 32-bit range: adding the 16 pixel bytes in 32 bits would wrap
  // to 0 and look as if it fitted.
  Put32(bmpBadOffset, 10, 0xFFFFFFF0u);
  Bytes bmpBadHeader = MakeBmp(2, 2, 24, Bytes(16, 0));
  Put32(bmpBadHeader, 14, 0x7FFFFFFF);
  Bytes bmpPalette = MakeBmp(2, 2, 8, Bytes(8, 0), Bytes(16, 0));
  Put32(bmpPalette, 46, 200);  // says 200 colours, holds 4
  const Bytes fourColours(16, 0);
  Bytes bmpRleCut = MakeBmp(4, 2, 8, Bytes{0, 4, 1, 2}, fourColours, 1);  // absolute run of 4, 2 bytes given
  Bytes bmpRleShort = MakeBmp(4, 3, 8, Bytes{4, 1, 0, 0}, fourColours, 1);  // one row of three, no end code
  Bytes bmpRle24 = MakeBmp(2, 2, 24, Bytes(16, 0), {}, 1);
  // The single code present is a valid end of picture, so the negative height is what the case is
  // about: run-length data must be stored bottom-up.
  Bytes bmpRleTopDown = MakeBmp(2, -2, 8, Bytes{0, 1}, fourColours, 1);
  // The sizes are right for 16 bits (two rows of 4 bytes); it is refused for its depth and not for
  // missing data.
  Bytes bmp16 = MakeBmp(2, 2, 16, Bytes(8, 0));

  struct Case {
    const char* why;
    Bytes data;
  };
  const std::vector<Case> cases = {
      {"empty file", {}},
      {"one byte", {0xFF}},
      {"JPEG signature only", {0xFF, 0xD8}},
      {"truncated JPEG (half)", Truncated(jpeg, jpeg.size() / 2)},
      {"truncated JPEG (inside the headers)", Truncated(jpeg, 200)},
      {"truncated JPEG (last scan bytes missing)", Truncated(jpeg, jpeg.size() - 40)},
      {"JPEG 60000 x 60000", HugeJpeg()},
      {"PNG with a bad CRC on its pixel data", PngWithBadCrc("IDAT")},
      {"PNG with a bad CRC on its header", PngWithBadCrc("IHDR")},
      {"truncated PNG", Truncated(png, png.size() / 2)},
      {"PNG signature only", Truncated(png, 8)},
      {"PNG 100000 x 100000", HugePng()},
      {"BMP with a lying header", LyingBmp()},
      {"BMP 100000 x 100000", HugeBmp()},
      {"BMP pixel offset past the end", bmpBadOffset},
      {"BMP header size nonsense", bmpBadHeader},
      {"BMP palette longer than the file holds", bmpPalette},
      {"run-length BMP cut inside an absolute run", bmpRleCut},
      {"run-length BMP ending before its last row", bmpRleShort},
      {"run-length compression on a 24-bit BMP", bmpRle24},
      {"top-down run-length BMP", bmpRleTopDown},
      {"16-bit BMP", bmp16},
      {"BMP just the signature", {'B', 'M'}},
      {"GIF header only", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}},
      {"random garbage", Garbage(4000, 7)},
      {"garbage after a JPEG signature", Garbage(4000, 8, {0xFF, 0xD8, 0xFF})},
      {"garbage after a PNG signature", Garbage(4000, 9, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})},
      {"garbage after a BMP signature", Garbage(4000, 10, {'B', 'M'})},
      {"text", {'<', 'h', 't', 'm', 'l', '>'}},
  };
  for (const Case& k : cases) {
    // Both settings are tried, since they lead to different output formats and a failure has to
    // leave the destination alone either way.
    for (const bool keepAlpha : {false, true}) {
      Bitmap out = Sentinel();
      std::string err;
      EXPECT_FALSE(DecodePicture(k.data.data(), k.data.size(), out, &err, keepAlpha)) << k.why;
      EXPECT_EQ(err.rfind("cannot read picture: ", 0), 0u) << k.why << ": " << err;
      // The prefix alone is not enough; some reason must follow it.
      EXPECT_GT(err.size(), std::strlen("cannot read picture: ")) << k.why;
      EXPECT_TRUE(test::SamePixels(out, Sentinel())) << k.why;
    }
  }
}

TEST(CodecBadInput, OverBudgetSaysNotEnoughMemoryBeforeAllocating) {
  // The budget lowered: a small but real picture of each format is refused
  // with the program's memory message, from its header alone.
  const Bitmap src = test::MakeTestPicture(40, 30);
  Bytes jpeg = Jpeg(src), png, bmp;
  EncodePng(src, png, nullptr);
  EncodeBmp(src, bmp, nullptr);
  // The budget outlives this test, so it is saved here and restored at the end. The checks in
  // between are all EXPECT: a failed ASSERT would return early and leave later tests with the
  // small limit.
  const int64_t saved = PixelBudget();
  // The picture has 1200 pixels and the limit becomes 1199, so it is over by one.
  SetPixelBudget(40 * 30 - 1);
  for (const Bytes* f : {&jpeg, &png, &bmp}) {
    Bitmap out = Sentinel();
    std::string err;
    EXPECT_FALSE(DecodePicture(f->data(), f->size(), out, &err));
    EXPECT_EQ(err, std::string("cannot read picture: ") + kNotEnoughMemoryMsg);
    EXPECT_TRUE(test::SamePixels(out, Sentinel()));
  }
  // At exactly 1200 the same files must decode, which shows that the limit itself is still
  // allowed.
  SetPixelBudget(40 * 30);
  for (const Bytes* f : {&jpeg, &png, &bmp}) {
    Bitmap out;
    EXPECT_TRUE(DecodePicture(f->data(), f->size(), out, nullptr));
  }
  SetPixelBudget(saved);
}

TEST(CodecBadInput, DecoderKeepsTheCallersCanvasSettings) {
  Bitmap out(2, 2);
  // A drawing setting that belongs to the destination and not to the picture: decoding replaces
  // size and pixels but must carry this over.
  out.CanvasSettings().Brush.Color = clRed;
  Bytes png;
  EncodePng(test::MakeTestPicture(5, 5), png, nullptr);
  ASSERT_TRUE(DecodePicture(png.data(), png.size(), out, nullptr));
  EXPECT_EQ(out.Width(), 5);
  EXPECT_EQ(out.CanvasSettings().Brush.Color, clRed);
}

TEST(CodecEncode, EmptyPicturesRefused) {
  const Bitmap empty;
  Bytes v = {1, 2, 3};
  std::string err;
  EXPECT_FALSE(EncodeJpeg(empty, 95, v, &err));
  EXPECT_FALSE(EncodePng(empty, v, &err));
  EXPECT_FALSE(EncodeBmp(empty, v, &err));
  // The old contents must survive a refused encode, so the output may not be cleared before the
  // picture is checked.
  EXPECT_EQ(v, (Bytes{1, 2, 3}));
  EXPECT_EQ(err.rfind("cannot write picture: ", 0), 0u);
}

// ---------------------------------------------------------------------------
// Formats by name and by content.

TEST(CodecFormats, SniffAndFileName) {
  struct Sniff {
    Bytes data;
    PictureFormat want;
  };
  const Sniff sniffs[] = {
      {{'B', 'M', 0}, PictureFormat::Bmp},
      {{'G', 'I', 'F', '8'}, PictureFormat::Gif},
      {{0x89, 'P', 'N', 'G', 0x0D}, PictureFormat::Png},
      {{0xFF, 0xD8, 0xFF}, PictureFormat::Jpeg},
      {{0xFF, 0xD9}, PictureFormat::Unknown},
      {{'B'}, PictureFormat::Unknown},
      {{}, PictureFormat::Unknown},
      {{'<', '!', 'D', 'O'}, PictureFormat::Unknown},
  };
  // Short prefixes are enough, as detection looks at the leading bytes and not at a whole file.
  // The empty entry passes a length of 0.
  for (const Sniff& s : sniffs) EXPECT_EQ(SniffPictureFormat(s.data.data(), s.data.size()), s.want);

  struct Name {
    const char* path;
    PictureFormat want;
  };
  // A name decides the format by its last extension, in any letter case. A dot in a folder's name
  // does not count, and .gif gives Unknown here although GIF content is recognised by its bytes.
  const Name names[] = {
      {"a.jpg", PictureFormat::Jpeg},       {"/x/y/B.JPEG", PictureFormat::Jpeg}, {"c.Png", PictureFormat::Png},
      {"d.bmp", PictureFormat::Bmp},        {"e.gif", PictureFormat::Unknown},    {"noext", PictureFormat::Unknown},
      {"dir.png/file", PictureFormat::Unknown}, {"x.jpg.txt", PictureFormat::Unknown}, {"", PictureFormat::Unknown},
  };
  for (const Name& n : names) EXPECT_EQ(FormatFromFileName(n.path), n.want) << n.path;
}

// ---------------------------------------------------------------------------
// Files.

class CodecFiles : public ::testing::Test {
 protected:
  // A new folder for each test, so files from one cannot affect another. If it cannot be made, the
  // fatal check keeps the test body from running.
  void SetUp() override {
    char t[] = "/tmp/quill-files-XXXXXX";
    ASSERT_NE(mkdtemp(t), nullptr);
    dir = t;
  }
  // Removes the tree whatever the test left in it, including subfolders, links and FIFOs, so tests
  // that stop early need no cleaning up of their own.
  void TearDown() override { (void)std::system(("rm -rf '" + dir + "'").c_str()); }

  // Hidden names are listed too, which matters because temporary files start with a dot. The order
  // is whatever the system gives, so callers that expect several names sort them first. A folder
  // that cannot be opened gives an empty list.
  std::vector<std::string> Entries(const std::string& folder) const {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
      while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
      closedir(d);
    }
    return names;
  }
  std::string dir;
};

TEST_F(CodecFiles, AtomicWriteReplacesAndKeepsTheMode) {
  const std::string path = dir + "/out.bin";
  std::string err;
  ASSERT_TRUE(WriteFileAtomically(path, {1, 2, 3}, &err)) << err;
  // An unusual mode, so that the check below can tell a mode carried over from the replaced file
  // from one given to a new file by default.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(WriteFileAtomically(path, {4, 5}, &err)) << err;
  Bytes back;
  ASSERT_TRUE(ReadWholeFile(path, back, &err)) << err;
  EXPECT_EQ(back, (Bytes{4, 5}));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"out.bin"}));  // no temporary left
  ASSERT_TRUE(WriteFileAtomically(path, {}, &err)) << err;          // empty content is a file too
  ASSERT_TRUE(ReadWholeFile(path, back, &err));
  EXPECT_TRUE(back.empty());
}

TEST_F(CodecFiles, AtomicWriteFailuresLeaveNothingBehind) {
  // A file where a folder should be, a missing folder, a folder in the way
  // of the rename, and a folder no one may write to.
  const std::string plain = dir + "/plain";
  ASSERT_TRUE(WriteFileAtomically(plain, {9}, nullptr));
  const std::string inTheWay = dir + "/taken";
  ASSERT_EQ(mkdir(inTheWay.c_str(), 0755), 0);
  // A file inside the folder shows later that the failed save neither replaced nor emptied it.
  ASSERT_TRUE(WriteFileAtomically(inTheWay + "/keep", {7}, nullptr));
  // In order: the parent is a plain file, the parent does not exist, the target is a folder with
  // content, and the target is the test folder itself.
  const char* paths[] = {"/plain/x.png", "/missing/x.png", "/taken", "/"};
  for (const char* p : paths) {
    std::string err;
    EXPECT_FALSE(WriteFileAtomically(dir + p, {1, 2, 3}, &err)) << p;
    EXPECT_EQ(err.rfind("cannot write ", 0), 0u) << err;
  }
  // /proc refuses new files even to the superuser: a read-only folder.
  std::string err;
  EXPECT_FALSE(WriteFileAtomically("/proc/quill-test.bin", {1}, &err));
  std::vector<std::string> left = Entries(dir);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"plain", "taken"}));
  EXPECT_EQ(Entries(inTheWay), (std::vector<std::string>{"keep"}));
  Bytes back;
  ASSERT_TRUE(ReadWholeFile(plain, back, nullptr));
  EXPECT_EQ(back, (Bytes{9}));

  // Without write permission (meaningful only for an ordinary user).
  if (geteuid() != 0) {
    const std::string ro = dir + "/ro";
    ASSERT_EQ(mkdir(ro.c_str(), 0555), 0);
    EXPECT_FALSE(WriteFileAtomically(ro + "/x.bin", {1}, nullptr));
    EXPECT_TRUE(Entries(ro).empty());
    chmod(ro.c_str(), 0755);
  }

  // A picture that cannot be written leaves the old file as it was.
  const std::string pic = dir + "/taken/keep";  // no picture extension: refused before writing
  EXPECT_FALSE(WritePictureFile(pic, test::MakeTestPicture(4, 4), &err));
  ASSERT_TRUE(ReadWholeFile(pic, back, nullptr));
  EXPECT_EQ(back, (Bytes{7}));
}

// A temporary left by a save that was killed is removed by the next save of
// that file; a symbolic link is followed to the file it names, which is
// replaced while the link stays; a folder or FIFO of the name is refused.
TEST_F(CodecFiles, SavesClearStaleTemporariesFollowLinksAndRefuseFolders) {
  Bytes back;
  std::string err;
  const std::string out = dir + "/out.png";
  const std::string stale = TemporaryFileFor(out);
  // The temporary is in the target's own folder, where a rename can replace the target in one
  // step; across file systems it could not. Its name depends on the target alone, which is how a
  // later save finds one left behind.
  EXPECT_EQ(stale, dir + "/.out.png.quill-part");
  ASSERT_TRUE(WriteFileAtomically(stale, {6, 6, 6}, nullptr));  // as a killed save leaves it
  ASSERT_TRUE(WriteFileAtomically(out, {1, 2}, &err)) << err;
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"out.png"}));

  // Links: relative, in a chain, and one to a file not there yet.
  ASSERT_EQ(mkdir((dir + "/real").c_str(), 0755), 0);
  ASSERT_TRUE(WriteFileAtomically(dir + "/real/picture.bmp", {1}, nullptr));
  // A relative link counts from the folder that holds the link, not from the process's current
  // folder.
  ASSERT_EQ(symlink("real/picture.bmp", (dir + "/link.bmp").c_str()), 0);
  ASSERT_EQ(symlink((dir + "/link.bmp").c_str(), (dir + "/chain.bmp").c_str()), 0);
  ASSERT_EQ(symlink("real/new.bmp", (dir + "/dangling.bmp").c_str()), 0);
  ASSERT_TRUE(WriteFileAtomically(dir + "/link.bmp", {2}, &err)) << err;
  ASSERT_TRUE(ReadWholeFile(dir + "/real/picture.bmp", back, nullptr));
  EXPECT_EQ(back, Bytes{2});
  ASSERT_TRUE(WriteFileAtomically(dir + "/chain.bmp", {3}, &err)) << err;
  ASSERT_TRUE(ReadWholeFile(dir + "/real/picture.bmp", back, nullptr));
  EXPECT_EQ(back, Bytes{3});
  ASSERT_TRUE(WriteFileAtomically(dir + "/dangling.bmp", {4}, &err)) << err;
  ASSERT_TRUE(ReadWholeFile(dir + "/real/new.bmp", back, nullptr));
  EXPECT_EQ(back, Bytes{4});
  for (const char* link : {"/link.bmp", "/chain.bmp", "/dangling.bmp"}) {
    struct stat st;
    // `lstat` looks at the link itself. `stat` would follow it and report a regular file even if
    // the link were intact.
    ASSERT_EQ(lstat((dir + link).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
  }
  // The files written through the links are in this folder, so a temporary left beside them would
  // show up here.
  std::vector<std::string> real = Entries(dir + "/real");
  std::sort(real.begin(), real.end());
  EXPECT_EQ(real, (std::vector<std::string>{"new.bmp", "picture.bmp"}));

  // A folder, a link to one and a FIFO in the way.
  ASSERT_EQ(mkdir((dir + "/folder.jpg").c_str(), 0755), 0);
  ASSERT_EQ(symlink("folder.jpg", (dir + "/to-folder.jpg").c_str()), 0);
  // Opening a FIFO for writing normally waits for a reader, so a save that tried it could hang; it
  // has to be recognised by its type first.
  ASSERT_EQ(mkfifo((dir + "/pipe.jpg").c_str(), 0600), 0);
  const struct {
    const char* name;
    const char* why;
  } refused[] = {{"/folder.jpg", "a folder of that name is in the way"},
                 {"/to-folder.jpg", "a folder of that name is in the way"},
                 {"/pipe.jpg", "a special file of that name is in the way"}};
  // One reason text must come out in three forms: bare from the check, behind "cannot write" and
  // the path from the writer, and inside a full sentence for the user.
  for (const auto& r : refused) {
    std::string why;
    EXPECT_FALSE(CheckSaveTarget(dir + r.name, &why)) << r.name;
    EXPECT_EQ(why, r.why);
    EXPECT_FALSE(WriteFileAtomically(dir + r.name, {5}, &err));
    EXPECT_EQ(err, "cannot write " + dir + r.name + ": " + r.why);
    EXPECT_EQ(SaveFailureMessage(dir + r.name, err),
              "The picture cannot be saved as \"" + dir + r.name + "\": " + r.why + ".");
  }
  // Nothing was put inside the folder in place of replacing it.
  EXPECT_TRUE(Entries(dir + "/folder.jpg").empty());
  // An existing ordinary file and a name not yet in use are both acceptable targets.
  EXPECT_TRUE(CheckSaveTarget(dir + "/out.png", nullptr));
  EXPECT_TRUE(CheckSaveTarget(dir + "/not-there-yet.png", nullptr));

  // A name near the folder's limit still has a temporary name that fits.
  const std::string longName = dir + "/" + std::string(250, 'n') + ".png";
  const std::string longTemp = TemporaryFileFor(longName);
  EXPECT_LE(longTemp.size() - dir.size() - 1, 255u);
  // The two names differ in their 250th character alone, so cutting off the end would not do: both
  // files would share one temporary.
  EXPECT_NE(longTemp, TemporaryFileFor(dir + "/" + std::string(249, 'n') + "x.png"));
  ASSERT_TRUE(WriteFileAtomically(longName, {7}, &err)) << err;
  ASSERT_TRUE(ReadWholeFile(longName, back, nullptr));
  EXPECT_EQ(back, Bytes{7});
}

TEST_F(CodecFiles, ReadingMissingFoldersAndFiles) {
  Bytes out = {1};
  std::string err;
  EXPECT_FALSE(ReadWholeFile(dir + "/none", out, &err));
  EXPECT_EQ(err.rfind("cannot read ", 0), 0u);
  EXPECT_FALSE(ReadWholeFile(dir, out, &err));  // a folder is not a file
  // Neither failure touched the buffer, which still holds its starting byte.
  EXPECT_EQ(out, (Bytes{1}));
  Bitmap pic = Sentinel();
  EXPECT_FALSE(ReadPictureFile(dir + "/none.jpg", pic, &err));
  // Reading a picture reports a missing file as a full sentence with the path, unlike the short
  // "cannot read" form of `ReadWholeFile`.
  EXPECT_EQ(err, "The picture \"" + dir + "/none.jpg\" cannot be opened: the file does not exist.");
  EXPECT_TRUE(test::SamePixels(pic, Sentinel()));
}

}  // namespace
}  // namespace quill
