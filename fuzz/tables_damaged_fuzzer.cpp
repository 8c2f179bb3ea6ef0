// Fuzzes the table loaders with damaged deciphered text: the input is a list of edits of four bytes
// each, applied to the plaintexts of the six demo tables (data/demo/*.csv): the first byte picks
// the table (its value mod 6) and the edit (its value / 6 mod 4: set a byte, insert one, erase one,
// cut the text there), the next two the place (scaled to the text's length), the last the byte.
// The texts are enciphered into a throwaway folder and prepared. A reference check, written apart
// from the reader's, finds each text's first byte that no table text holds; preparation must then
// refuse that table naming its file, the row and the kind of byte (or, when every table breaks at
// its very start, say the key may be wrong), and must never call an intact text damaged. When the
// modes got prepared, a request of every mode must be answered with a JSON object.

#include <rapidjson/document.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "plugin/Processor.h"
#include "tables/Blowfish.h"
#include "tables/TableKey.h"
#include "tables/TableLoaders.h"

namespace {

std::string folder;
std::vector<std::string> demoTexts;

const char* const kDemoNames[] = {"ValidationLists", "Lists", "RuleDefs", "TriggerAndRulesToHrg", "Combination",
                                  "Code"};

const char* const kRequests[] = {
    R"({"Group":"APC","Spell":{"Id":"S","Episodes":[{"Id":"E1","Age":"54","SEX":"1","CLASSPAT":"1","ADMISORC":"19","ADMIMETH":"11","DISDEST":"19","DISMETH":"1","EpiDur":"3","MAINSPEF":"100","NEOCARE":"8","TRETSPEF":"100","Diagnosis":["K297","I10X"],"Procedure":["W371","Z942"]}]}})",
    R"({"Group":"NAC","Spell":{"Episodes":[{"Id":"E1","Age":"40","SEX":"2","MAINSPEF":"300","TRETSPEF":"300","FIRSTATT":"1","Procedure":["X701"]}]}})",
    R"({"Group":"EM","Spell":{"Episodes":[{"Id":"E1","Age":"34","AEPatGroup":"10","Invest":["01","05"],"Treat":["02"]}]}})",
};

void writeFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::string encipher(std::string text, const std::string& key) {
  text.resize((text.size() + 7) / 8 * 8, '\0');
  marrowby::Blowfish cipher(reinterpret_cast<const unsigned char*>(key.data()), key.size());
  cipher.encipherBlocks(reinterpret_cast<unsigned char*>(text.data()), text.size() / 8);
  return text;
}

// The reference: the row and kind of the first byte of text (its filler included) that no table
// text holds, by decoding each code point in full.
struct Broken {
  std::size_t row;
  const char* kind;      // as the message words it
  std::size_t offset;    // where the byte, or the UTF-8 sequence it breaks, starts
};

// Damage that near the start is worded as deciphering to no table text (the reader counts a broken
// UTF-8 sequence from the byte where it breaks, up to three bytes on: then either wording is right).
constexpr std::size_t kFromTheStart = 64;
enum class Start { Yes, No, Either };
Start fromTheStart(const Broken& broken) {
  if (broken.offset + 3 < kFromTheStart) return Start::Yes;
  if (broken.offset >= kFromTheStart) return Start::No;
  return Start::Either;
}

std::optional<Broken> firstBroken(std::string text) {
  text.resize((text.size() + 7) / 8 * 8, '\0');
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == '\0') --end;  // the filler, and NUL bytes that reach the end
  std::size_t row = 1;
  for (std::size_t i = 0; i < end;) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') ++row;
    if (c == 0) return Broken{row, "a NUL byte", i};
    if (c < 0x80) {
      if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F) return Broken{row, "a control character", i};
      ++i;
      continue;
    }
    std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (length == 1 || c > 0xF4) return Broken{row, "bytes that are not UTF-8", i};
    std::uint32_t point = c & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      // A continuation cut by the end of the text (the filler's NUL bytes included) breaks too.
      const auto next = i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
      if ((next & 0xC0) != 0x80) return Broken{row, "bytes that are not UTF-8", i};
      point = (point << 6) | (next & 0x3F);
    }
    const std::uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
      return Broken{row, "bytes that are not UTF-8", i};
    }
    if (point >= 0x80 && point <= 0x9F) return Broken{row, "a control character", i};
    i += length;
  }
  return std::nullopt;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

