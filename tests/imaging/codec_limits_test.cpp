// Files that lie, end early, are damaged or are not files at all: each is
// refused (or opened, for damage the decoder gets past) without tying up the
// memory its header claims, and the messages name the file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "imaging/codecs.h"
#include "support/picture_bytes.h"
#include "support/thread_counts.h"
#include "support/recording_host.h"

namespace quill {
namespace {

using namespace test;  // the picture byte builders

Bytes EncodedJpeg(const Bitmap& b) {
  Bytes v;
  EXPECT_TRUE(EncodeJpeg(b, 95, v, nullptr));
  return v;
}

// Where each scan's marker begins.
std::vector<size_t> ScanStarts(const Bytes& j) {
  std::vector<size_t> at;
  for (size_t i = 0; i + 1 < j.size(); ++i)
    if (j[i] == 0xFF && j[i + 1] == 0xDA) at.push_back(i);
  return at;
}

Bytes Cut(Bytes v, size_t keep) {
  v.resize(std::min(v.size(), keep));
  return v;
}

// A bitmap that must come out of every failed decode untouched.
Bitmap Sentinel() {
  Bitmap b(3, 2);
  b.Fill(RGB(1, 2, 3));
  return b;
}

// ---------------------------------------------------------------------------

TEST(PictureMemory, CountsWhatBitmapsHoldAndGiveBack) {
  const int64_t before = PictureMemoryInUse();
  {
    Bitmap a(100, 10);  // rows of 300 bytes
    EXPECT_EQ(PictureMemoryInUse() - before, 3000);
    Bitmap b = a;
    EXPECT_EQ(PictureMemoryInUse() - before, 6000);
    Bitmap c = std::move(b);
    EXPECT_EQ(PictureMemoryInUse() - before, 6000);
    // Rows set aside for a decoder count only as they are handed out.
    Bitmap d;
    d.BeginRows(1000, 1000, PixelFormat::pf24bit);
    EXPECT_EQ(PictureMemoryInUse() - before, 6000);
    uint8_t* first = d.AddRow();
    d.AddRow();
    EXPECT_EQ(d.Height(), 2);
    EXPECT_EQ(d.ScanLine(0), first);
    EXPECT_EQ(PictureMemoryInUse() - before, 12000);
    ResetPictureMemoryPeak();
    a.Clear();
    EXPECT_EQ(PictureMemoryInUse() - before, 9000);
    EXPECT_EQ(PictureMemoryPeak() - before, 12000);
  }
  EXPECT_EQ(PictureMemoryInUse(), before);
}

// Pixel bytes of small and large pictures (the large ones come from another
// allocation) keep what was written as they grow from one kind to the other,
// are copied and moved whole, zero-filled where new, and counted and given
// back alike; the sanitizer build sees any mismatch of allocation and free.
TEST(PictureMemory, SmallAndLargePicturesKeepTheirBytes) {
  const int64_t before = PictureMemoryInUse();
  {
    PixelMemory m;
    const size_t sizes[] = {1000, size_t{5} << 20, size_t{9} << 20, size_t{3} << 20};
    size_t written = 0;
    for (size_t n : sizes) {
      m.resize(n);
      ASSERT_EQ(m.size(), n);
      EXPECT_EQ(PictureMemoryInUse() - before, static_cast<int64_t>(n));
      for (size_t i = 0; i < std::min(written, n); ++i) ASSERT_EQ(m.data()[i], static_cast<uint8_t>(i * 7 + 1)) << n;
      for (size_t i = written; i < n; ++i) ASSERT_EQ(m.data()[i], 0) << n;
      for (size_t i = 0; i < n; ++i) m.data()[i] = static_cast<uint8_t>(i * 7 + 1);
      written = n;
      PixelMemory copy(m);
      EXPECT_EQ(std::memcmp(copy.data(), m.data(), n), 0);
      PixelMemory moved(std::move(copy));
      EXPECT_EQ(std::memcmp(moved.data(), m.data(), n), 0);
      EXPECT_EQ(PictureMemoryInUse() - before, static_cast<int64_t>(2 * n));
    }
    m.Release();
    EXPECT_EQ(PictureMemoryInUse(), before);
    Bitmap large(2000, 1000);
    Bitmap copy = large;
    copy.ScanLine(999)[5999] = 7;
    EXPECT_EQ(large.ScanLine(999)[5999], 255);
  }
  EXPECT_EQ(PictureMemoryInUse(), before);
}

// A new size fills every pixel with the brush colour and leaves the rows'
// padding zero (alpha 0 on 32 bits), whatever the memory held before and
// however many threads write a large picture's fresh bytes: odd widths of
// 24 and 32 bits, small and large, fresh memory and memory kept for the same
// number of bytes; a large picture's copy holds its bytes.
TEST(PictureMemory, NewSizesAreFilledWhole) {
  struct Case {
    int width, height;
    PixelFormat format;
  };
  const Case cases[] = {{301, 7, PixelFormat::pf24bit},
                        {2999, 1001, PixelFormat::pf24bit},
                        {1001, 2999, PixelFormat::pf24bit},
                        {1501, 1399, PixelFormat::pf32bit},
                        {3, 1000000, PixelFormat::pf24bit}};
  for (int threads : test::kThreadCounts) {
    test::ThreadCountGuard guard(threads);
    for (const Case& c : cases) {
      Bitmap b;
      b.SetPixelFormat(c.format);
      b.CanvasSettings().Brush.Color = RGB(10, 20, 30);
      // Memory of the same size written with other bytes first, then kept.
      b.SetSize(c.height, c.width);
      for (int y = 0; y < b.Height(); ++y) std::memset(b.ScanLine(y), 0xAB, b.Stride());
      for (bool kept : {false, true}) {
        if (kept) {
          b.SetSize(c.width, c.height);
          for (int y = 0; y < b.Height(); ++y) std::memset(b.ScanLine(y), 0xCD, b.Stride());
        }
        b.SetSize(c.width, c.height);
        const int bpp = b.BytesPerPixel();
        const size_t rowBytes = static_cast<size_t>(c.width) * bpp;
        std::vector<uint8_t> row(b.Stride(), 0);
        for (int x = 0; x < c.width; ++x) {
          row[static_cast<size_t>(x) * bpp] = 30;
          row[static_cast<size_t>(x) * bpp + 1] = 20;
          row[static_cast<size_t>(x) * bpp + 2] = 10;
        }
        // Kept memory repaints the pixels and leaves the padding as it was.
        const size_t compared = kept ? rowBytes : b.Stride();
        for (int y = 0; y < c.height; ++y)
          ASSERT_EQ(std::memcmp(b.ScanLine(y), row.data(), compared), 0)
              << threads << " threads, " << c.width << " x " << c.height << " row " << y << (kept ? " kept" : "");
      }
      const Bitmap copy = b;
      ASSERT_EQ(std::memcmp(copy.Bits(), b.Bits(), b.Stride() * static_cast<size_t>(b.Height())), 0);
    }
  }
}

// Small files whose headers claim pictures of hundreds of megabytes, and
// larger ones whose data ends long before the rows they claim. Each is
// refused, and the most picture memory it tied up at any moment (bitmap
// rows and the libraries' buffers, as the picture memory counts them) stays
// far below what its header asks for.
TEST(CodecLyingFiles, RefusedHoldingOnlyWhatTheirDataCarries) {
  struct Case {
    const char* why;
    Bytes data;
    int64_t claimed;  // the bytes of the picture the header claims
    int64_t bound;    // the most it may tie up
  };
  std::vector<Case> cases;
  const int64_t kSmall = 1 << 20;

  Bytes textBomb = PngHeader(1, 1);
  AppendChunk(textBomb, "tEXt", {'a', 'b', 'c'}, 2000000000u);  // claims 2 GB, holds 3 bytes
  textBomb.resize(textBomb.size() - 4);                           // and no CRC
  cases.push_back({"PNG whose text chunk claims 2 GB", textBomb, 2000000000, kSmall});

  Bytes hugePng = PngHeader(20000, 20000);
  AppendChunk(hugePng, "IDAT", Deflated(Bytes(64, 0)));
  AppendChunk(hugePng, "IEND", {});
  cases.push_back({"PNG claiming 20000 x 20000", hugePng, 20000LL * 20000 * 3, kSmall});

  const Bytes hugeJpeg = WithJpegSize(EncodedJpeg(test::MakeTestPicture(16, 16)), 20000, 20000);
  cases.push_back({"JPEG claiming 20000 x 20000", hugeJpeg, 20000LL * 20000 * 3, kSmall});

  // Start of image, a frame of 8210 x 32257 with one component, a scan
  // header and a few bytes: no tables, hardly any data.
  const Bytes tinyJpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0x7E, 0x01, 0x20, 0x12, 1, 1, 0x11, 0, 0xFF, 0xDA,
                          0,    8,    1,    1,    0, 0,  63, 0,    0x12, 0x34, 0x56, 0x78, 0x9A, 0, 0, 0xFF, 0xD9};
  cases.push_back({"34-byte JPEG claiming 8210 x 32257", tinyJpeg, 8210LL * 32257 * 3, kSmall});

