#include "plugin/request_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

#include "plugin/plain_json_reader.h"
#include "record/item_registry.h"

namespace tessel {

namespace {

constexpr std::string_view kEpisodesPrefix = "Episodes";
constexpr std::size_t kExpectedItems = 48;
constexpr std::size_t kExpectedLists = 12;
// Past this many episodes a spell is one no hospital records, and what its episodes take
// matters more than the speed of their searches: their maps are kept without indexes.
constexpr std::size_t kLongSpellEpisodes = 256;
constexpr std::size_t kKeptCodes = 64 * 1024;
constexpr std::size_t kKeptKeys = 1024;
// Text nested deeper than this is read again by the iterative parser, whose depth costs no
// stack; a request nests five deep. The recursive parser is the faster of the two by about a
// tenth of the reading.
constexpr std::size_t kMaxRecursiveDepth = 128;
constexpr unsigned kRecursiveFlags =
    rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;
constexpr unsigned kIterativeFlags = kRecursiveFlags | rapidjson::kParseIterativeFlag;

// Whether two texts are the same. Member names are a few bytes long, for which two loads of a
// fixed size, overlapping in the middle, compare at less cost than a call of memcmp.
bool SameShortText(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  if (n > 16) return std::memcmp(a.data(), b.data(), n) == 0;
  auto same = [&](auto word) {
    constexpr std::size_t kSize = sizeof(word);
    decltype(word) a_head, a_tail, b_head, b_tail;
    std::memcpy(&a_head, a.data(), kSize);
    std::memcpy(&b_head, b.data(), kSize);
    std::memcpy(&a_tail, a.data() + n - kSize, kSize);
    std::memcpy(&b_tail, b.data() + n - kSize, kSize);
    return ((a_head ^ b_head) | (a_tail ^ b_tail)) == 0;
  };
  if (n >= 8) return same(uint64_t{});
  if (n >= 4) return same(uint32_t{});
  if (n == 0) return true;
  return a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1];
}

// The name between the separators it has as a member in compact text (,"NAME":) when every
// byte of it stands for itself in a JSON string, else empty (a name read by rapidjson may hold
// bytes its escapes stood for).
std::string FramedIfPlain(std::string_view name) {
  for (char c : name) {
    if (!plain_json_detail::kPlainBytes.plain[static_cast<unsigned char>(c)]) return {};
  }
  std::string framed = ",\"";
  framed.append(name);
  framed.append("\":");
  return framed;
}

// Where the reader stands. Values nested deeper than anything a request uses are skipped by
// counting depth, so the reader needs no stack of its own.
enum class Place {
  kStart,          // before the root value
  kRoot,           // inside the root object
  kRecord,         // inside the spell or an episode object
  kEpisodes,       // inside a spell member named "Episodes..."
  kStringArray,    // inside an array whose string elements are collected
  kDone,           // after the root value
};

class RequestHandler {
 public:
  // `codes` is the reader's own, kept from one request to the next.
  // Values nested deeper than `max_depth` stop the parse, with too_deep() then true.
  // `text_lasts`: the text read stays as it is while the request's records live, so items
  // are kept as views of it.
  RequestHandler(GroupingRequest* request, ParsedRequest* parsed,
                 std::vector<std::string_view>* codes, KnownKeys* spell_keys,
                 KnownKeys* episode_keys, std::size_t max_depth, bool text_lasts)
      : request_(request),
        parsed_(parsed),
        codes_(codes),
        spell_keys_(spell_keys),
        episode_keys_(episode_keys),
        max_depth_(max_depth),
        text_lasts_(text_lasts) {}

  bool root_is_object() const { return root_is_object_; }
  bool too_deep() const { return too_deep_; }

  bool Null() { return Scalar(); }
  bool Bool(bool) { return Scalar(); }
  bool Int(int) { return Scalar(); }
  bool Uint(unsigned) { return Scalar(); }
  bool Int64(int64_t) { return Scalar(); }
  bool Uint64(uint64_t) { return Scalar(); }
  bool Double(double) { return Scalar(); }
  bool RawNumber(const char*, rapidjson::SizeType, bool) { return Scalar(); }

  // Nearly every string is an episode's item of a registered name or a code of a list: those
  // are taken here, the rest in a call of its own, so that this part needs little setting up.
  __attribute__((noinline)) bool String(const char* str, rapidjson::SizeType length, bool) {
    const std::string_view text(str, length);
    if (skip_depth_ > 0) return true;
    if (place_ == Place::kRecord && !in_spell_ && key_id_ != kNoItemId) {
      SetItemOf(*record_, key_id_, text);
    } else if (place_ == Place::kStringArray) {
      codes_->push_back(text);
    } else {
      OtherString(text);
    }
    return true;
  }

