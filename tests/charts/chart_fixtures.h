// Helpers shared by the chart tests: expected files, readable byte dumps,
// index files written entry by entry, and the data path of a Program set
// for running one chart on its own.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "run/program.h"
#include "support/harness.h"

namespace korvel::test {

// A hand-written expected file from tests/charts/expected/.
inline std::string expectedFile(std::string_view name) {
  const std::string here = __FILE__;
  return readFile(here.substr(0, here.rfind('/')) + "/expected/" + std::string(name));
}

// Bytes with line ends and control bytes made visible, one report line per
// row, for failure messages.
inline std::string visible(std::string_view bytes) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      out += "<CRLF>\n";
      ++i;
    } else if (b < 32 || b >= 127) {
      out += "<";
      out += kHex[b >> 4];
      out += kHex[b & 15];
      out += ">";
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

// The bytes of an index file: per entry a little-endian double and a
// little-endian single.
inline std::string indexFileBytes(const std::vector<std::pair<double, float>>& entries) {
  std::string bytes;
  for (auto [number, rin] : entries) {
    uint64_t n;
    std::memcpy(&n, &number, sizeof n);
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    uint32_t r;
    std::memcpy(&r, &rin, sizeof r);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((r >> (8 * i)) & 0xFF));
  }
  return bytes;
}

// Sets the data path and the file names as the start-up, the index step and
// the chart menu leave them, so that a chart can run on its own.
inline void useDataPath(Program& p, const TempDir& dir) {
  p.dataPath = dir.path();
  p.dataPathUtf8 = dir.path();
  p.individualsName = dir.path() + kIndividualsFileName;
  p.marriagesName = dir.path() + kMarriagesFileName;
  p.namesName = dir.path() + kNamesFileName;
  p.indexName = dir.path() + kIndexFileName;
}

}  // namespace korvel::test