  const Bytes hugeGif = LyingGif(20000, 20000);
  cases.push_back({"GIF claiming 20000 x 20000", hugeGif, 20000LL * 20000 * 3, kSmall});
  const Bytes hugeScreen = LyingScreenGif(20000, 20000);
  cases.push_back({"35-byte GIF whose screen claims 20000 x 20000", hugeScreen, 20000LL * 20000 * 3, kSmall});

  const Bytes hugeRle = PaletteBmp(20000, 20000, 8, 1, {200, 1, 0, 0, 50, 0});  // runs, then nothing
  cases.push_back({"run-length BMP claiming 20000 x 20000", hugeRle, 20000LL * 20000 * 3, kSmall});

  // 100 rows of data under headers claiming 8000: enough data to pass the
  // checks made from the header, so the rows are decoded until it ends.
  const Bitmap strip = Noise(8000, 100, 7);
  const int64_t claimed = 8000LL * 8000 * 3, stripBytes = 8000LL * 100 * 3;
  cases.push_back({"baseline JPEG whose data ends at row 100 of 8000", WithJpegSize(EncodedJpeg(strip), 8000, 8000),
                   claimed, 3 * stripBytes});
  cases.push_back({"progressive JPEG whose data ends at row 100 of 8000",
                   WithJpegSize(ProgressiveJpeg(strip), 8000, 8000), claimed, 3 * stripBytes});
  Bytes tallPng;
  ASSERT_TRUE(EncodePng(strip, tallPng, nullptr));
  const size_t ihdr = FindChunk(tallPng, "IHDR");
  PutBE32(tallPng, ihdr + 12, 8000);
  FixCrc(tallPng, ihdr);
  cases.push_back({"PNG whose data ends at row 100 of 8000", tallPng, claimed, 3 * stripBytes});

  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    ASSERT_GT(k.claimed, 10 * k.bound);
    Bitmap out = Sentinel();
    std::string err;
    const int64_t before = PictureMemoryInUse();
    ResetPictureMemoryPeak();
    EXPECT_FALSE(DecodePicture(k.data.data(), k.data.size(), out, &err));
    EXPECT_LT(PictureMemoryPeak() - before, k.bound) << err;
    EXPECT_EQ(PictureMemoryInUse(), before) << "memory given back";
    EXPECT_EQ(err.rfind("cannot read picture: ", 0), 0u) << err;
    EXPECT_TRUE(test::SamePixels(out, Sentinel()));
  }