  // For the plain reader, which knows where a string stands: a member's value that is an
  // episode's registered item, and an element of a list, are taken at once; any other as
  // String() takes it.
  bool MemberString(const char* str, rapidjson::SizeType length) {
    if (skip_depth_ == 0 && place_ == Place::kRecord && !in_spell_ && key_id_ != kNoItemId) {
      SetItemOf(*record_, key_id_, std::string_view(str, length));
      return true;
    }
    return String(str, length, false);
  }
  bool ElementString(const char* str, rapidjson::SizeType length) {
    if (skip_depth_ == 0 && place_ == Place::kStringArray) {
      codes_->push_back(std::string_view(str, length));
      return true;
    }
    return String(str, length, false);
  }

  bool StartObject() {
    if (!Deeper()) return false;
    if (skip_depth_ > 0) return Enter();
    switch (place_) {
      case Place::kStart:
        root_is_object_ = true;
        place_ = Place::kRoot;
        return true;
      case Place::kRoot:
        if (pending_ == Member::kSpell) {
          pending_ = Member::kNone;
          in_spell_ = true;
          record_ = &request_->spell;
          place_ = Place::kRecord;
          keys_ = spell_keys_;
          key_index_ = 0;
          return true;
        }
        pending_ = Member::kNone;
        return Enter();
      case Place::kEpisodes:
        record_ = &AddEpisode();
        in_spell_ = false;
        place_ = Place::kRecord;
        keys_ = episode_keys_;
        key_index_ = 0;
        return true;
      default:
        return Enter();
    }
  }

  bool Key(const char* str, rapidjson::SizeType length, bool) {
    if (skip_depth_ > 0) return true;
    std::string_view name(str, length);
    if (place_ == Place::kRoot) {
      pending_ = ClaimTopLevel(name);
    } else if (place_ == Place::kRecord) {
      // The parse is in place, so the key's text stays put for the whole request.
      key_ = name;
      key_id_ = ResolveKey(name);
    }
    return true;
  }

  // For the plain reader: the name at this place in the record of the same kind before,
  // framed, when it is plain text, else none.
  std::string_view LikelyMember() const {
    if (skip_depth_ > 0 || place_ != Place::kRecord) return {};
    // Compared as places rather than by count, which would take a division by the size of
    // an entry.
    const auto known = keys_->begin() + key_index_;
    return known < keys_->end() ? std::string_view(known->framed) : std::string_view();
  }
  // The next name is the one LikelyMember() framed: Key() without the compare.
  bool LikelyMemberRead(const char* str, rapidjson::SizeType length) {
    key_ = std::string_view(str, length);
    key_id_ = (*keys_)[key_index_++].id;
    return true;
  }

  bool EndObject(rapidjson::SizeType) {
    --depth_;
    if (skip_depth_ > 0) return Leave();
    if (place_ == Place::kRoot) {
      place_ = Place::kDone;
    } else if (place_ == Place::kRecord) {
      if (in_spell_) {
        place_ = Place::kRoot;
        in_spell_ = false;
      } else {
        place_ = Place::kEpisodes;  // back among the elements of "Episodes..."
        record_ = &request_->spell;
      }
    }
    return true;
  }

  bool StartArray() {
    if (!Deeper()) return false;
    if (skip_depth_ > 0) return Enter();
    switch (place_) {
      case Place::kStart:
        place_ = Place::kDone;
        return Enter();
      case Place::kRoot:
        if (pending_ == Member::kExtraSpell || pending_ == Member::kExtraEpisode) {
          bool spell = pending_ == Member::kExtraSpell;
          (spell ? parsed_->has_extra_spell_items : parsed_->has_extra_episode_items) = true;
          target_ = spell ? &parsed_->extra_spell_items : &parsed_->extra_episode_items;
          codes_->clear();
          pending_ = Member::kNone;
          return_place_ = Place::kRoot;
          place_ = Place::kStringArray;
          return true;
        }
        pending_ = Member::kNone;
        return Enter();
      case Place::kRecord:
        if (in_spell_ && IsEpisodesName(key_)) {
          place_ = Place::kEpisodes;
          return true;
        }
        target_ = key_id_ != kNoItemId ? &CurrentRecord().List(key_id_)
                                       : &CurrentRecord().List(key_);
        codes_->clear();
        return_place_ = Place::kRecord;
        place_ = Place::kStringArray;
        return true;
      case Place::kEpisodes:
        AddEpisode();
        return Enter();
      default:
        return Enter();
    }
  }

