#include "compact_scan.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "compact_cursor.h"

namespace tessel::tools {

namespace {

// Whether `name` is `word`, a word of up to eight bytes: one comparison of a whole number of
// its bytes, rather than a call.
template <std::size_t N>
bool Is(std::string_view name, const char (&word)[N]) {
  constexpr std::size_t kSize = N - 1;
  static_assert(kSize <= sizeof(uint64_t), "a longer word needs a longer comparison");
  if (name.size() != kSize) return false;
  uint64_t text = 0;
  uint64_t wanted = 0;
  std::memcpy(&text, name.data(), kSize);
  std::memcpy(&wanted, word, kSize);
  return text == wanted;
}

// Reads an answer as the plug-in writes it: an object whose members are strings, booleans,
// null or arrays of strings, but for "Errors", an array of objects of strings, and "Episodes",
// an array of objects of the same members as the answer's. The members that count are those
// ScanAnswer's reader counts, in the same frames and with the same effect when one is repeated
// or of another type; everything else is stepped over, and any other shape gives up.
class CompactAnswerReader : private CompactCursor {
 public:
  CompactAnswerReader(std::string_view answer, AnswerFactViews* facts)
      : CompactCursor(answer), facts_(*facts) {}

  bool Read() { return Answer() && AtEnd(); }

 private:
  enum class Member { kOther, kSuccess, kHrg, kErrors, kEpisodes, kSpellDays, kSpellEpisodes };

  static Member AnswerMember(std::string_view name) {
    switch (name.size()) {
      case 3:
        return Is(name, "HRG") ? Member::kHrg : Member::kOther;
      case 6:
        if (Is(name, "Errors")) return Member::kErrors;
        return Is(name, "EpiDur") ? Member::kSpellDays : Member::kOther;
      case 7:
        return Is(name, "Success") ? Member::kSuccess : Member::kOther;
      case 8:
        if (Is(name, "Episodes")) return Member::kEpisodes;
        return Is(name, "EpiCount") ? Member::kSpellEpisodes : Member::kOther;
      default:
        return Member::kOther;
    }
  }
  // In an episode only its "HRG" and "Errors" count.
  static Member EpisodeMember(std::string_view name) {
    if (Is(name, "HRG")) return Member::kHrg;
    return Is(name, "Errors") ? Member::kErrors : Member::kOther;
  }

  bool Answer() {
    if (!Take('{')) return false;
    if (Take('}')) return true;
    do {
      std::string_view name;
      std::string_view text;
      const Head head = MemberHead(&name, &text);
      if (head == Head::kNone) return false;
      const Member member = AnswerMember(name);
      if (head == Head::kNameAndString) {
        AnswerString(member, text);
      } else if (!AnswerValue(member)) {
        return false;
      }
    } while (Take(','));
    return Take('}');
  }
  // A member's value that is a plain string, already read.
  void AnswerString(Member member, std::string_view text) {
    switch (member) {
      case Member::kHrg:
        facts_.has_spell_hrg = true;
        facts_.spell_hrg = text;
        break;
      case Member::kSpellDays:
        facts_.spell_days = text;
        break;
      case Member::kSpellEpisodes:
        facts_.spell_episodes = text;
        break;
      default:  // "Success", "Errors" and "Episodes" count only as other types
        break;
    }
  }
  // A member's value that is not a plain string; the cursor is at its first byte. A string
  // here has an escape or does not end, and where it counts it is the full reader's.
  bool AnswerValue(Member member) {
    const char first = Peek();
    switch (member) {
      case Member::kSuccess:
        if (first == 't' || first == 'f') return Flag(first == 't');
        break;
      case Member::kHrg:
      case Member::kSpellDays:
      case Member::kSpellEpisodes:
        if (first == '"') return false;
        break;
      case Member::kErrors:
        if (first == '[') return Errors();
        break;
      case Member::kEpisodes:
        if (first == '[') return Episodes();
        break;
      case Member::kOther:
        break;
    }
    return SkipValue(first);
  }
  bool Flag(bool value) {
    if (!(value ? Word("true") : Word("false"))) return false;
    facts_.has_success = true;
    facts_.success = value;
    return true;
  }

