#include "tablefile/blowfish.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tessel {
namespace {

uint64_t Hex64(const char* hex) { return std::stoull(hex, nullptr, 16); }

std::vector<uint8_t> HexBytes(const std::string& hex) {
  std::vector<uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// Enciphers the 64-bit block `plain` in the published vectors' order: the high word is left.
uint64_t EncipherBlock(const Blowfish& cipher, uint64_t plain) {
  uint32_t left = static_cast<uint32_t>(plain >> 32);
  uint32_t right = static_cast<uint32_t>(plain);
  cipher.Encipher(&left, &right);
  return uint64_t{left} << 32 | right;
}

uint64_t DecipherBlock(const Blowfish& cipher, uint64_t block) {
  uint32_t left = static_cast<uint32_t>(block >> 32);
  uint32_t right = static_cast<uint32_t>(block);
  cipher.Decipher(&left, &right);
  return uint64_t{left} << 32 | right;
}

struct Vector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// Published vectors for 8-byte keys.
const Vector kVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
};

TEST(BlowfishTest, PublishedVectorsEncipherAndDecipher) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(std::string("key ") + v.key + " plain " + v.plain);
    std::vector<uint8_t> key = HexBytes(v.key);
    Blowfish cipher;
    cipher.SetKey(key.data(), key.size());
    EXPECT_EQ(EncipherBlock(cipher, Hex64(v.plain)), Hex64(v.cipher));
    EXPECT_EQ(DecipherBlock(cipher, Hex64(v.cipher)), Hex64(v.plain));
  }
}

// The published variable-length vectors: key prefixes of one fixed byte string, enciphering
// FEDCBA9876543210. Lengths that are not a multiple of 4 check that the key bytes cycle
// across word boundaries; the table key has 14 bytes.
TEST(BlowfishTest, KeyBytesCycleForEveryKeyLength) {
  const std::vector<uint8_t> key_bytes = HexBytes("F0E1D2C3B4A5968778695A4B3C2D1E0F");
  const struct {
    std::size_t length;
    const char* cipher;
  } cases[] = {
      {1, "F9AD597C49DB005E"},  {2, "E91D21C1D961A6D6"},  {3, "E9C2B70A1BC65CF3"},
      {4, "BE1E639408640F05"},  {5, "B39E44481BDB1E6E"},  {6, "9457AA83B1928C0D"},
      {7, "8BB77032F960629D"},  {8, "E87A244E2CC85E82"},  {9, "15750E7A4F4EC577"},
      {10, "122BA70B3AB64AE0"}, {11, "3A833C9AFFC537F6"}, {12, "9409DA87A90F6BF2"},
      {13, "884F80625060B8B4"}, {14, "1F85031C19E11968"}, {15, "79D9373A714CA34F"},
      {16, "93142887EE3BE15C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("key length " + std::to_string(c.length));
    Blowfish cipher;
    cipher.SetKey(key_bytes.data(), c.length);
    EXPECT_EQ(EncipherBlock(cipher, Hex64("FEDCBA9876543210")), Hex64(c.cipher));
  }
}

TEST(BlowfishTest, SetKeyStartsAgainFromTheInitialTables) {
  Blowfish cipher;
  cipher.SetKey("another key 14");
  cipher.SetKey(std::string(8, '\0'));
  EXPECT_EQ(EncipherBlock(cipher, 0), Hex64("4EF997456198DD78"));
}

// In a buffer a block's words are little-endian: the cipher of the zero block under the zero
// key, 4EF99745 6198DD78, is stored as 45 97 F9 4E 78 DD 98 61.
TEST(BlowfishTest, BufferBlocksHoldLittleEndianWords) {
  Blowfish cipher;
  cipher.SetKey(std::string(8, '\0'));
  const std::vector<uint8_t> enciphered = HexBytes("4597F94E78DD9861");

  std::vector<uint8_t> out(8, 0xAA);
  cipher.EncipherBuffer(std::vector<uint8_t>(8, 0).data(), out.data(), 8);
  EXPECT_EQ(out, enciphered);

  std::vector<uint8_t> in_place = enciphered;
  cipher.DecipherBuffer(in_place.data(), in_place.data(), in_place.size());
  EXPECT_EQ(in_place, std::vector<uint8_t>(8, 0));
}

TEST(BlowfishTest, BufferBlocksAreIndependent) {
  Blowfish cipher;
  cipher.SetKey("TesselSample19");
  // Two equal plain blocks give two equal cipher blocks: no chaining.
  std::vector<uint8_t> text(16, 'x');
  cipher.EncipherBuffer(text.data(), text.data(), text.size());
  EXPECT_EQ(std::memcmp(text.data(), text.data() + 8, 8), 0);
  EXPECT_NE(text[0], 'x');

  std::vector<uint8_t> copy(16, 0);
  cipher.DecipherBuffer(text.data(), copy.data(), copy.size());
  EXPECT_EQ(copy, std::vector<uint8_t>(16, 'x'));
  // The source of a separate destination is left alone.
  EXPECT_NE(text[0], 'x');
}

TEST(BlowfishTest, CountsRoundUpToWholeBlocksAndZeroDoesNothing) {
  Blowfish cipher;
  cipher.SetKey("TesselSample19");
  std::vector<uint8_t> plain = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l',
                                'm', 'n', 'o', 'p'};
  std::vector<uint8_t> whole = plain;
  cipher.EncipherBuffer(whole.data(), whole.data(), 16);

  std::vector<uint8_t> partial = plain;
  cipher.EncipherBuffer(partial.data(), partial.data(), 9);  // two blocks
  EXPECT_EQ(partial, whole);

  std::vector<uint8_t> untouched = plain;
  cipher.DecipherBuffer(untouched.data(), untouched.data(), 0);
  cipher.EncipherBuffer(untouched.data(), untouched.data(), 0);
  EXPECT_EQ(untouched, plain);
}

TEST(BlowfishTest, EmptyKeyStillGivesAWorkingCipher) {
  Blowfish cipher;
  cipher.SetKey(nullptr, 0);
  const uint64_t block = Hex64("0123456789ABCDEF");
  EXPECT_NE(EncipherBlock(cipher, block), block);
  EXPECT_EQ(DecipherBlock(cipher, EncipherBlock(cipher, block)), block);
}

}  // namespace
}  // namespace tessel
