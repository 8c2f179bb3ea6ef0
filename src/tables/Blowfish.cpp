#include "tables/Blowfish.h"

#include <cstring>

#include "tables/BlowfishConstants.h"

namespace marrowby {

namespace {

inline uint32_t loadLittle(const unsigned char* b) {
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
         static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

inline void storeLittle(unsigned char* b, uint32_t v) {
  b[0] = static_cast<unsigned char>(v);
  b[1] = static_cast<unsigned char>(v >> 8);
  b[2] = static_cast<unsigned char>(v >> 16);
  b[3] = static_cast<unsigned char>(v >> 24);
}

}  // namespace

Blowfish::Blowfish(const unsigned char* key, std::size_t length) {
  static const unsigned char kZero = 0;
  if (key == nullptr || length == 0) {
    key = &kZero;
    length = 1;
  }
  if (length > kMaxKeyLength) length = kMaxKeyLength;

  std::memcpy(p_, kBlowfishInitialP, sizeof p_);
  std::memcpy(s_, kBlowfishInitialS, sizeof s_);

  // The key bytes are taken cyclically, four at a time, as big-endian words.
  std::size_t k = 0;
  for (uint32_t& word : p_) {
    uint32_t data = 0;
    for (int i = 0; i < 4; ++i) {
      data = (data << 8) | key[k];
      k = (k + 1) % length;
    }
    word ^= data;
  }

  uint32_t left = 0;
  uint32_t right = 0;
  for (std::size_t i = 0; i < 18; i += 2) {
    encipher(left, right);
    p_[i] = left;
    p_[i + 1] = right;
  }
  for (auto& box : s_) {
    for (std::size_t i = 0; i < 256; i += 2) {
      encipher(left, right);
      box[i] = left;
      box[i + 1] = right;
    }
  }
}

Blowfish::~Blowfish() {
  explicit_bzero(p_, sizeof p_);
  explicit_bzero(s_, sizeof s_);
}

// Two rounds per step, without the swaps: the halves trade roles instead.
void Blowfish::encipher(uint32_t& left, uint32_t& right) const {
  uint32_t l = left;
  uint32_t r = right;
#pragma GCC unroll 8
  for (int i = 0; i < 16; i += 2) {
    l ^= p_[i];
    r ^= f(l);
    r ^= p_[i + 1];
    l ^= f(r);
  }
  l ^= p_[16];
  r ^= p_[17];
  left = r;
  right = l;
}

void Blowfish::decipher(uint32_t& left, uint32_t& right) const {
  uint32_t l = left;
  uint32_t r = right;
#pragma GCC unroll 8
  for (int i = 17; i > 1; i -= 2) {
    l ^= p_[i];
    r ^= f(l);
    r ^= p_[i - 1];
    l ^= f(r);
  }
  l ^= p_[1];
  r ^= p_[0];
  left = r;
  right = l;
}

void Blowfish::encipherBlocks(unsigned char* data, std::size_t blocks) const {
  for (std::size_t b = 0; b < blocks; ++b, data += kBlockSize) {
    uint32_t left = loadLittle(data);
    uint32_t right = loadLittle(data + 4);
    encipher(left, right);
    storeLittle(data, left);
    storeLittle(data + 4, right);
  }
}

void Blowfish::decipherBlocks(unsigned char* data, std::size_t blocks) const {
  // Two blocks at a time: each round waits on the previous one, so two independent chains keep
  // the processor busy while either waits on its S-box loads.
  std::size_t b = 0;
  for (; b + 1 < blocks; b += 2, data += 2 * kBlockSize) {
    uint32_t l0 = loadLittle(data);
    uint32_t r0 = loadLittle(data + 4);
    uint32_t l1 = loadLittle(data + 8);
    uint32_t r1 = loadLittle(data + 12);
#pragma GCC unroll 8
    for (int i = 17; i > 1; i -= 2) {
      l0 ^= p_[i];
      l1 ^= p_[i];
      r0 ^= f(l0);
      r1 ^= f(l1);
      r0 ^= p_[i - 1];
      r1 ^= p_[i - 1];
      l0 ^= f(r0);
      l1 ^= f(r1);
    }
    storeLittle(data, r0 ^ p_[0]);
    storeLittle(data + 4, l0 ^ p_[1]);
    storeLittle(data + 8, r1 ^ p_[0]);
    storeLittle(data + 12, l1 ^ p_[1]);
  }
  if (b < blocks) {
    uint32_t left = loadLittle(data);
    uint32_t right = loadLittle(data + 4);
    decipher(left, right);
    storeLittle(data, left);
    storeLittle(data + 4, right);
  }
}

}  // namespace marrowby
