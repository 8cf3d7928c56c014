// The seed files of each reader's fuzz target, made by our own encoders and
// byte builders: small sound pictures in the layouts each reader knows, and
// the small files that lie about their size.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/picture_bytes.h"

namespace quill::fuzz {

// The readers with a fuzz target: "jpeg", "png", "bmp", "gif", "picture"
// (every format through the signature) and "jpeg_density".
const std::vector<std::string>& FuzzReaders();

// Named seeds of a reader; empty for an unknown one.
std::vector<std::pair<std::string, test::Bytes>> FuzzSeeds(const std::string& reader);

}  // namespace quill::fuzz
