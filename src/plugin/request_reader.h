// Reads one request text into a GroupingRequest in a single pass of rapidjson's SAX reader,
// with no document tree in between. Numbers are taken as raw text and ignored (a request never
// uses one), deep nesting cannot exhaust the stack (a text nested deeper than any request is
// read again by the iterative parser), and bytes of 0x80 and above are kept as they arrive.
//
// Top-level members are taken from their first occurrence, as a member lookup would find them;
// members of the spell and of each episode are read in text order: a later string replaces an
// earlier one, a later array appends to the earlier one.
#ifndef TESSEL_PLUGIN_REQUEST_READER_H_
#define TESSEL_PLUGIN_REQUEST_READER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/reader.h>

#include "record/data_record.h"
#include "record/grouping_request.h"

namespace tessel {

struct ParsedRequest {
  bool group_is_text = false;  // "Group" was present and a string
  std::string group;
  bool has_extra_spell_items = false;  // the member was an array
  StringList extra_spell_items;
  bool has_extra_episode_items = false;
  StringList extra_episode_items;
};

// A member name of a record as read, with its id (kNoItemId: not registered).
struct KnownKey {
  std::string name;
  ItemId id;
  // The name as the member stands in compact text, ,"NAME": (empty when a byte of the name
  // needs an escape in JSON).
  std::string framed;
};
using KnownKeys = std::vector<KnownKey>;

// False when the text is not JSON or its root is not an object; `request` and `parsed` are
// then in an unspecified state and must not be answered from.
// REQUIRES: text is NUL-terminated; request is freshly constructed.
bool ReadRequest(const char* text, GroupingRequest* request, ParsedRequest* parsed);

// The same, for a caller that reads one request after another: the parser's working memory
// is kept from one request to the next instead of being made and freed for each. A text in
// the plain form requests are written in (no escapes, numbers or literals) is read straight
// from the caller's text (plain_json_reader.h); any other is copied once, into the request
// arena when one is current (else onto the heap for the call), and parsed there in place by
// rapidjson's reader, from a fresh request.
class RequestReader {
 public:
  bool Read(const char* text, GroupingRequest* request, ParsedRequest* parsed);

  // Told by a caller whose every text stays unchanged until the records read from it are
  // gone (the host's text, for the call it answers): while a request arena is current, the
  // records' items are then views of the text rather than copies.
  void SetTextLastsForRequest(bool lasts) { text_lasts_for_request_ = lasts; }

 private:
  // True when the text was plain and its root an object, with the request read; else the
  // request is half read and must be cleared.
  bool ReadPlain(const char* text, GroupingRequest* request, ParsedRequest* parsed);
  // Parses a copy of the `size` bytes of `text` (its NUL included) with rapidjson's `kFlags`,
  // setting *read as Read returns. False, with the request half read, when the text nests
  // deeper than `max_depth`.
  template <unsigned kFlags>
  bool Parse(const char* text, std::size_t size, std::size_t max_depth,
             GroupingRequest* request, ParsedRequest* parsed, bool* read);

  rapidjson::Reader reader_;
  std::vector<std::string_view> codes_;  // of the array being read
  // The names of the spell and of the episode read before, by place, with their ids.
  KnownKeys spell_keys_;
  KnownKeys episode_keys_;
  bool text_lasts_for_request_ = false;
};

}  // namespace tessel

#endif  // TESSEL_PLUGIN_REQUEST_READER_H_
