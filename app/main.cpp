#include <malloc.h>

#include "app/program_main.h"

namespace {
// Work bitmaps of a large picture are tens of megabytes each; served from
// fresh mappings they pay page faults on every run. Kept in the heap and not
// trimmed back, the memory of one run serves the next.
constexpr int kLargeBlockBytes = 1 << 30;
}  // namespace

int main(int argc, char** argv) {
  mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
  mallopt(M_TRIM_THRESHOLD, kLargeBlockBytes);
  return quill::app::ProgramMain(argc, argv);
}
