#include "answer_scan.h"

#include <cstdint>

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace tessel::tools {

namespace {

// Where the answer reader stands; anything else nests as kOther and is only counted through.
enum class Frame {
  kRoot,           // the answer object
  kSpellErrors,    // its "Errors" array
  kEpisodes,       // its "Episodes" array
  kEpisode,        // one episode object
  kEpisodeErrors,  // an episode's "Errors" array
  kError,          // one error object, of the spell or of an episode
  kOther,
};

// The member names that matter, recognised once in Key so that values need no text compare.
enum class Member {
  kOther, kSuccess, kHrg, kErrors, kEpisodes, kField, kMessage, kSpellDays, kSpellEpisodes
};

class AnswerHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, AnswerHandler> {
 public:
  explicit AnswerHandler(AnswerFacts* facts) : facts_(facts) {}

  bool Default() {
    member_ = Member::kOther;
    return true;
  }
  bool Bool(bool value) {
    if (member_ == Member::kSuccess) {
      facts_->has_success = true;
      facts_->success = value;
    }
    return Default();
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    if (member_ == Member::kHrg && Top() == Frame::kRoot) {
      facts_->has_spell_hrg = true;
      facts_->spell_hrg.assign(text, length);
    } else if (member_ == Member::kHrg) {
      facts_->episode_hrgs.emplace_back(text, length);
    } else if (member_ == Member::kSpellDays) {
      facts_->spell_days.assign(text, length);
    } else if (member_ == Member::kSpellEpisodes) {
      facts_->spell_episodes.assign(text, length);
    } else if (member_ == Member::kField) {
      field_.assign(text, length);
    } else if (member_ == Member::kMessage) {
      message_.assign(text, length);
    }
    return Default();
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    std::string_view name(text, length);
    member_ = Member::kOther;
    switch (Top()) {
      case Frame::kRoot:
        if (name == "Success") member_ = Member::kSuccess;
        if (name == "HRG") member_ = Member::kHrg;
        if (name == "Errors") member_ = Member::kErrors;
        if (name == "Episodes") member_ = Member::kEpisodes;
        if (name == "EpiDur") member_ = Member::kSpellDays;
        if (name == "EpiCount") member_ = Member::kSpellEpisodes;
        break;
      case Frame::kEpisode:
        if (name == "HRG") member_ = Member::kHrg;
        if (name == "Errors") member_ = Member::kErrors;
        break;
      case Frame::kError:
        if (name == "Field") member_ = Member::kField;
        if (name == "Message") member_ = Member::kMessage;
        break;
      default:
        break;
    }
    return true;
  }
  bool StartObject() {
    Frame top = Top();
    Frame next = Frame::kOther;
    if (depth_ == 0) {
      next = Frame::kRoot;
    } else if (top == Frame::kEpisodes) {
      next = Frame::kEpisode;
    } else if (top == Frame::kSpellErrors || top == Frame::kEpisodeErrors) {
      next = Frame::kError;
      field_.clear();
      message_.clear();
    }
    return Push(next);
  }
  bool EndObject(rapidjson::SizeType) {
    if (Top() == Frame::kError) facts_->errors.emplace_back(field_, message_);
    return Pop();
  }
  bool StartArray() {
    Frame top = Top();
    Frame next = Frame::kOther;
    if (top == Frame::kRoot && member_ == Member::kErrors) {
      next = Frame::kSpellErrors;
    } else if (top == Frame::kRoot && member_ == Member::kEpisodes) {
      next = Frame::kEpisodes;
    } else if (top == Frame::kEpisode && member_ == Member::kErrors) {
      next = Frame::kEpisodeErrors;
    }
    return Push(next);
  }
  bool EndArray(rapidjson::SizeType) { return Pop(); }

 private:
  // A well-formed answer nests five deep (answer, "Episodes", an episode, its "Errors", an
  // error); deeper nesting is only counted.
  static constexpr int kKeptDepth = 8;

  Frame Top() const {
    if (depth_ == 0) return Frame::kOther;
    return depth_ <= kKeptDepth ? frames_[depth_ - 1] : Frame::kOther;
  }
  bool Push(Frame frame) {
    if (depth_ < kKeptDepth) frames_[depth_] = frame;
    ++depth_;
    member_ = Member::kOther;
    return true;
  }
  bool Pop() {
    --depth_;
    member_ = Member::kOther;
    return true;
  }

  AnswerFacts* facts_;
  Frame frames_[kKeptDepth] = {};
  int depth_ = 0;
  Member member_ = Member::kOther;
  std::string field_;
  std::string message_;
};

// Stops reading as soon as the first top-level "Group" member has been seen.
class GroupHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, GroupHandler> {
 public:
  explicit GroupHandler(std::string* group) : group_(group) {}

  bool found() const { return found_; }

  bool Default() { return Value(); }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    if (depth_ == 1 && pending_) {
      group_->assign(text, length);
      found_ = true;
      return false;  // nothing else is needed: stop here
    }
    return Value();
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    if (depth_ == 1) pending_ = std::string_view(text, length) == "Group";
    return true;
  }
  bool StartObject() {
    if (depth_ == 0) {
      ++depth_;
      return true;
    }
    if (!Value()) return false;
    ++depth_;
    return true;
  }
  bool EndObject(rapidjson::SizeType) {
    --depth_;
    return true;
  }
  bool StartArray() {
    if (depth_ == 0) return false;  // the root is not an object
    if (!Value()) return false;
    ++depth_;
    return true;
  }
  bool EndArray(rapidjson::SizeType) {
    --depth_;
    return true;
  }

 private:
  // A value that is not the wanted string: a first "Group" of another type ends the search.
  bool Value() {
    if (depth_ == 0) return false;  // the root is a scalar
    if (depth_ == 1 && pending_) return false;
    return true;
  }

  std::string* group_;
  int depth_ = 0;
  bool pending_ = false;
  bool found_ = false;
};

}  // namespace

void AnswerFacts::Clear() {
  has_success = false;
  success = false;
  has_spell_hrg = false;
  spell_hrg.clear();
  episode_hrgs.clear();
  spell_days.clear();
  spell_episodes.clear();
  errors.clear();
}

void ScanAnswer(std::string_view answer, AnswerFacts* facts) {
  facts->Clear();
  AnswerHandler handler(facts);
  rapidjson::MemoryStream stream(answer.data(), answer.size());
  rapidjson::Reader reader;
  // A text that is not well-formed keeps what was read before the fault: answers come from the
  // plug-in, and the summary is a count, not a check.
  reader.Parse<rapidjson::kParseIterativeFlag>(stream, handler);
}

bool ScanRequestGroup(std::string_view request, std::string* group) {
  group->clear();
  GroupHandler handler(group);
  rapidjson::MemoryStream stream(request.data(), request.size());
  rapidjson::Reader reader;
  reader.Parse<rapidjson::kParseIterativeFlag>(stream, handler);
  if (!handler.found()) group->clear();
  return handler.found();
}

}  // namespace tessel::tools
