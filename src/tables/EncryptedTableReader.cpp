#include "tables/EncryptedTableReader.h"

#include <cstring>

namespace marrowby {

EncryptedTableReader::EncryptedTableReader() {
  // Zeroed once: a trailing partial block then deciphers together with known bytes (zeros, or what
  // the previous chunk left behind it), never with uninitialised memory.
  std::memset(chunk_, 0, sizeof chunk_);
}

EncryptedTableReader::~EncryptedTableReader() {
  if (file_ != nullptr) std::fclose(file_);
}

bool EncryptedTableReader::open(const std::string& path, const std::string& key,
                                TableReaderOptions options) {
  cipher_ = std::make_unique<Blowfish>(reinterpret_cast<const unsigned char*>(key.data()), key.size());
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr || std::ferror(file_)) return false;
  failed_ = false;
  options_ = options;
  position_ = 0;
  chunkCount_ = 0;
  count_ = 0;
  if (options_.skipHeaderLine) {
    readChunk();
    const void* lineFeed = std::memchr(chunk_, '\n', chunkCount_);
    // Without a line feed in the first chunk, the whole chunk is the header.
    position_ = lineFeed == nullptr
                    ? chunkCount_
                    : static_cast<std::size_t>(static_cast<const unsigned char*>(lineFeed) - chunk_) + 1;
  }
  return true;
}

void EncryptedTableReader::readChunk() {
  position_ = 0;
  chunkCount_ = 0;
  if (file_ == nullptr || failed_) return;
  std::size_t n = std::fread(chunk_, 1, kChunkSize, file_);
  if (n < kChunkSize && std::ferror(file_)) failed_ = true;
  if (n == 0) return;
  cipher_->decipherBlocks(chunk_, (n + Blowfish::kBlockSize - 1) / Blowfish::kBlockSize);
  chunkCount_ = n;
}

void EncryptedTableReader::appendField() {
  if (count_ == fields_.size()) fields_.emplace_back();
  fields_[count_].clear();
  ++count_;
}

std::size_t EncryptedTableReader::readRecord() {
  count_ = 0;
  appendField();
  if (file_ == nullptr) {
    count_ = 0;
    return 0;
  }
  const unsigned char quote = static_cast<unsigned char>(options_.quote);
  const unsigned char delimiter = static_cast<unsigned char>(options_.delimiter);
  bool inQuotes = false;
  for (;;) {
    if (position_ >= chunkCount_) readChunk();
    // Copy runs of ordinary bytes at once; stop at the bytes that change the state.
    while (position_ < chunkCount_) {
      std::size_t run = position_;
      if (inQuotes) {
        while (run < chunkCount_ && chunk_[run] != quote) ++run;
      } else {
        while (run < chunkCount_) {
          unsigned char c = chunk_[run];
          if (c == quote || c == delimiter || c == '\n') break;
          ++run;
        }
      }
      if (run > position_) {
        fields_[count_ - 1].append(reinterpret_cast<const char*>(chunk_ + position_), run - position_);
        position_ = run;
      }
      if (position_ == chunkCount_) break;
      unsigned char c = chunk_[position_++];
      if (c == quote) {
        inQuotes = !inQuotes;
      } else if (c == delimiter) {
        appendField();
      } else {
        return count_;  // the line feed, outside quotes
      }
    }
    // A full chunk may be followed by more text; a shorter one was the last.
    if (chunkCount_ != kChunkSize) break;
  }
  if (fields_[count_ - 1].empty()) count_ = 0;
  return count_;
}

}  // namespace marrowby
