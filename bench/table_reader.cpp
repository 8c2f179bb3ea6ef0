// The enciphered table reader on a generated 50 MB table, next to its floor: deciphering the same
// bytes in the reader's 4096-byte chunks without parsing them. The same bytes are also deciphered
// with OpenSSL's libcrypto (BF_ecb_encrypt, one call per block), to compare the cipher itself.
//
// Run: bench_table_reader --benchmark_min_time=2 (the figures to compare are the MB/s columns of
// ReadTable, DecipherChunks and DecipherLibcrypto, measured side by side in one run).

#define OPENSSL_SUPPRESS_DEPRECATED
#include <benchmark/benchmark.h>
#include <openssl/blowfish.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tables/Blowfish.h"
#include "tables/EncryptedTableReader.h"

namespace {

using marrowby::Blowfish;
using marrowby::EncryptedTableReader;

const std::string kKey = "K_7394lantmore";
constexpr std::size_t kTableBytes = 50u * 1024 * 1024;
constexpr std::size_t kChunk = EncryptedTableReader::kChunkSize;

const Blowfish& cipher() {
  static const Blowfish instance(reinterpret_cast<const unsigned char*>(kKey.data()), kKey.size());
  return instance;
}

// The enciphered table, in memory and in a temporary file removed at exit.
struct GeneratedTable {
  std::string path;
  std::vector<unsigned char> bytes;
  std::size_t rows = 0;

  GeneratedTable() {
    std::string text;
    text.reserve(kTableBytes + 64);
    // Rows shaped like the code lists, with a quoted field now and then.
    for (std::size_t i = 0; text.size() < kTableBytes; ++i, ++rows) {
      text += "List";
      text += std::to_string(i % 997);
      text += i % 16 == 0 ? ",\"C,Q" : ",C";
      text += std::to_string(i * 7919 % 1000003);
      if (i % 16 == 0) text += '"';
      text += ',';
      text += std::to_string(i % 50);
      text += '\n';
    }
    text.resize((text.size() + 7) / 8 * 8, '\0');
    bytes.assign(text.begin(), text.end());
    cipher().encipherBlocks(bytes.data(), bytes.size() / Blowfish::kBlockSize);

    std::string pattern = (std::filesystem::temp_directory_path() / "marrowby-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder = pattern;
    path = pattern + "/table.csv.enc";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
  }
  ~GeneratedTable() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

 private:
  std::string folder;
};

const GeneratedTable& table() {
  static const GeneratedTable instance;
  return instance;
}

// Open, then every record up to the end; the field texts are touched so nothing is optimised away.
void ReadTable(benchmark::State& state) {
  const GeneratedTable& t = table();
  for (auto _ : state) {
    EncryptedTableReader reader;
    if (!reader.open(t.path, kKey, marrowby::TableReaderOptions{}).ok()) {
      state.SkipWithError("cannot open the table");
      return;
    }
    std::size_t records = 0;
    std::size_t bytes = 0;
    while (std::size_t n = reader.readRecord()) {
      ++records;
      bytes += reader.field(n - 1).size();
    }
    benchmark::DoNotOptimize(bytes);
    if (records < t.rows) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.bytes.size()));
}

// The reader's floor: the same file read in 4096-byte chunks and deciphered in place.
void DecipherChunks(benchmark::State& state) {
  const GeneratedTable& t = table();
  unsigned char chunk[kChunk];
  for (auto _ : state) {
    std::FILE* file = std::fopen(t.path.c_str(), "rb");
    if (file == nullptr) {
      state.SkipWithError("cannot open the table");
      return;
    }
    std::size_t n;
    while ((n = std::fread(chunk, 1, kChunk, file)) > 0) {
      cipher().decipherBlocks(chunk, (n + 7) / 8);
      benchmark::DoNotOptimize(chunk[0]);
    }
    std::fclose(file);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.bytes.size()));
}

// The cipher alone, over the bytes in memory: ours, then libcrypto's.
void DecipherOurs(benchmark::State& state) {
  const GeneratedTable& t = table();
  unsigned char chunk[kChunk];
  for (auto _ : state) {
    for (std::size_t at = 0; at < t.bytes.size(); at += kChunk) {
      const std::size_t n = std::min(kChunk, t.bytes.size() - at);
      std::memcpy(chunk, t.bytes.data() + at, n);
      cipher().decipherBlocks(chunk, n / 8);
      benchmark::DoNotOptimize(chunk[0]);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.bytes.size()));
}

void DecipherLibcrypto(benchmark::State& state) {
  const GeneratedTable& t = table();
  BF_KEY key;
  BF_set_key(&key, static_cast<int>(kKey.size()), reinterpret_cast<const unsigned char*>(kKey.data()));
  unsigned char chunk[kChunk];
  for (auto _ : state) {
    for (std::size_t at = 0; at < t.bytes.size(); at += kChunk) {
      const std::size_t n = std::min(kChunk, t.bytes.size() - at);
      std::memcpy(chunk, t.bytes.data() + at, n);
      for (std::size_t b = 0; b < n; b += 8) BF_ecb_encrypt(chunk + b, chunk + b, &key, BF_DECRYPT);
      benchmark::DoNotOptimize(chunk[0]);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.bytes.size()));
}

BENCHMARK(ReadTable)->Unit(benchmark::kMillisecond);
BENCHMARK(DecipherChunks)->Unit(benchmark::kMillisecond);
BENCHMARK(DecipherOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(DecipherLibcrypto)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
