#include "tables/EncryptedTableReader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace marrowby {

EncryptedTableReader::EncryptedTableReader() = default;

EncryptedTableReader::~EncryptedTableReader() {
  if (file_ != nullptr) std::fclose(file_);
}

namespace {

Status cannotRead(const std::string& path, int error) {
  return Status::Error("cannot read \"" + path + "\": " + std::strerror(error));
}

}  // namespace

Status EncryptedTableReader::open(const std::string& path, const std::string& key,
                                  TableReaderOptions options) {
  cipher_ = std::make_unique<Blowfish>(reinterpret_cast<const unsigned char*>(key.data()), key.size());
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  path_ = path;
  errno = 0;
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) return cannotRead(path, errno != 0 ? errno : EIO);
  // A folder opens like a file but cannot be read: it is no table.
  struct stat status;
  if (fstat(fileno(file_), &status) != 0 || S_ISDIR(status.st_mode)) {
    const int error = S_ISDIR(status.st_mode) ? EISDIR : errno;
    std::fclose(file_);
    file_ = nullptr;
    return cannotRead(path, error);
  }
  fileBytes_ = S_ISREG(status.st_mode) && status.st_size > 0 ? static_cast<std::size_t>(status.st_size) : 0;
  // Zeroed on opening: a trailing partial block then deciphers together with known bytes (zeros,
  // or what the previous chunk left behind it), never with uninitialised memory.
  std::memset(chunk_, 0, sizeof chunk_);
  failed_ = false;
  readErrno_ = 0;
  atEnd_ = false;
  stopped_ = false;
  damaged_ = false;
  damagedRow_ = 0;
  damagedFromStart_ = false;
  bytesRead_ = 0;
  text_ = TableTextCheck();
  options_ = options;
  // The quote is tested first, so it wins should it equal the delimiter or the line feed.
  std::memset(special_, 0, sizeof special_);
  special_[static_cast<unsigned char>(options.delimiter)] = true;
  special_[static_cast<unsigned char>('\n')] = true;
  special_[static_cast<unsigned char>(options.quote)] = true;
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
  if (failed_) return cannotRead(path, readErrno_);
  return Status();
}

void EncryptedTableReader::readChunk() {
  position_ = 0;
  chunkCount_ = 0;
  if (file_ == nullptr || failed_ || stopped_ || atEnd_) return;
  errno = 0;
  std::size_t n = std::fread(chunk_, 1, kChunkSize, file_);
  if (n < kChunkSize) {
    atEnd_ = true;
    if (std::ferror(file_)) {
      failed_ = true;
      readErrno_ = errno != 0 ? errno : EIO;
    }
  }
  if (n == 0) return;
  bytesRead_ += n;
  cipher_->decipherBlocks(chunk_, (n + Blowfish::kBlockSize - 1) / Blowfish::kBlockSize);
  text_.feed(chunk_, n);
  if (text_.problem()) {
    // None of this chunk is read as records: the table ends before it.
    stopped_ = true;
    return;
  }
  chunkCount_ = n;
}

Status EncryptedTableReader::readToEnd() {
  while (!atEnd_ && !stopped_ && !failed_ && file_ != nullptr) readChunk();
  position_ = chunkCount_;
  if (failed_) return cannotRead(path_, readErrno_);
  const std::string file = "\"" + path_ + "\"";
  // Reading stopped at a chunk that broke the rule: the size the file system gives tells the rest.
  const std::size_t bytes = stopped_ ? fileBytes_ : bytesRead_;
  if (bytes % Blowfish::kBlockSize != 0) {
    damaged_ = true;
    return Status::Error(file + " is damaged: its " + std::to_string(bytes) +
                         " bytes are no whole number of 8-byte blocks (a cut file?)");
  }
  if (const std::optional<TextProblem> problem = text_.finish()) {
    damaged_ = true;
    damagedRow_ = problem->row;
    damagedFromStart_ = fromTheStart(*problem);
    if (damagedFromStart_) {
      return Status::Error(file + " deciphers to no table text: " + describeTextProblem(*problem) +
                           "; the file is damaged or enciphered with another key");
    }
    return Status::Error(file + " is damaged: " + describeTextProblem(*problem) + "; " + kTableTextRule);
  }
  return Status();
}

std::size_t EncryptedTableReader::readRecord() {
  count_ = 0;
  views_.clear();
  if (file_ == nullptr) return 0;
  if (position_ >= chunkCount_) readChunk();

  // Most records lie inside the chunk and hold no quote: their fields are views into the chunk,
  // with nothing copied.
  const char* const start = reinterpret_cast<const char*>(chunk_) + position_;
  const std::size_t available = chunkCount_ - position_;
  const char* const lineFeed = static_cast<const char*>(std::memchr(start, '\n', available));
  if (lineFeed != nullptr && std::memchr(start, options_.quote, static_cast<std::size_t>(lineFeed - start)) == nullptr) {
    const char* fieldStart = start;
    for (;;) {
      const std::size_t rest = static_cast<std::size_t>(lineFeed - fieldStart);
      const char* delimiter = static_cast<const char*>(std::memchr(fieldStart, options_.delimiter, rest));
      if (delimiter == nullptr) break;
      views_.emplace_back(fieldStart, static_cast<std::size_t>(delimiter - fieldStart));
      fieldStart = delimiter + 1;
    }
    views_.emplace_back(fieldStart, static_cast<std::size_t>(lineFeed - fieldStart));
    position_ = static_cast<std::size_t>(lineFeed + 1 - reinterpret_cast<const char*>(chunk_));
    count_ = views_.size();
    return count_;
  }
  return readRecordCopying();
}

std::size_t EncryptedTableReader::readRecordCopying() {
  std::size_t copied = 0;
  auto appendField = [this, &copied] {
    if (copied == fields_.size()) fields_.emplace_back();
    fields_[copied++].clear();
  };
  appendField();
  const unsigned char quote = static_cast<unsigned char>(options_.quote);
  bool inQuotes = false;
  bool endedByLineFeed = false;
  for (;;) {
    if (position_ >= chunkCount_) readChunk();
    // Copy runs of ordinary bytes at once; stop at the bytes that change the state. Inside quotes
    // only the quote does.
    const unsigned char* const end = chunk_ + chunkCount_;
    const unsigned char* at = chunk_ + position_;
    while (at < end) {
      const unsigned char* run = at;
      if (inQuotes) {
        while (run < end && *run != quote) ++run;
      } else {
        while (run < end && !special_[*run]) ++run;
      }
      if (run > at) {
        fields_[copied - 1].append(reinterpret_cast<const char*>(at), static_cast<std::size_t>(run - at));
      }
      if (run == end) {
        at = run;
        break;
      }
      const unsigned char c = *run;
      at = run + 1;
      if (c == quote) {
        inQuotes = !inQuotes;
      } else if (c == '\n') {
        endedByLineFeed = true;  // outside quotes
        break;
      } else {
        appendField();  // the delimiter, outside quotes
      }
    }
    position_ = static_cast<std::size_t>(at - chunk_);
    // A full chunk may be followed by more text; a shorter one was the last.
    if (endedByLineFeed || chunkCount_ != kChunkSize) break;
  }
  // A record cut by a chunk that broke the text rule is no record.
  if (stopped_) return 0;
  // At the end of the text, a record whose last field is empty is no record.
  if (!endedByLineFeed && fields_[copied - 1].empty()) return 0;
  for (std::size_t i = 0; i < copied; ++i) views_.emplace_back(fields_[i]);
  count_ = copied;
  return count_;
}

}  // namespace marrowby
