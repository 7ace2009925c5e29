// The key the six reference table files are enciphered with. It is a build setting
// (TESSEL_TABLE_KEY), compiled into the library and never written anywhere at run time. Every
// key, the built one and one given to `tessel encipher`, is exactly kTableKeyLength bytes; the
// build reads the length from the line below.
#ifndef TESSEL_TABLEFILE_TABLE_KEY_H_
#define TESSEL_TABLEFILE_TABLE_KEY_H_

#include <cstddef>
#include <string_view>

namespace tessel {

inline constexpr std::size_t kTableKeyLength = 14;

std::string_view TableKey();

}  // namespace tessel

#endif  // TESSEL_TABLEFILE_TABLE_KEY_H_