  // The meter sees a whole picture: the strip itself, read in full.
  const Bytes whole = EncodedJpeg(strip);
  Bitmap back;
  ResetPictureMemoryPeak();
  const int64_t before = PictureMemoryInUse();
  ASSERT_TRUE(DecodePicture(whole.data(), whole.size(), back, nullptr));
  EXPECT_GE(PictureMemoryPeak() - before, stripBytes);
}

// Text chunks are skipped, not read into memory: a PNG with large ones
// opens, whatever the limit on the chunks libpng holds.
TEST(CodecLyingFiles, LargeTextChunksOfARealPngAreSkipped) {
  Bitmap src = test::MakeTestPicture(20, 10);
  Bytes png;
  ASSERT_TRUE(EncodePng(src, png, nullptr));
  const size_t idat = FindChunk(png, "IDAT");
  Bytes withText(png.begin(), png.begin() + static_cast<long>(idat));
  Bytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
  text.resize(3 << 20, 'x');
  AppendChunk(withText, "tEXt", text);
  AppendChunk(withText, "zTXt", Bytes{'k', 0, 0});  // broken compressed text: never looked at
  withText.insert(withText.end(), png.begin() + static_cast<long>(idat), png.end());
  Bitmap out;
  std::string err;
  const int64_t before = PictureMemoryInUse();
  ResetPictureMemoryPeak();
  ASSERT_TRUE(DecodePicture(withText.data(), withText.size(), out, &err)) << err;
  EXPECT_LT(PictureMemoryPeak() - before, 1 << 20);
  EXPECT_TRUE(test::SamePixels(out, src));
}

