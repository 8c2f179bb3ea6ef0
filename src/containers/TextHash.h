#pragma once
// Hashing of code texts, which are nearly all under 16 bytes ("K297", "AB12C", "R00017"): a few
// word loads and multiplications rather than a step per byte. The value depends only on the
// bytes, so it is the same on every run; nothing may rely on the order it gives a hashed index.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace marrowby {

namespace text_hash_detail {

inline uint64_t load64(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

inline uint64_t load32(const char* p) {
  uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Folds the 128-bit product: every input bit reaches every output bit.
inline uint64_t mix(uint64_t a, uint64_t b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

constexpr uint64_t kSeed0 = 0xa0761d6478bd642full;
constexpr uint64_t kSeed1 = 0xe7037ed1a0b428dbull;
constexpr uint64_t kSeed2 = 0x8ebc6af09c88c6e3ull;

}  // namespace text_hash_detail

// Packs a text of at most 8 bytes into one word; together with the length, the word determines
// the text. Reads only the text's own bytes (overlapping loads, never past the end).
// REQUIRES: size <= 8.
inline uint64_t packShortText(const char* p, std::size_t size) {
  using namespace text_hash_detail;
  if (size >= 4) return load32(p) | (load32(p + size - 4) << 32);
  if (size > 0) {
    return static_cast<uint64_t>(static_cast<unsigned char>(p[0])) |
           (static_cast<uint64_t>(static_cast<unsigned char>(p[size / 2])) << 8) |
           (static_cast<uint64_t>(static_cast<unsigned char>(p[size - 1])) << 16);
  }
  return 0;
}

// The bytes of a text of size bytes from its packed word. REQUIRES: size <= 8; out holds size bytes.
inline void unpackShortText(uint64_t packed, std::size_t size, char* out) {
  if (size >= 4) {
    for (std::size_t i = 0; i < 4; ++i) out[i] = static_cast<char>(packed >> (8 * i));
    for (std::size_t i = 0; i < 4; ++i) out[size - 4 + i] = static_cast<char>(packed >> (32 + 8 * i));
  } else if (size > 0) {
    out[0] = static_cast<char>(packed);
    out[size / 2] = static_cast<char>(packed >> 8);
    out[size - 1] = static_cast<char>(packed >> 16);
  }
}

// The hash of a text of at most 8 bytes from its packed word; equal to hashText of the text.
inline uint64_t hashPackedText(uint64_t packed, std::size_t size) {
  using namespace text_hash_detail;
  return mix(packed ^ kSeed1, kSeed0 ^ size ^ kSeed2);
}

inline uint64_t hashText(std::string_view text) {
  using namespace text_hash_detail;
  const char* p = text.data();
  const std::size_t n = text.size();
  if (n <= 8) return hashPackedText(packShortText(p, n), n);
  uint64_t seed = kSeed0 ^ n;
  // The last 16 bytes, overlapping what the loop took or the first word when needed.
  const char* last = n > 16 ? p + n - 16 : p;
  const uint64_t a = load64(last);
  const uint64_t b = load64(p + n - 8);
  for (std::size_t left = n; left > 16; left -= 16, p += 16) {
    seed = mix(load64(p) ^ kSeed1, load64(p + 8) ^ seed);
  }
  return mix(a ^ kSeed1, mix(b ^ kSeed2, seed));
}

// For hashed indexes keyed by code texts.
struct TextHash {
  std::size_t operator()(const std::string& text) const noexcept { return hashText(text); }
  std::size_t operator()(std::string_view text) const noexcept { return hashText(text); }
};

}  // namespace marrowby
