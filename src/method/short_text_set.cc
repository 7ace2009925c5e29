#include "method/short_text_set.h"

namespace tessel {

bool ShortTextSet::Assign(const ValidationList& texts) {
  words_.clear();
  boost::unordered_flat_set<uint64_t> words;
  words.reserve(texts.size());
  for (const std::string& text : texts) {
    if (text.size() > kMaxLength) return false;
    words.insert(Pack(text));
  }
  words_ = std::move(words);
  return true;
}

}  // namespace tessel
