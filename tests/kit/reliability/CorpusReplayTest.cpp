// Replays a fuzz target's corpus and its kept crash inputs through the target's entry point, so
// that the ordinary sanitizer build runs every input the fuzzer found interesting. A crash, a
// sanitizer report or a broken invariant (the targets abort on those) fails the test; stderr
// names the input that was running.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputsIn(const fs::path& folder) {
  std::vector<fs::path> files;
  if (!fs::is_directory(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().filename().string().front() != '.') files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

size_t replay(const fs::path& folder) {
  const auto files = inputsIn(folder);
  for (const auto& file : files) {
    std::fprintf(stderr, "replaying %s\n", file.c_str());
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  return files.size();
}

TEST(CorpusReplay, EveryCorpusInputRuns) {
  EXPECT_GT(replay(KIV_CORPUS_DIR), 0u) << "no corpus in " << KIV_CORPUS_DIR;
}

TEST(CorpusReplay, EveryKeptCrashInputRuns) {
  if (inputsIn(KIV_REGRESSION_DIR).empty()) GTEST_SKIP() << "no crash inputs kept in " << KIV_REGRESSION_DIR;
  replay(KIV_REGRESSION_DIR);
}

}  // namespace
