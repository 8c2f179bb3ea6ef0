#pragma once
// The Blowfish block cipher (16 rounds, 64-bit blocks, keys of 1 to 56 bytes) and the byte order of
// the reference files: each 8-byte block holds the left half in bytes 0-3 and the right half in
// bytes 4-7, both little-endian.

#include <cstddef>
#include <cstdint>

namespace marrowby {

class Blowfish {
 public:
  static constexpr std::size_t kBlockSize = 8;
  static constexpr std::size_t kMinKeyLength = 1;
  static constexpr std::size_t kMaxKeyLength = 56;

  // Runs the key schedule. REQUIRES: 1 <= length <= 56 (other lengths are clamped; an empty key is
  // taken as one zero byte, so the schedule is always defined).
  Blowfish(const unsigned char* key, std::size_t length);
  Blowfish(const Blowfish&) = default;
  Blowfish& operator=(const Blowfish&) = default;
  // The schedule deciphers the tables as the key does: it is wiped with the object.
  ~Blowfish();

  // One block as two 32-bit halves.
  void encipher(uint32_t& left, uint32_t& right) const;
  void decipher(uint32_t& left, uint32_t& right) const;

  // Whole blocks in the reference files' byte order, in place. REQUIRES: data holds blocks * 8 bytes.
  void encipherBlocks(unsigned char* data, std::size_t blocks) const;
  void decipherBlocks(unsigned char* data, std::size_t blocks) const;

 private:
  uint32_t f(uint32_t x) const {
    return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
  }

  uint32_t p_[18];
  uint32_t s_[4][256];
};

}  // namespace marrowby