  bool EndArray(rapidjson::SizeType) {
    --depth_;
    if (skip_depth_ > 0) return Leave();
    if (place_ == Place::kStringArray) {
      TakeCodes();
      place_ = return_place_;
    } else if (place_ == Place::kEpisodes) {
      place_ = Place::kRecord;
      in_spell_ = true;
    }
    return true;
  }

 private:
  enum class Member { kNone, kGroup, kSpell, kExtraSpell, kExtraEpisode };

  static bool IsEpisodesName(std::string_view name) {
    return name.substr(0, kEpisodesPrefix.size()) == kEpisodesPrefix;
  }

  // Any other string, by the place it stands in.
  __attribute__((noinline)) void OtherString(std::string_view text) {
    switch (place_) {
      case Place::kStart:
        place_ = Place::kDone;
        return;
      case Place::kRoot:
        if (pending_ == Member::kGroup) {
          parsed_->group_is_text = true;
          parsed_->group.assign(text);
        }
        pending_ = Member::kNone;
        return;
      case Place::kRecord:
        if (!in_spell_ || !IsEpisodesName(key_)) SetCurrentItem(text);
        return;
      case Place::kEpisodes:
        AddEpisode();  // an element that is not an object is an empty episode
        return;
      case Place::kStringArray:
        codes_->push_back(text);
        return;
      case Place::kDone:
        return;
    }
  }

  // The first occurrence of a top-level name is the one that counts; later ones are skipped.
  __attribute__((noinline)) Member ClaimTopLevel(std::string_view name) {
    auto claim = [](bool& seen, Member member) {
      if (seen) return Member::kNone;
      seen = true;
      return member;
    };
    if (name == "Group") return claim(seen_group_, Member::kGroup);
    if (name == "Spell") return claim(seen_spell_, Member::kSpell);
    if (name == "ExtraSpellItems") return claim(seen_extra_spell_, Member::kExtraSpell);
    if (name == "ExtraEpisodeItems") return claim(seen_extra_episode_, Member::kExtraEpisode);
    return Member::kNone;
  }

  bool Scalar() {
    if (skip_depth_ > 0) return true;
    if (place_ == Place::kStart) place_ = Place::kDone;
    if (place_ == Place::kRoot) pending_ = Member::kNone;
    if (place_ == Place::kEpisodes) AddEpisode();
    return true;
  }

  bool Deeper() {
    if (++depth_ <= max_depth_) return true;
    too_deep_ = true;
    return false;
  }

  bool Enter() {
    ++skip_depth_;
    return true;
  }
  bool Leave() {
    --skip_depth_;
    return true;
  }

  // Room for the items grouping adds, so the maps are not rebuilt as they grow.
  DataRecord& AddEpisode() {
    DataRecord& episode = request_->episodes.emplace_back();
    if (__builtin_expect(++episodes_read_ > kLongSpellEpisodes, 0)) {
      KeepUnindexed(episode);
    } else {
      episode.items.reserve(kExpectedItems);
      episode.lists.reserve(kExpectedLists);
    }
    return episode;
  }
  // Out of the way of every ordinary episode's reading.
  __attribute__((noinline, cold)) static void KeepUnindexed(DataRecord& episode) {
    episode.items.KeepUnindexed();
    episode.lists.KeepUnindexed();
  }

  DataRecord& CurrentRecord() { return *record_; }

  // Records mostly list their items in one order, so the name found at this place in the
  // record of the same kind before (in this request or the one before) is tried first: a
  // compare of a short text instead of a hash and a search of the registry.
  ItemId ResolveKey(std::string_view name) {
    const std::size_t at = key_index_++;
    if (at < keys_->size()) {
      const KnownKey& known = (*keys_)[at];
      if (SameShortText(known.name, name)) return known.id;
    }
    return LearnKey(at, name);
  }
  // The name at place `at` of a record, unlike the one there before or the first there: kept
  // out of the reading of every other name.
  __attribute__((noinline)) ItemId LearnKey(std::size_t at, std::string_view name) {
    const ItemId id = FindItemId(name);
    if (at < keys_->size()) {
      KnownKey& known = (*keys_)[at];
      known.name.assign(name);
      known.id = id;
      known.framed = FramedIfPlain(name);
    } else {
      keys_->push_back(KnownKey{std::string(name), id, FramedIfPlain(name)});
    }
    return id;
  }

  void SetCurrentItem(std::string_view text) {
    if (key_id_ != kNoItemId) {
      SetItemOf(CurrentRecord(), key_id_, text);
    } else {
      SetItemOf(CurrentRecord(), key_, text);
    }
  }
  template <typename Key>
  void SetItemOf(DataRecord& record, const Key& key, std::string_view text) {
    if (text_lasts_) {
      record.SetItem(key, LastingText{text});
    } else {
      record.SetItem(key, text);
    }
  }

