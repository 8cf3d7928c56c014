/*
 * Checks reading and patching the resolution in a JPEG's JFIF header, first on byte vectors and
 * then on files. The reader is lenient: it looks for the identifier near the start and falls back
 * to 300 when it finds no usable density. The writer is strict and leaves the bytes alone unless a
 * complete APP0 header follows a proper start. The file versions wrap this with error reporting,
 * and ReadJpegDensity delivers its result through the global Form1.ImageDPI. The last test runs
 * the whole path on a JPEG made by the program's own encoder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/codecs.h"
#include "imaging/jpeg_density.h"
#include "imaging/runtime.h"
#include "support/recording_host.h"

namespace quill {
namespace {

using Bytes = std::vector<uint8_t>;

// A JPEG start: start-of-image, an APP0 JFIF segment of the given length
// with units and densities, then a quantisation-table marker and an end.
Bytes Jfif(uint8_t units, uint8_t xHi, uint8_t xLo, uint8_t yHi = 0x00, uint8_t yLo = 0x48,
           uint8_t segmentLength = 16) {
  // Densities are stored high byte first: 0x01, 0x2C is 256 + 44 = 300. A full segment has length
  // 16, counted from its own two length bytes. Passing another segmentLength changes only the
  // declared length; the bytes that follow stay the same.
  Bytes b = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, segmentLength, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01,
             units, xHi, xLo, yHi, yLo, 0x00, 0x00};
  const Bytes rest = {0xFF, 0xDB, 0x00, 0x04, 0x00, 0x01, 0xFF, 0xD9};
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}

// The same header behind an APP1 segment of `pad` bytes of payload.
Bytes JfifAfterApp1(size_t pad) {
  // A segment length includes its own two bytes, hence pad + 2. It is written into a single byte
  // here, so pad must not exceed 253.
  Bytes b = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, static_cast<uint8_t>(pad + 2)};
  b.insert(b.end(), pad, 0x20);
  const Bytes jfif = Jfif(1, 0x00, 0x96);
  // Skips the two bytes of the second start-of-image marker, as a file has just one. With pad 10
  // the identifier then starts at byte 20.
  b.insert(b.end(), jfif.begin() + 2, jfif.end());
  return b;
}

// The PNG signature and the start of its first chunk, enough to stand for a file with no JFIF
// text.
const Bytes kPng = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D,
                    'I', 'H', 'D', 'R', 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01};

// A JPEG that begins with an EXIF segment: its JFIF text, if any, lies far
// beyond the first 50 bytes.
Bytes ExifFirst() {
  Bytes b = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x50, 'E', 'x', 'i', 'f', 0x00, 0x00};
  // With this padding the identifier starts at byte 92.
  b.insert(b.end(), 76, 0x00);
  const Bytes jfif = Jfif(1, 0x01, 0x2C);
  b.insert(b.end(), jfif.begin() + 2, jfif.end());
  return b;
}

TEST(JpegDensityTest, ReadFixtures) {
  // The identifier fills bytes 45 to 49, the last place where it is still found; one byte further
  // on it is missed. The density is 301 so that a hit differs from the fallback of 300. There are
  // no JPEG markers here, and the reader does not need them.
  Bytes atByte45(45, 0x00);
  for (uint8_t c : std::initializer_list<uint8_t>{'J', 'F', 'I', 'F', '\0', 1, 1, 1, 0x01, 0x2D, 0x01, 0x2D}) atByte45.push_back(c);
  Bytes atByte46(46, 0x00);
  for (uint8_t c : std::initializer_list<uint8_t>{'J', 'F', 'I', 'F', '\0', 1, 1, 1, 0x01, 0x2D, 0x01, 0x2D}) atByte46.push_back(c);
  Bytes truncated = Jfif(1, 0x00, 0x96);
  truncated.resize(15);  // ends inside the X density
  Bytes truncatedY = Jfif(1, 0x00, 0x96);
  truncatedY.resize(17);  // ends inside the Y density
  struct Case {
    const char* why;
    Bytes bytes;
    int dpi;
  };
  // The two ends of the range differ: a value under 72 is replaced by 300, while one over 2400 is
  // cut to 2400. A header too short for both densities also gives 300, even when the X density
  // itself is complete.
  const Case cases[] = {
      {"300 dpi", Jfif(1, 0x01, 0x2C), 300},
      {"72 dpi", Jfif(1, 0x00, 0x48), 72},
      {"71 is below the range", Jfif(1, 0x00, 0x47), 300},
      {"3000 is capped", Jfif(1, 0x0B, 0xB8), 2400},
      {"2400 is kept", Jfif(1, 0x09, 0x60), 2400},
      {"0 means none", Jfif(1, 0x00, 0x00), 300},
      {"the X density counts, not Y", Jfif(1, 0x00, 0x96, 0x02, 0x58), 150},
      {"dots per centimetre pass as they are", Jfif(2, 0x00, 0x76), 118},
      {"no unit, aspect ratio only", Jfif(0, 0x00, 0x01), 300},
      {"header behind another segment", JfifAfterApp1(10), 150},
      {"identifier ending at byte 50", atByte45, 301},
      {"identifier beyond the first 50 bytes", atByte46, 300},
      {"no JFIF header: PNG", kPng, 300},
      {"no JFIF header: EXIF first", ExifFirst(), 300},
      {"file ends inside the X density", truncated, 300},
      {"file ends inside the Y density", truncatedY, 300},
      {"APP0 segment too short for the densities", Jfif(1, 0x00, 0x96, 0x00, 0x96, 9), 300},
      {"empty file", Bytes{}, 300},
  };
  // For the empty vector data() may be null, so the size has to be checked before any byte is
  // read.
  for (const Case& c : cases) EXPECT_EQ(ReadJpegDensityBytes(c.bytes.data(), c.bytes.size()), c.dpi) << c.why;
  // The units byte sits at 13 and the X density at 14 and 15 when the header
  // follows the start-of-image marker.
  const Bytes std = Jfif(1, 0x01, 0x2C);
  EXPECT_EQ(std[6], 'J');
  EXPECT_EQ(std[13], 1);
  EXPECT_EQ(std[14], 0x01);
}

TEST(JpegDensityTest, WritePatchesOnlyARealHeader) {
  // Starts with units 2 and densities of 16, so all three fields have to be rewritten.
  Bytes b = Jfif(2, 0x00, 0x10, 0x00, 0x10);
  Bytes expect = b;
  expect[13] = 1;
  expect[14] = 0x01;
  expect[15] = 0x2C;
  expect[16] = 0x01;
  expect[17] = 0x2C;
  EXPECT_TRUE(WriteJpegDensityBytes(b, 300));
  EXPECT_EQ(b, expect) << "units 1 and 300 twice, nothing else";
  EXPECT_EQ(ReadJpegDensityBytes(b.data(), b.size()), 300);

  // Only the low 16 bits are stored.
  EXPECT_TRUE(WriteJpegDensityBytes(b, 65536 + 150));
  EXPECT_EQ(ReadJpegDensityBytes(b.data(), b.size()), 150);

  // The patch must follow the header to its shifted position instead of using fixed offsets.
  Bytes behind = JfifAfterApp1(20);
  EXPECT_TRUE(WriteJpegDensityBytes(behind, 96));
  EXPECT_EQ(ReadJpegDensityBytes(behind.data(), behind.size()), 96);

  Bytes truncated = Jfif(1, 0x00, 0x96);
  truncated.resize(17);
  Bytes cutSegment = Jfif(1, 0x00, 0x96);
  cutSegment.resize(19);  // the fields are there, the segment's end is not
  // The reader accepts an identifier without markers around it, but the writer must refuse it, or
  // it could overwrite unrelated data.
  Bytes notAtApp0(20, 0x00);
  for (uint8_t c : std::initializer_list<uint8_t>{'J', 'F', 'I', 'F', '\0', 1, 1, 1, 0x01, 0x2D, 0x01, 0x2D, 0, 0}) notAtApp0.push_back(c);
  Bytes noSoi = Jfif(1, 0x00, 0x96);
  noSoi[1] = 0xD9;
  // The first "JFIF\0" stands inside a comment segment, the real header after it.
  Bytes textFirst = {0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x07, 'J', 'F', 'I', 'F', 0x00};
  {
    const Bytes jfif = Jfif(1, 0x00, 0x96);
    // The writer judges by the first identifier alone. As that one lies in a comment, the valid
    // header behind it stays unpatched too.
    textFirst.insert(textFirst.end(), jfif.begin() + 2, jfif.end());
  }
  struct Case {
    const char* why;
    Bytes bytes;
  };
  const Case untouched[] = {
      {"PNG", kPng},
      {"EXIF first", ExifFirst()},
      {"ends inside the densities", truncated},
      {"segment cut short by the end of the file", cutSegment},
      {"APP0 length under 16", Jfif(1, 0x00, 0x96, 0x00, 0x96, 9)},
      {"identifier not in an APP0 segment", notAtApp0},
      {"no start-of-image marker", noSoi},
      {"first identifier in a comment", textFirst},
      {"empty", Bytes{}},
  };
  for (const Case& c : untouched) {
    // Works on a copy because the function patches in place; the original then proves that a
    // refusal changed nothing.
    Bytes b2 = c.bytes;
    EXPECT_FALSE(WriteJpegDensityBytes(b2, 300)) << c.why;
    EXPECT_EQ(b2, c.bytes) << c.why;
  }
}

// Gives each test a temporary directory of its own, with helpers to write and read back whole
// files.
class JpegDensityFileTest : public ::testing::Test {
 protected:
  test::RuntimeFixtureGuard guard;
  std::string dir;
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array.
    char tmpl[] = "/tmp/quill_density_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    // Every file name used by the tests must be listed here, because rmdir removes only an empty
    // directory. Names a test did not create just fail, and those results are ignored.
    for (const char* name : {"a.jpg", "b.png", "ro.png", "ro.jpg", "c.jpg"}) {
      const std::string p = dir + "/" + name;
      chmod(p.c_str(), 0600);
      std::remove(p.c_str());
    }
    rmdir(dir.c_str());
  }
  std::string Put(const char* name, const Bytes& b) {
    const std::string p = dir + "/" + name;
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // the path is returned.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return p;
  }
  static Bytes Get(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
};

TEST_F(JpegDensityFileTest, ReadSetsImageDpi) {
  const std::string jpg = Put("a.jpg", Jfif(1, 0x00, 0x48));
  // An unlikely value, so that the 72 below can only come from the call.
  rt::Form1.ImageDPI = 1234;
  EXPECT_TRUE(ReadJpegDensity(jpg));
  EXPECT_EQ(rt::Form1.ImageDPI, 72);
  const std::string png = Put("b.png", kPng);
  // A file without a JFIF header still counts as a successful read and resets the resolution to
  // 300; false is kept for files that cannot be opened.
  EXPECT_TRUE(ReadJpegDensity(png));
  EXPECT_EQ(rt::Form1.ImageDPI, 300);

  // A file that cannot be opened is reported; the resolution is 300.
  rt::Form1.ImageDPI = 1234;
  std::string error;
  EXPECT_FALSE(ReadJpegDensity(dir + "/missing.jpg", &error));
  EXPECT_EQ(rt::Form1.ImageDPI, 300);
  EXPECT_NE(error.find("missing.jpg"), std::string::npos);
}

TEST_F(JpegDensityFileTest, WriteInPlace) {
  const std::string jpg = Put("a.jpg", Jfif(1, 0x00, 0x48));
  EXPECT_TRUE(WriteJpegDensity(jpg, 600));
  // 600 is 0x0258, written to both densities although Y was 72 before.
  Bytes expect = Jfif(1, 0x02, 0x58, 0x02, 0x58);
  EXPECT_EQ(Get(jpg), expect) << "five bytes patched, length kept";

  const std::string png = Put("b.png", kPng);
  // Unlike WriteJpegDensityBytes, which returns false when there is no header, the file version
  // reports success here.
  EXPECT_TRUE(WriteJpegDensity(png, 600)) << "nothing to patch is no failure";
  EXPECT_EQ(Get(png), kPng);

  // A read-only file without a header is not even opened for writing.
  const std::string roPng = Put("ro.png", kPng);
  chmod(roPng.c_str(), 0400);
  // Permission bits do not stop root, so the read-only checks run only where write access is
  // really denied.
  if (access(roPng.c_str(), W_OK) != 0) {  // (root can write anyway)
    EXPECT_TRUE(WriteJpegDensity(roPng, 600));
    const std::string roJpg = Put("ro.jpg", Jfif(1, 0x00, 0x48));
    chmod(roJpg.c_str(), 0400);
    std::string error;
    EXPECT_FALSE(WriteJpegDensity(roJpg, 600, &error)) << "a header that cannot be written is reported";
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Get(roJpg), Jfif(1, 0x00, 0x48));
  }

  std::string error;
  EXPECT_FALSE(WriteJpegDensity(dir + "/missing.jpg", 300, &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(JpegDensityFileTest, OurJpegPatchedTo150) {
  const Bitmap pic = test::MakeTestPicture(64, 48);
  const std::string path = dir + "/c.jpg";
  std::string error;
  ASSERT_TRUE(WritePictureFile(path, pic, &error)) << error;
  const Bytes written = Get(path);
  Bitmap before;
  ASSERT_TRUE(DecodeJpeg(written.data(), written.size(), before, &error)) << error;

  ASSERT_TRUE(WriteJpegDensity(path, 150, &error)) << error;
  const Bytes patched = Get(path);
  // Has to be an ASSERT: the loop below indexes both vectors by the length of the first.
  ASSERT_EQ(patched.size(), written.size());
  size_t changed = 0;
  // The comparison adds 0 or 1. The limit is five, not exactly five, since a byte may already hold
  // its new value.
  for (size_t i = 0; i < written.size(); ++i) changed += written[i] != patched[i];
  EXPECT_LE(changed, 5u) << "only units and densities change";

  rt::Form1.ImageDPI = 0;
  ASSERT_TRUE(ReadJpegDensity(path, &error)) << error;
  EXPECT_EQ(rt::Form1.ImageDPI, 150);
  Bitmap after;
  ASSERT_TRUE(ReadPictureFile(path, after, &error)) << error;
  // Compares two decoded pictures, not the decoded one with pic, because JPEG compression is
  // lossy.
  EXPECT_TRUE(test::SamePixels(before, after)) << "the picture decodes as before";

  // The same on the bytes, without a file.
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(EncodeJpeg(pic, 95, bytes, &error)) << error;
  // Succeeds only if the encoder's output begins with a JFIF header that meets the writer's strict
  // conditions.
  ASSERT_TRUE(WriteJpegDensityBytes(bytes, 150));
  EXPECT_EQ(ReadJpegDensityBytes(bytes.data(), bytes.size()), 150);
}

}  // namespace
}  // namespace quill
