// Turns plain table text into the enciphered form the table reader reads, and back. Mirrors
// the reader: the same cipher, electronic code book, little-endian block words. Used by the
// tessel command to make table files and by tests to build fixtures; the plug-in only reads.
#ifndef TESSEL_TABLEFILE_TABLE_ENCODER_H_
#define TESSEL_TABLEFILE_TABLE_ENCODER_H_

#include <string>
#include <string_view>

namespace tessel {

// Enciphers `plain` with `key`. A text that does not end with a line feed gets one, so that
// the NUL filler up to the next multiple of 8 bytes forms a row of its own, which no loader
// accepts, instead of lengthening the last field of the last row.
std::string EncipherTable(std::string_view plain, std::string_view key);

// Deciphers `bytes` with `key` and drops the NUL filler at the end. An incomplete last block
// (a damaged file) is deciphered as if padded with zero bytes; its bytes come out meaningless.
std::string DecipherTable(std::string_view bytes, std::string_view key);

}  // namespace tessel

#endif  // TESSEL_TABLEFILE_TABLE_ENCODER_H_
