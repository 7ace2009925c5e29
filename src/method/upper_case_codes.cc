#include "method/upper_case_codes.h"

#include <string>

namespace tessel {

void UpperCaseCodes(StringList& codes) {
  for (std::string& code : codes) {
    for (char& c : code) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
  }
}

}  // namespace tessel
