// The 64-bit block cipher with 16 rounds that the reference table files are enciphered with.
// Each object owns its key schedule (the P-array and the S-boxes, on the heap), which SetKey
// builds from the standard initial tables. Blocks are independent (electronic code book); in a
// byte buffer each 8-byte block holds its two words in little-endian byte order.
// Not thread-safe while SetKey runs; enciphering and deciphering only read the schedule.
#ifndef TESSEL_TABLEFILE_BLOWFISH_H_
#define TESSEL_TABLEFILE_BLOWFISH_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace tessel {

class Blowfish {
 public:
  static constexpr std::size_t kBlockSize = 8;

  // The schedule starts zero-filled; SetKey must run before the cipher means anything.
  Blowfish();
  Blowfish(const Blowfish&) = delete;
  Blowfish& operator=(const Blowfish&) = delete;

  // Rebuilds the schedule from the initial tables and the `n` key bytes, taken cyclically.
  // An empty key leaves the initial tables unmixed with key material.
  void SetKey(const uint8_t* key, std::size_t n);
  void SetKey(std::string_view key);

  // One block as its two 32-bit halves, in place.
  void Encipher(uint32_t* left, uint32_t* right) const;
  void Decipher(uint32_t* left, uint32_t* right) const;

  // Processes ceil(n / 8) consecutive blocks of `source` into `destination` (the same buffer
  // for in place). A count that is not a multiple of 8 still processes its last block whole.
  // REQUIRES: both buffers hold at least n rounded up to a multiple of 8 bytes.
  void EncipherBuffer(const uint8_t* source, uint8_t* destination, std::size_t n) const;
  void DecipherBuffer(const uint8_t* source, uint8_t* destination, std::size_t n) const;

 private:
  static constexpr std::size_t kRounds = 16;
  static constexpr std::size_t kPWords = kRounds + 2;
  static constexpr std::size_t kSWords = 4 * 256;

  uint32_t F(uint32_t x) const;

  std::unique_ptr<uint32_t[]> p_;  // kPWords
  std::unique_ptr<uint32_t[]> s_;  // four boxes of 256 words, box b at s_[256 * b]
};

}  // namespace tessel

#endif  // TESSEL_TABLEFILE_BLOWFISH_H_
