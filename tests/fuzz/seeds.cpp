/*
 * Builds the starting inputs for fuzzing as named byte strings in memory. Encoders and byte
 * builders supply the ordinary files; layouts such as palette PNGs, run-length BMPs and GIFs are
 * put together byte by byte. FuzzSeeds picks the builder by reader name and builds afresh on each
 * call, and the density reader starts from the JPEG seeds plus two bare headers.
 */
#include "fuzz/seeds.h"

#include "imaging/codecs.h"
#include "imaging/jpeg_density.h"
#include "support/recording_host.h"

namespace quill::fuzz {

namespace {

using test::Bytes;
using Seeds = std::vector<std::pair<std::string, Bytes>>;

// A PNG of the given bit depth and colour type, its rows given unfiltered
// (a filter byte of 0 is put before each), with extra chunks after the header.
Bytes RawPng(uint32_t w, uint32_t h, uint8_t depth, uint8_t colourType, const Seeds& chunks, const Bytes& rows,
             size_t rowBytes) {
  Bytes png = test::PngHeader(w, h);
  const size_t ihdr = test::FindChunk(png, "IHDR");
  // The offset is that of the chunk's length field: 4 bytes length, 4 type, 4 width and 4 height
  // put the depth at 16. The checksum covers these bytes, so it is recomputed after both are set.
  png[ihdr + 16] = depth;
  png[ihdr + 17] = colourType;
  test::FixCrc(png, ihdr);
  for (const auto& [type, data] : chunks) test::AppendChunk(png, type.c_str(), data);
  Bytes raw;
  // rowBytes must not be 0, or the loop would never advance. Four pixels of 4 bits take 2 bytes,
  // so 6 bytes give 3 rows and 9 raw bytes; a short remainder is dropped.
  for (size_t at = 0; at + rowBytes <= rows.size(); at += rowBytes) {
    raw.push_back(0);
    raw.insert(raw.end(), rows.begin() + static_cast<long>(at), rows.begin() + static_cast<long>(at + rowBytes));
  }
  test::AppendChunk(png, "IDAT", test::Deflated(raw));
  test::AppendChunk(png, "IEND", {});
  return png;
}

Seeds JpegSeeds() {
  const Bitmap small = test::MakeTestPicture(13, 9);
  Bytes baseline, density;
  EncodeJpeg(small, 90, baseline, nullptr);
  density = baseline;
  WriteJpegDensityBytes(density, 150);
  Seeds s = {{"baseline", baseline},
             {"density 150", density},
             {"progressive", test::ProgressiveJpeg(test::MakeTestPicture(17, 11, 5))},
             {"claims 20000 x 20000", test::WithJpegSize(baseline, 20000, 20000)},
             {"no end marker", Bytes(baseline.begin(), baseline.end() - 2)}};
  // Start of image, a frame of 8210 x 32257 with one component, a scan
  // header and a few bytes: no tables, hardly any data.
  s.push_back({"34 bytes claiming 8210 x 32257",
               {0xFF, 0xD8, 0xFF, 0xC0, 0,    11,   8,    0x7E, 0x01, 0x20, 0x12, 1, 1, 0x11, 0, 0xFF, 0xDA,
                0,    8,    1,    1,    0,    0,    63,   0,    0x12, 0x34, 0x56, 0x78, 0x9A, 0, 0, 0xFF, 0xD9}});
  return s;
}

Seeds PngSeeds() {
  const Bitmap small = test::MakeTestPicture(13, 9);
  Bytes rgb;
  EncodePng(small, rgb, nullptr);
  Bytes textBomb = test::PngHeader(1, 1);
  test::AppendChunk(textBomb, "tEXt", {'a', 'b', 'c'}, 2000000000u);  // claims 2 GB, holds 3 bytes
  // 400 million pixels against a fuzzing budget of 4,194,304, with only 64 bytes of rows behind
  // them: accepting it would fail the budget check.
  Bytes huge = test::PngHeader(20000, 20000);
  test::AppendChunk(huge, "IDAT", test::Deflated(Bytes(64, 0)));
  test::AppendChunk(huge, "IEND", {});
  const Bytes palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 255, 255, 255};
  return {{"rgb", rgb},
          {"palette with transparency",
           RawPng(4, 3, 4, 3, {{"PLTE", palette}, {"tRNS", {0, 128}}}, {0x01, 0x23, 0x12, 0x30, 0x21, 0x03}, 2)},
          {"grey 16-bit", RawPng(3, 2, 16, 0, {}, Bytes(12, 0x80), 6)},
          {"grey and alpha", RawPng(2, 2, 8, 4, {}, {10, 255, 200, 0, 90, 128, 255, 255}, 4)},
          {"rgba", RawPng(2, 1, 8, 6, {}, {255, 0, 0, 255, 0, 0, 255, 0}, 8)},
          {"1-bit grey", RawPng(9, 2, 1, 0, {}, {0xA5, 0x80, 0x5A, 0x00}, 2)},
          {"text chunk claiming 2 GB", textBomb},
          {"claims 20000 x 20000", huge}};
}

Seeds BmpSeeds() {
  Bytes rgb;
  EncodeBmp(test::MakeTestPicture(13, 9), rgb, nullptr);
  // Uncompressed rows are padded to 4 bytes, so 9 one-bit pixels take 2 bytes and 2 of padding. In
  // the run-length data 0, 0 ends a line and 0, 1 the picture; 0, 4 announces four literal pixels.
  return {{"rgb", rgb},
          {"8-bit", test::PaletteBmp(3, 2, 8, 0, {0, 1, 0, 0, 1, 0, 1, 0})},
          {"4-bit", test::PaletteBmp(5, 2, 4, 0, {0x01, 0x10, 0x00, 0x00, 0x10, 0x01, 0x10, 0x00})},
          {"1-bit top-down", test::PaletteBmp(9, -2, 1, 0, {0xA5, 0x80, 0, 0, 0x5A, 0x00, 0, 0})},
          {"run-length 8-bit", test::PaletteBmp(4, 2, 8, 1, {4, 1, 0, 0, 2, 0, 2, 1, 0, 1})},
          {"run-length 4-bit", test::PaletteBmp(6, 2, 4, 2, {6, 0x01, 0, 0, 0, 4, 0x10, 0x01, 0, 1})},
          {"run-length claiming 20000 x 20000", test::PaletteBmp(20000, 20000, 8, 1, {200, 1, 0, 0, 50, 0})}};
}

Seeds GifSeeds() {
  // A 1 x 1 screen with a two-colour table and one frame of one pixel.
  const Bytes one = {'G', 'I', 'F', '8', '9', 'a', 1,    0,    1, 0, 0x80, 0, 0, 255, 255, 255, 0, 0,
                     0,   0x2C, 0,   0,   0,   0,   1,    0,    1, 0, 0,    2, 2, 0x44, 0x01, 0,   0x3B};
  // The same with a graphic control block making colour 0 transparent, and
  // an interlaced frame of 2 x 2 with a local colour table.
  Bytes transparent = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x80, 0, 0, 255, 255, 255, 0, 0, 0};
  // Read from the low bit up, 0x84 0x51 gives the codes 4 (clear), 0, 6 (two more zeros), 0 and 5
  // (end): four pixels, all of the transparent colour.
  const Bytes rest = {0x21, 0xF9, 4, 1, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0xC0, 10, 20,
                      30,   40,   50, 60, 2, 2, 0x84, 0x51, 0, 0x3B};
  transparent.insert(transparent.end(), rest.begin(), rest.end());
  return {{"one pixel", one}, {"transparent interlaced", transparent}, {"claims 20000 x 20000", test::LyingGif(20000, 20000)}};
}