  bool Episodes() {
    Take('[');
    if (Take(']')) return true;
    do {
      if (!Episode()) return false;
    } while (Take(','));
    return Take(']');
  }
  bool Episode() {
    if (!Take('{')) return false;
    if (Take('}')) return true;
    do {
      std::string_view name;
      std::string_view text;
      const Head head = MemberHead(&name, &text);
      if (head == Head::kNone) return false;
      const Member member = EpisodeMember(name);
      if (head == Head::kNameAndString) {
        if (member == Member::kHrg) facts_.episode_hrgs.push_back(text);
        continue;
      }
      const char first = Peek();
      if (member == Member::kHrg && first == '"') {
        return false;  // an HRG with an escape, or one that does not end
      } else if (member == Member::kErrors && first == '[') {
        if (!Errors()) return false;
      } else if (!SkipValue(first)) {
        return false;
      }
    } while (Take(','));
    return Take('}');
  }

  // The errors of the spell or of an episode, told in the order they come.
  bool Errors() {
    Take('[');
    if (Take(']')) return true;
    do {
      if (!Error()) return false;
    } while (Take(','));
    return Take(']');
  }
  bool Error() {
    if (!Take('{')) return false;
    std::string_view field;
    std::string_view message;
    if (!Take('}')) {
      do {
        std::string_view name;
        std::string_view text;
        const Head head = MemberHead(&name, &text);
        if (head == Head::kNone) return false;
        const bool counted = Is(name, "Field") || Is(name, "Message");
        if (head == Head::kName) {
          // Not a plain string: one that counts is the full reader's, and so is any other type.
          if (counted || !SkipString()) return false;
          continue;
        }
        if (Is(name, "Field")) {
          field = text;
        } else if (Is(name, "Message")) {
          message = text;
        }
      } while (Take(','));
      if (!Take('}')) return false;
    }
    facts_.errors.emplace_back(field, message);
    return true;
  }

  // A value that counts for nothing, of a shape the plug-in writes; `first` is its first byte.
  bool SkipValue(char first) {
    switch (first) {
      case '"':
        return SkipString();
      case 't':
        return Word("true");
      case 'f':
        return Word("false");
      case 'n':
        return Word("null");
      case '[':
        return SkipStrings();
      default:
        return false;
    }
  }
  bool SkipStrings() {
    Take('[');
    if (Take(']')) return true;
    do {
      if (!SkipString()) return false;
    } while (Take(','));
    return Take(']');
  }

  AnswerFactViews& facts_;
};

}  // namespace

void AnswerFactViews::Clear() {
  has_success = false;
  success = false;
  has_spell_hrg = false;
  spell_hrg = {};
  episode_hrgs.clear();
  spell_days = {};
  spell_episodes = {};
  errors.clear();
}

bool ScanCompactAnswer(std::string_view answer, AnswerFactViews* facts) {
  facts->Clear();
  return CompactAnswerReader(answer, facts).Read();
}

bool ScanCompactRequestGroup(std::string_view request, std::string_view* group) {
  // {"Group": as the eight bytes {"Group" and the colon, compared as they stand.
  constexpr char kHead[] = "{\"Group\"";
  static_assert(sizeof(kHead) - 1 == sizeof(uint64_t), "the head is one word");
  if (request.size() <= sizeof(uint64_t) + 1 || request[sizeof(uint64_t)] != ':') return false;
  uint64_t head;
  uint64_t wanted;
  std::memcpy(&head, request.data(), sizeof(head));
  std::memcpy(&wanted, kHead, sizeof(wanted));
  if (head != wanted) return false;
  CompactCursor cursor(request.substr(sizeof(uint64_t) + 1));
  return cursor.PlainString(group);
}

}  // namespace tessel::tools
