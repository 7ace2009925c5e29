// Hash and equality for text keys that accept std::string_view as well as std::string, so that
// the record maps and the reference tables are searched with a request's code text without
// copying it into a string first.
#ifndef TESSEL_RECORD_STRING_HASH_H_
#define TESSEL_RECORD_STRING_HASH_H_

#include <string>
#include <string_view>

#include <boost/container_hash/hash.hpp>

namespace tessel {

struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return boost::hash<std::string_view>()(s); }
};

struct StringEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};

}  // namespace tessel

#endif  // TESSEL_RECORD_STRING_HASH_H_
