// The key the six reference table files are enciphered with. It is a build setting
// (TESSEL_TABLE_KEY), compiled into the library and never written anywhere at run time.
#ifndef TESSEL_REFDATA_TABLE_KEY_H_
#define TESSEL_REFDATA_TABLE_KEY_H_

#include <string_view>

namespace tessel {

std::string_view TableKey();

}  // namespace tessel

#endif  // TESSEL_REFDATA_TABLE_KEY_H_
