#include "tablefile/table_encoder.h"

#include <cstdint>

#include "tablefile/blowfish.h"

namespace tessel {

namespace {

std::size_t RoundUpToBlock(std::size_t n) {
  return (n + Blowfish::kBlockSize - 1) / Blowfish::kBlockSize * Blowfish::kBlockSize;
}

uint8_t* Bytes(std::string& s) { return reinterpret_cast<uint8_t*>(s.data()); }

}  // namespace

std::string EncipherTable(std::string_view plain, std::string_view key) {
  std::string text(plain);
  if (!text.empty() && text.back() != '\n') text.push_back('\n');
  text.resize(RoundUpToBlock(text.size()), '\0');
  Blowfish cipher;
  cipher.SetKey(key);
  cipher.EncipherBuffer(Bytes(text), Bytes(text), text.size());
  return text;
}

std::string DecipherTable(std::string_view bytes, std::string_view key) {
  std::string text(bytes);
  const std::size_t length = text.size();
  text.resize(RoundUpToBlock(length), '\0');
  Blowfish cipher;
  cipher.SetKey(key);
  cipher.DecipherBuffer(Bytes(text), Bytes(text), text.size());
  text.resize(length);
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

}  // namespace tessel
