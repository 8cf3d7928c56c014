// A reader's fuzz target run as a test, without libFuzzer: over its seeds,
// every short prefix of them (a file that ends early), a fixed series of
// bytes changed in them, and any files or folders named after the reader
// (inputs the fuzzer found). A check that fails aborts, so the test fails.
// With --write DIR the seeds are written there as files, for libFuzzer.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "fuzz/seeds.h"

namespace {

using quill::test::Bytes;

constexpr int kChangesPerSeed = 300;
constexpr size_t kEveryPrefixUpTo = 64;
constexpr size_t kLongerPrefixes = 48;

void Run(const Bytes& b) { LLVMFuzzerTestOneInput(b.data(), b.size()); }

// The run-time generator's step: the same series on every run.
uint32_t Next(uint32_t& seed) {
  seed = seed * 134775813u + 1;
  return seed;
}

size_t RunSeed(const Bytes& seed, uint32_t& random) {
  size_t runs = 0;
  Run(seed), ++runs;
  for (size_t n = 0; n < seed.size() && n < kEveryPrefixUpTo; ++n) Run(Bytes(seed.begin(), seed.begin() + n)), ++runs;
  if (seed.size() > kEveryPrefixUpTo)
    for (size_t k = 1; k <= kLongerPrefixes; ++k) {
      const size_t n = kEveryPrefixUpTo + (seed.size() - kEveryPrefixUpTo) * k / (kLongerPrefixes + 1);
      Run(Bytes(seed.begin(), seed.begin() + static_cast<long>(n))), ++runs;
    }
  if (seed.empty()) return runs;
  for (int i = 0; i < kChangesPerSeed; ++i) {
    Bytes changed = seed;
    const int count = 1 + static_cast<int>(Next(random) % 4);
    for (int c = 0; c < count; ++c) {
      const size_t at = Next(random) % changed.size();
      const uint32_t how = Next(random);
      switch (how % 4) {
        case 0: changed[at] = static_cast<uint8_t>(how >> 24); break;          // any byte
        case 1: changed[at] ^= static_cast<uint8_t>(1u << ((how >> 8) % 8)); break;  // one bit
        case 2: changed[at] = (how >> 16) & 1 ? 0xFF : 0x00; break;            // an extreme
        default: changed[at] = static_cast<uint8_t>(changed[at] + 1); break;   // one more
      }
    }
    Run(changed), ++runs;
  }
  return runs;
}

bool ReadAll(const std::string& path, Bytes& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

size_t RunPath(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return 0;
  if (S_ISDIR(st.st_mode)) {
    size_t runs = 0;
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') runs += RunPath(path + "/" + e->d_name);
      closedir(d);
    }
    return runs;
  }
  Bytes b;
  if (!S_ISREG(st.st_mode) || !ReadAll(path, b)) return 0;
  Run(b);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s READER [--write DIR] [FILE_OR_FOLDER...]\n", argv[0]);
    return 2;
  }
  const std::string reader = argv[1];
  const auto seeds = quill::fuzz::FuzzSeeds(reader);
  if (seeds.empty()) {
    std::fprintf(stderr, "no seeds for the reader \"%s\"\n", reader.c_str());
    return 2;
  }
  if (argc == 4 && std::string(argv[2]) == "--write") {
    const std::string dir = argv[3];
    mkdir(dir.c_str(), 0755);
    int n = 0;
    for (const auto& [name, bytes] : seeds) {
      std::ofstream out(dir + "/seed" + std::to_string(n++), std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      if (!out) return 1;
    }
    return 0;
  }
  size_t runs = 0;
  uint32_t random = 1969;
  for (const auto& [name, bytes] : seeds) runs += RunSeed(bytes, random);
  for (int i = 2; i < argc; ++i) runs += RunPath(argv[i]);
  std::printf("%s: %zu inputs from %zu seeds, every check held\n", reader.c_str(), runs, seeds.size());
  return 0;
}