// The end of a JPEG's data: a missing end marker alone is harmless; data
// that runs out before the last row is a truncated file, end marker or not;
// corrupt data the decoder gets past opens, marked damaged.
TEST(CodecJpegEnd, MissingEndMarkerOpensTruncatedDataRefusedDamageNoted) {
  const Bitmap src = test::MakeTestPicture(120, 90);
  const Bytes baseline = EncodedJpeg(src), progressive = ProgressiveJpeg(src);
  Bitmap full, fullProgressive;
  ASSERT_TRUE(DecodePicture(baseline.data(), baseline.size(), full, nullptr));
  ASSERT_TRUE(DecodePicture(progressive.data(), progressive.size(), fullProgressive, nullptr));

  // Entropy data mangled in the middle, the file's length and end kept.
  Bytes mangled = baseline;
  for (size_t i = mangled.size() / 2; i < mangled.size() / 2 + 40; ++i) mangled[i] = static_cast<uint8_t>(i * 7 + 13);
  // A restart marker where none belongs: the decoder resyncs at the next.
  Bytes strayMarker = baseline;
  strayMarker[strayMarker.size() / 2] = 0xFF;
  strayMarker[strayMarker.size() / 2 + 1] = 0xD0;
  // The data cut short and the end marker put back after it.
  Bytes cutWithEnd = Cut(baseline, baseline.size() * 3 / 4);
  cutWithEnd.push_back(0xFF);
  cutWithEnd.push_back(0xD9);
  const std::vector<size_t> scans = ScanStarts(progressive);
  ASSERT_GE(scans.size(), 5u);

  struct Case {
    const char* why;
    Bytes data;
    const Bitmap* same;  // the picture it must give, or nullptr when refused
    bool damaged;
  };
  const Case cases[] = {
      {"whole baseline", baseline, &full, false},
      {"baseline without its end marker", Cut(baseline, baseline.size() - 2), &full, false},
      {"progressive without its end marker", Cut(progressive, progressive.size() - 2), &fullProgressive, false},
      {"baseline missing one data byte too", Cut(baseline, baseline.size() - 3), nullptr, false},
      {"baseline missing its last 40 bytes", Cut(baseline, baseline.size() - 40), nullptr, false},
      {"progressive missing one data byte too", Cut(progressive, progressive.size() - 3), nullptr, false},
      {"progressive cut at the start of a scan", Cut(progressive, scans[4]), nullptr, false},
      {"baseline cut with its end marker put back", cutWithEnd, nullptr, false},
      {"mangled entropy data", mangled, nullptr, true},
      {"a stray restart marker", strayMarker, nullptr, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    const bool opens = k.same || k.damaged;
    Bitmap out = Sentinel();
    std::string err;
    PictureNotes notes;
    notes.damaged = !k.damaged;
    EXPECT_EQ(DecodePicture(k.data.data(), k.data.size(), out, &err, false, &notes), opens) << err;
    if (!opens) {
      EXPECT_EQ(err, "cannot read picture: the file is truncated");
      EXPECT_TRUE(test::SamePixels(out, Sentinel()));
      continue;
    }
    EXPECT_EQ(notes.damaged, k.damaged);
    EXPECT_EQ(out.Width(), 120);
    EXPECT_EQ(out.Height(), 90);
    if (k.same) {
      EXPECT_TRUE(test::SamePixels(out, *k.same));
    }
  }
}

// ---------------------------------------------------------------------------
// Files that are not regular files are refused without being read.

class CodecSpecialFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char t[] = "/tmp/quill-special-XXXXXX";
    ASSERT_NE(mkdtemp(t), nullptr);
    dir = t;
  }
  void TearDown() override { (void)std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string dir;
};