[[noreturn]] void fail(const std::string& what, const std::string& message) {
  std::fprintf(stderr, "%s\nmessage:\n%s\n(end of message)\n", what.c_str(), message.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string pattern = std::string(base) + "/marrowby-fuzz-XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();
  folder = pattern + "/";
  for (const char* name : kDemoNames) {
    std::ifstream in(std::string(MARROWBY_SOURCE_DIR) + "/data/demo/" + name + ".csv", std::ios::binary);
    if (!in) std::abort();
    demoTexts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> texts = demoTexts;
  for (std::size_t at = 0; at + 4 <= size; at += 4) {
    std::string& text = texts[data[at] % 6];
    const unsigned edit = data[at] / 6 % 4;
    const std::size_t place = ((data[at + 1] | (data[at + 2] << 8)) * (text.size() + 1)) >> 16;
    const char byte = static_cast<char>(data[at + 3]);
    if (edit == 0 && place < text.size()) text[place] = byte;
    if (edit == 1) text.insert(place, 1, byte);
    if (edit == 2 && place < text.size()) text.erase(place, 1);
    if (edit == 3) text.resize(place);
  }
  const std::string key = marrowby::tableKey();
  std::optional<Broken> broken[marrowby::kTableFileCount];
  Start allFromTheStart = Start::Yes;
  for (std::size_t i = 0; i < marrowby::kTableFileCount; ++i) {
    writeFile(folder + marrowby::kTableFiles[i].fileName, encipher(texts[i], key));
    broken[i] = firstBroken(texts[i]);
    const Start start = broken[i] ? fromTheStart(*broken[i]) : Start::No;
    if (start == Start::No) allFromTheStart = Start::No;
    if (start == Start::Either && allFromTheStart == Start::Yes) allFromTheStart = Start::Either;
  }

  marrowby::Processor processor;
  std::string message;
  const int prepared = processor.PrepareChecked(folder.c_str(), message);
  const std::string wrongKey =
      "the tables in \"" + folder + "\" decipher to nothing usable: the table key may be wrong";
  if (allFromTheStart != Start::No && message == wrongKey && prepared == -1) return 0;
  if (allFromTheStart == Start::Yes) fail("every table breaks at its start, and the key is not named", message);
  bool stopped = false;  // a table before raised a load error: the later ones are not loaded
  for (std::size_t i = 0; i < marrowby::kTableFileCount; ++i) {
    const std::string file = "\"" + folder + marrowby::kTableFiles[i].fileName + "\" ";
    if (stopped) {
      if (contains(message, file)) fail(std::string("a table after a load error is named: ") + kDemoNames[i], message);
      continue;
    }
    const bool namedDamaged = contains(message, file + "is damaged: ") || contains(message, file + "deciphers to no table text: ");
    if (!broken[i]) {
      if (namedDamaged) fail(std::string("an intact text is called damaged: ") + kDemoNames[i], message);
    } else {
      const std::string row = "line " + std::to_string(broken[i]->row) + " of its text holds " + broken[i]->kind;
      const Start start = fromTheStart(*broken[i]);
      const bool named = (start != Start::No && contains(message, file + "deciphers to no table text: " + row)) ||
                         (start != Start::Yes && contains(message, file + "is damaged: " + row));
      if (!named || prepared != -1) fail("the damaged text is not named: " + file + row, message);
    }
    if (contains(message, file + "is inconsistent: ")) stopped = true;
  }
  if (prepared == 1 || !processor.modeTable().empty()) {
    if (prepared == -1) fail("refused, yet modes are registered", message);
    std::vector<char> buffer(1 << 16);
    for (const char* request : kRequests) {
      size_t n = processor.Process(nullptr, request, buffer.data(), buffer.size());
      if (n == 0 || n >= buffer.size()) continue;
      rapidjson::Document document;
      document.Parse(buffer.data(), n - 1);
      if (document.HasParseError() || !document.IsObject()) fail("response is not a JSON object", buffer.data());
    }
  }
  return 0;
}
