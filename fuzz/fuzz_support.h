// Helpers shared by the fuzz targets: one scratch directory per fuzzing
// process, files written into it, and a check that stops the fuzzer with a
// message (libFuzzer saves the input that caused it).
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::fuzz {

// Prints the failed condition and aborts, so that libFuzzer records the
// input as a crash.
#define KORVEL_FUZZ_CHECK(condition, ...)                                                  \
  do {                                                                                     \
    if (!(condition)) {                                                                    \
      std::fprintf(stderr, "%s:%d: check failed: %s\n  ", __FILE__, __LINE__, #condition); \
      std::fprintf(stderr, __VA_ARGS__);                                                   \
      std::fprintf(stderr, "\n");                                                          \
      std::abort();                                                                        \
    }                                                                                      \
  } while (0)

// A directory made once per process and removed when the process exits;
// every run empties it first.  path() ends in "/".
class ScratchDir {
 public:
  static ScratchDir& instance() {
    static ScratchDir dir;
    return dir;
  }

  const std::string& path() const { return path_; }

  // Removes everything in the directory (the directory stays).
  void empty() const {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(path_, ec)) {
      std::filesystem::remove_all(e.path(), ec);
    }
  }

  void write(std::string_view name, std::string_view bytes) const {
    std::ofstream out(path_ + std::string(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // The bytes of a file, and whether it exists.
  bool read(std::string_view name, std::string& bytes) const {
    std::ifstream in(path_ + std::string(name), std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
  }

  // The names of the files in the directory.
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(path_, ec)) {
      result.push_back(e.path().filename().string());
    }
    return result;
  }

 private:
  ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "korvel-fuzz-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    path_ = tmpl + "/";
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }

  std::string path_;
};

}  // namespace korvel::fuzz