TEST_F(CodecSpecialFiles, FifoFolderAndDeviceRefusedWithoutWaiting) {
  const std::string fifo = dir + "/x.jpg";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = dir + "/folder.png";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  // Should the reader ever block on the FIFO, a writer comes by later and
  // lets it go, so that the test fails instead of hanging.
  std::atomic<bool> done{false};
  std::thread rescue([&] {
    for (int i = 0; i < 100 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!done) {
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
  });
  struct Case {
    std::string path;
    std::string why;
  };
  const Case cases[] = {
      {fifo, "it is not a regular file"},
      {folder, "it is a folder, not a file"},
      {"/dev/zero", "it is not a regular file"},
      {dir + "/missing.bmp", "the file does not exist"},
  };
  for (const Case& k : cases) {
    Bitmap out = Sentinel();
    std::string err;
    EXPECT_FALSE(ReadPictureFile(k.path, out, &err));
    EXPECT_EQ(err, "The picture \"" + k.path + "\" cannot be opened: " + k.why + ".");
    EXPECT_TRUE(test::SamePixels(out, Sentinel()));
    Bytes bytes = {1};
    EXPECT_FALSE(ReadWholeFile(k.path, bytes, &err));
    EXPECT_EQ(err, "cannot read " + k.path + ": " + k.why);
    EXPECT_EQ(bytes, Bytes{1});
  }
  done = true;
  rescue.join();
}

// The messages of a file that cannot be read: one sentence naming it, the
// reason after a colon, or as a sentence of its own when it is one.
TEST_F(CodecSpecialFiles, MessagesNameTheFile) {
  const std::string text = dir + "/notes.jpg";
  FILE* f = std::fopen(text.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("<html>not a picture</html>", f);
  std::fclose(f);
  std::string err;
  Bitmap out;
  EXPECT_FALSE(ReadPictureFile(text, out, &err));
  EXPECT_EQ(err, "The picture \"" + text + "\" cannot be opened: the file is not a JPEG, PNG, BMP or GIF picture.");
  EXPECT_EQ(PictureReadMessage("a.png", std::string("cannot read picture: ") + kNotEnoughMemoryMsg),
            std::string("The picture \"a.png\" cannot be opened. ") + kNotEnoughMemoryMsg);
  EXPECT_EQ(PictureReadMessage("b.bmp", "cannot read picture: the BMP palette is truncated"),
            "The picture \"b.bmp\" cannot be opened: the BMP palette is truncated.");
  // A library's own words are kept, inside a sentence of ours.
  Bytes lossless = EncodedJpeg(test::MakeTestPicture(8, 8));
  for (size_t i = 2; i + 1 < lossless.size(); ++i)
    if (lossless[i] == 0xFF && lossless[i + 1] == 0xC0) lossless[i + 1] = 0xC3;  // a kind of JPEG not read
  EXPECT_FALSE(DecodePicture(lossless.data(), lossless.size(), out, &err));
  EXPECT_EQ(err.rfind("cannot read picture: the JPEG data cannot be decoded (", 0), 0u) << err;
  // The name's bytes are the system's, valid UTF-8 or not.
  const std::string latin1 = dir + "/caf\xe9.bmp";
  ASSERT_TRUE(WritePictureFile(latin1, test::MakeTestPicture(5, 4), &err)) << err;
  EXPECT_TRUE(ReadPictureFile(latin1, out, &err)) << err;
  EXPECT_EQ(out.Width(), 5);
}

}  // namespace
}  // namespace quill