Seeds DensitySeeds() {
  Seeds s = JpegSeeds();
  // Both densities are 0x012C, 300 per inch, which differs from the 150 the fuzz target writes.
  // The first 14 bytes stop just before them, though the segment still claims its full length.
  const Bytes jfif = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 1, 0x01, 0x2C, 0x01, 0x2C, 0, 0};
  s.push_back({"JFIF header only", jfif});
  s.push_back({"JFIF cut in the density", Bytes(jfif.begin(), jfif.begin() + 14)});
  return s;
}

}  // namespace

const std::vector<std::string>& FuzzReaders() {
  // A name added here needs its own branch in FuzzSeeds, or it gets no seeds.
  static const std::vector<std::string> readers = {"jpeg", "png", "bmp", "gif", "picture", "jpeg_density"};
  return readers;
}

std::vector<std::pair<std::string, Bytes>> FuzzSeeds(const std::string& reader) {
  if (reader == "jpeg") return JpegSeeds();
  if (reader == "png") return PngSeeds();
  if (reader == "bmp") return BmpSeeds();
  if (reader == "gif") return GifSeeds();
  if (reader == "jpeg_density") return DensitySeeds();
  if (reader == "picture") {
    Seeds all;
    // Names are distinct within one format but repeat here: "rgb" comes from both PNG and BMP, so
    // a name alone does not identify a seed.
    for (Seeds part : {JpegSeeds(), PngSeeds(), BmpSeeds(), GifSeeds()}) all.insert(all.end(), part.begin(), part.end());
    return all;
  }
  return {};
}

}  // namespace quill::fuzz
