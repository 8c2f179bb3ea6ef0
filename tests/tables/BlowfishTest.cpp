// The cipher against the published vectors, and against OpenSSL's libcrypto on a multi-chunk text.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/TableFixture.h"
#include "tables/Blowfish.h"
#include "tables/EncryptedTableReader.h"

namespace marrowby {
namespace {

std::vector<unsigned char> hexBytes(const std::string& hex) {
  std::vector<unsigned char> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

uint32_t bigEndianWord(const std::vector<unsigned char>& b, std::size_t at) {
  return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
         static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

struct Vectors {
  struct Ecb {
    std::string key, plain, cipher;
  };
  std::vector<Ecb> ecb;
  std::string keyLengthPlain, keyLengthKey;
  std::vector<std::pair<std::size_t, std::string>> keyLength;
  std::string tableKeyBlock;
};

// Reads the three sets of the published vector file.
Vectors readVectors() {
  std::ifstream in(MARROWBY_SOURCE_DIR "/tests/tables/data/blowfish-vectors.txt");
  Vectors v;
  std::string line, section;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
      if (section == "key-length") {
        std::istringstream header(line);
        std::string word;
        while (header >> word) {
          if (word == "plaintext") header >> v.keyLengthPlain;
          if (word == "of") header >> v.keyLengthKey;
        }
      }
      continue;
    }
    std::istringstream row(line);
    if (section == "ecb") {
      Vectors::Ecb e;
      row >> e.key >> e.plain >> e.cipher;
      v.ecb.push_back(e);
    } else if (section == "key-length") {
      std::size_t n = 0;
      std::string cipher;
      row >> n >> cipher;
      v.keyLength.emplace_back(n, cipher);
    } else if (section == "table-key") {
      row >> v.tableKeyBlock;
    }
  }
  return v;
}

// Enciphers and deciphers one block given in the conventional big-endian notation.
void expectBlock(const std::vector<unsigned char>& key, const std::string& plainHex,
                 const std::string& cipherHex) {
  Blowfish cipher(key.data(), key.size());
  const std::vector<unsigned char> plain = hexBytes(plainHex);
  const std::vector<unsigned char> expected = hexBytes(cipherHex);
  uint32_t left = bigEndianWord(plain, 0);
  uint32_t right = bigEndianWord(plain, 4);
  cipher.encipher(left, right);
  EXPECT_EQ(left, bigEndianWord(expected, 0)) << cipherHex;
  EXPECT_EQ(right, bigEndianWord(expected, 4)) << cipherHex;
  cipher.decipher(left, right);
  EXPECT_EQ(left, bigEndianWord(plain, 0));
  EXPECT_EQ(right, bigEndianWord(plain, 4));
}

TEST(Blowfish, PublishedVectors) {
  const Vectors v = readVectors();
  ASSERT_EQ(v.ecb.size(), 34u);
  for (const auto& e : v.ecb) expectBlock(hexBytes(e.key), e.plain, e.cipher);

  ASSERT_EQ(v.keyLength.size(), 24u);
  const std::vector<unsigned char> fullKey = hexBytes(v.keyLengthKey);
  for (const auto& [length, cipherHex] : v.keyLength) {
    ASSERT_LE(length, fullKey.size());
    expectBlock(std::vector<unsigned char>(fullKey.begin(), fullKey.begin() + static_cast<long>(length)),
                v.keyLengthPlain, cipherHex);
  }
}

TEST(Blowfish, DefaultTableKeyInTheFilesByteOrder) {
  const Vectors v = readVectors();
  ASSERT_EQ(v.tableKeyBlock.size(), 16u);
  const std::string key = "K_7394lantmore";
  unsigned char block[8] = {};
  Blowfish cipher(reinterpret_cast<const unsigned char*>(key.data()), key.size());
  cipher.encipherBlocks(block, 1);
  EXPECT_EQ(std::vector<unsigned char>(block, block + 8), hexBytes(v.tableKeyBlock));
  cipher.decipherBlocks(block, 1);
  EXPECT_EQ(std::vector<unsigned char>(block, block + 8), std::vector<unsigned char>(8, 0));
}

// OpenSSL reads each half big-endian; the files hold them little-endian, so each word is swapped
// before and after.
std::string encipherWithLibcrypto(std::string text, const std::string& key) {
  text.resize((text.size() + 7) / 8 * 8, '\0');
  BF_KEY schedule;
  BF_set_key(&schedule, static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(key.data()));
  for (std::size_t at = 0; at < text.size(); at += 8) {
    auto* b = reinterpret_cast<unsigned char*>(&text[at]);
    BF_LONG halves[2];
    for (int h = 0; h < 2; ++h) {
      const unsigned char* w = b + 4 * h;
      halves[h] = static_cast<BF_LONG>(w[0]) | static_cast<BF_LONG>(w[1]) << 8 |
                  static_cast<BF_LONG>(w[2]) << 16 | static_cast<BF_LONG>(w[3]) << 24;
    }
    BF_encrypt(halves, &schedule);
    for (int h = 0; h < 2; ++h) {
      for (int i = 0; i < 4; ++i) b[4 * h + i] = static_cast<unsigned char>(halves[h] >> (8 * i));
    }
  }
  return text;
}

TEST(Blowfish, AgreesWithLibcryptoOnAMultiChunkFile) {
  // About five chunks of varied rows, so that records straddle chunk boundaries.
  std::string text;
  for (int i = 0; text.size() < 5 * EncryptedTableReader::kChunkSize + 100; ++i) {
    text += "List" + std::to_string(i % 7) + ",C" + std::to_string(i * 7919) + "," + std::to_string(i) + "\n";
  }
  for (const std::string& key : {std::string("K_7394lantmore"), std::string("k"), std::string(56, 'z')}) {
    const std::string ours = marrowby::testing::encipherText(text, key);
    ASSERT_EQ(ours, encipherWithLibcrypto(text, key)) << "key length " << key.size();

    marrowby::testing::TempFolder folder;
    const std::string path = folder.path() + "t.csv.enc";
    std::ofstream(path, std::ios::binary) << encipherWithLibcrypto(text, key);
    EncryptedTableReader reader;
    ASSERT_TRUE(reader.open(path, key, TableReaderOptions{}).ok());
    std::string back;
    while (reader.readRecord() == 3) {
      back += std::string(reader.field(0)) + "," + std::string(reader.field(1)) + "," +
              std::string(reader.field(2)) + "\n";
    }
    EXPECT_EQ(back, text);
  }
}

}  // namespace
}  // namespace marrowby
