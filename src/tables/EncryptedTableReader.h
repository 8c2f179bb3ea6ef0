#pragma once
// Reads one enciphered reference file as a sequence of records of text fields. The file is read
// in 4096-byte chunks, each deciphered in place (Blowfish, the reference files' byte order) and
// parsed byte by byte; the whole file is never held in memory.
//
// The CSV dialect: the quote byte flips an in-quotes state and is dropped (there is no escaped
// quote); outside quotes the delimiter splits fields and a line feed ends the record; every other
// byte, the carriage return included, belongs to the current field. A record may span chunks.
//
// Every chunk is checked against the rule of table text (TableTextCheck) before any record in it is
// read: a chunk that breaks it ends the records there, so no record ever holds a byte that no
// table text has, and readToEnd tells what was wrong.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "containers/Status.h"
#include "tables/Blowfish.h"
#include "tables/TableTextCheck.h"

namespace marrowby {

struct TableReaderOptions {
  bool skipHeaderLine = false;  // discard the first line before the first record
  char delimiter = ',';
  char quote = '"';
};

class EncryptedTableReader {
 public:
  static constexpr std::size_t kChunkSize = 4096;

  EncryptedTableReader();
  EncryptedTableReader(const EncryptedTableReader&) = delete;
  EncryptedTableReader& operator=(const EncryptedTableReader&) = delete;
  ~EncryptedTableReader();

  // Runs the key schedule, opens path for binary reading and skips the header line when asked.
  // An error naming the path with the system's reason when the file cannot be opened or read (a
  // folder included); a file shorter than one line is not an error. REQUIRES: called once per
  // reader.
  Status open(const std::string& path, const std::string& key, TableReaderOptions options);

  // The number of fields of the next record (at least 1), or 0 when the text is exhausted.
  // Whatever follows the last line feed is one more record, dropped when its last field is empty.
  std::size_t readRecord();

  // The fields of the record just read. REQUIRES: index < the count readRecord returned.
  // The text stays valid until the next readRecord.
  std::string_view field(std::size_t index) const { return views_[index]; }
  std::size_t fieldCount() const { return count_; }
  // The size of the open file in bytes as the file system gave it on opening (0 when it gave none,
  // as for a pipe): a hint for the room a loader makes, never a limit on what is read.
  std::size_t fileBytes() const { return fileBytes_; }

  // Reads what the records left unread, to the end of the file, and tells whether the whole
  // deciphered text is table text: an error naming the path when the file could not be read, is
  // no whole number of 8-byte blocks, or its text breaks the rule (naming the first row that
  // does). Records read before stay valid only until this call. REQUIRES: open succeeded.
  Status readToEnd();
  // After readToEnd: the row of the first byte no table text holds (0 when none), whether that
  // byte stands at the very start (what another key gives), and whether the text held anything
  // but the filler.
  std::size_t damagedRow() const { return damagedRow_; }
  bool damagedFromStart() const { return damagedFromStart_; }
  bool damaged() const { return damaged_; }
  bool emptyText() const { return !text_.sawText(); }

 private:
  // Reads and deciphers the next chunk; position 0, count the bytes read (0 at the end).
  void readChunk();
  // The general walk, for records that hold quotes or span chunks: copies the field bytes.
  std::size_t readRecordCopying();

  std::unique_ptr<Blowfish> cipher_;
  std::string path_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  int readErrno_ = 0;
  bool atEnd_ = false;      // the last read was short: the file has no more
  bool stopped_ = false;    // a chunk broke the text rule: no more records
  bool damaged_ = false;
  std::size_t damagedRow_ = 0;
  bool damagedFromStart_ = false;
  std::size_t bytesRead_ = 0;
  TableTextCheck text_;
  TableReaderOptions options_;
  bool special_[256] = {};  // the bytes that end a run outside quotes
  unsigned char chunk_[kChunkSize] = {};
  std::size_t position_ = 0;
  std::size_t chunkCount_ = 0;
  // The current record's fields: views into the chunk, or into fields_ for a copied record.
  std::vector<std::string_view> views_;
  // The texts of copied records, reused from record to record, so that their storage is allocated
  // only while the longest record so far grows.
  std::vector<std::string> fields_;
  std::size_t count_ = 0;
  std::size_t fileBytes_ = 0;
};

}  // namespace marrowby