  // The array's codes go into the list at its end, so the list is given its size at once
  // rather than grown code by code (in the arena, every size it outgrows stays taken).
  void TakeCodes() {
    target_->reserve(target_->size() + codes_->size());
    if (text_lasts_) {
      for (std::string_view code : *codes_) target_->push_back(LastingText{code});
    } else {
      for (std::string_view code : *codes_) target_->push_back(code);
    }
    codes_->clear();
  }

  GroupingRequest* request_;
  ParsedRequest* parsed_;
  Place place_ = Place::kStart;
  Place return_place_ = Place::kRoot;
  Member pending_ = Member::kNone;
  bool in_spell_ = false;
  bool root_is_object_ = false;
  bool seen_group_ = false;
  bool seen_spell_ = false;
  bool seen_extra_spell_ = false;
  bool seen_extra_episode_ = false;
  std::size_t skip_depth_ = 0;
  std::string_view key_;
  ItemId key_id_ = kNoItemId;
  StringList* target_ = nullptr;
  // The spell or the episode whose members are being read: the spell also while among the
  // elements of "Episodes...", where the episode just read is done with.
  DataRecord* record_ = nullptr;
  std::vector<std::string_view>* codes_;
  KnownKeys* spell_keys_;
  KnownKeys* episode_keys_;
  KnownKeys* keys_ = nullptr;  // of the current record's kind
  std::size_t key_index_ = 0;  // of the key being read in the current record
  std::size_t episodes_read_ = 0;
  std::size_t depth_ = 0;      // of the value being read
  std::size_t max_depth_;
  bool too_deep_ = false;
  bool text_lasts_;
};

// Back to a fresh request, for a second reading of the same text.
void ClearRequest(GroupingRequest* request, ParsedRequest* parsed) {
  request->episodes.clear();
  request->spell = DataRecord();
  request->spell_output = &request->spell;
  *parsed = ParsedRequest();
}

}  // namespace

bool RequestReader::Read(const char* text, GroupingRequest* request, ParsedRequest* parsed) {
  bool read = ReadPlain(text, request, parsed);
  if (!read) {
    ClearRequest(request, parsed);
    const std::size_t size = std::strlen(text) + 1;
    if (!Parse<kRecursiveFlags>(text, size, kMaxRecursiveDepth, request, parsed, &read)) {
      ClearRequest(request, parsed);
      Parse<kIterativeFlags>(text, size, std::numeric_limits<std::size_t>::max(), request,
                             parsed, &read);
    }
  }
  codes_.clear();
  // One request of a huge array does not pin its room for the rest of the run.
  if (codes_.capacity() > kKeptCodes) std::vector<std::string_view>().swap(codes_);
  if (spell_keys_.size() > kKeptKeys) KnownKeys().swap(spell_keys_);
  if (episode_keys_.size() > kKeptKeys) KnownKeys().swap(episode_keys_);
  return read;
}

bool RequestReader::ReadPlain(const char* text, GroupingRequest* request,
                              ParsedRequest* parsed) {
  // The caller's own text is read: it lasts for the records only when the caller says so,
  // and only in an arena, whose records are gone by the end of the request.
  RequestHandler handler(request, parsed, &codes_, &spell_keys_, &episode_keys_,
                         kMaxRecursiveDepth,
                         text_lasts_for_request_ && RequestArena::Current() != nullptr);
  return ReadPlainJson(text, handler) && handler.root_is_object();
}

template <unsigned kFlags>
bool RequestReader::Parse(const char* text, std::size_t size, std::size_t max_depth,
                          GroupingRequest* request, ParsedRequest* parsed, bool* read) {
  // One copy of the text, parsed in place: escapes are decoded where they stand and every
  // name and code is a view of the copy while it is read.
  std::unique_ptr<char[]> own;
  char* copy = nullptr;
  if (RequestArena* arena = RequestArena::Current()) {
    copy = static_cast<char*>(arena->Allocate(size));
  } else {
    own.reset(new char[size]);
    copy = own.get();
  }
  std::memcpy(copy, text, size);

  // A copy in the arena lasts as long as the records made in it.
  RequestHandler handler(request, parsed, &codes_, &spell_keys_, &episode_keys_, max_depth,
                         copy != own.get());
  rapidjson::InsituStringStream stream(copy);
  *read = !reader_.Parse<kFlags>(stream, handler).IsError() && handler.root_is_object();
  return !handler.too_deep();
}

bool ReadRequest(const char* text, GroupingRequest* request, ParsedRequest* parsed) {
  RequestReader reader;
  return reader.Read(text, request, parsed);
}

}  // namespace tessel
