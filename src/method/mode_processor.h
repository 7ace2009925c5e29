// The interface of a grouping method. The Processor owns one object per method, registers it
// under Name() and calls Prepare after every load of the reference data; Group then works on
// one request at a time; PrepareFailure says why the last preparation failed. Not
// thread-safe: the host serialises calls.
#ifndef TESSEL_METHOD_MODE_PROCESSOR_H_
#define TESSEL_METHOD_MODE_PROCESSOR_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "record/grouping_request.h"
#include "refdata/reference_data.h"

namespace tessel {

using FieldList = std::vector<std::string>;

class IModeProcessor {
 public:
  virtual ~IModeProcessor() = default;
  virtual const char* Name() const = 0;
  virtual const char* Description() const = 0;
  // Builds validators and step objects over `data`, discarding those of an earlier
  // preparation first; true when the method is ready. References into `data` stay valid
  // until it is loaded again, when Prepare must run again.
  virtual bool Prepare(const ReferenceData* data) = 0;
  // After a Prepare that returned false: what the method could not bind, for a person (for
  // example the logic name and trigger field it looked for). "" when it has nothing to say.
  virtual std::string PrepareFailure() const { return ""; }
  // Validates and groups one spell in place. False only when the method cannot group at all.
  virtual bool Group(GroupingRequest* request) = 0;
  // The four field lists; the pointers stay valid for the object's lifetime.
  virtual const FieldList* OutputSpellFields() const = 0;
  virtual const FieldList* OutputEpisodeFields() const = 0;
  virtual const FieldList* InputSpellFields() const = 0;
  virtual const FieldList* InputEpisodeFields() const = 0;
  virtual int32_t MaxEpisodes() const = 0;
  virtual bool HideSpellOutput() const = 0;
};

// Holds the four field lists that every method keeps and answers the four list slots, and
// runs every preparation the same way: the method's steps are reset first (so that none keeps
// a reference into a store loaded again), then prepared in the method's order; the first step
// that cannot bind what it needs ends the preparation, and its reason is kept for
// PrepareFailure ("CodeDeleteLogic could not bind code list "Approach""; the report and the
// host name the method beside it).
class ModeProcessorBase : public IModeProcessor {
 public:
  bool Prepare(const ReferenceData* data) final {
    prepare_failure_.clear();
    ResetSteps();
    std::string error;
    const bool prepared = data ? PrepareSteps(*data, &error) : false;
    if (!data) error = "no tables have been loaded";
    // Every step names what it missed; the fallback keeps a failure from ever reading as "".
    if (!prepared) prepare_failure_ = error.empty() ? "a step did not prepare" : std::move(error);
    return prepared;
  }
  std::string PrepareFailure() const override { return prepare_failure_; }

  const FieldList* OutputSpellFields() const override { return &output_spell_fields_; }
  const FieldList* OutputEpisodeFields() const override { return &output_episode_fields_; }
  const FieldList* InputSpellFields() const override { return &input_spell_fields_; }
  const FieldList* InputEpisodeFields() const override { return &input_episode_fields_; }

 protected:
  // Back to nothing prepared, in one statement over the method's aggregate of steps.
  virtual void ResetSteps() = 0;
  // Prepares the steps over `data` in the method's order; false at the first that fails,
  // with *error saying what it could not bind.
  virtual bool PrepareSteps(const ReferenceData& data, std::string* error) = 0;

  // Empties all four lists and fills three of them (input spell fields stay empty in every
  // method), so that a repeated preparation lists every name once.
  void SetFieldLists(FieldList input_episode, FieldList output_spell, FieldList output_episode) {
    input_spell_fields_.clear();
    input_episode_fields_ = std::move(input_episode);
    output_spell_fields_ = std::move(output_spell);
    output_episode_fields_ = std::move(output_episode);
  }

  FieldList output_spell_fields_;
  FieldList output_episode_fields_;
  FieldList input_spell_fields_;
  FieldList input_episode_fields_;

 private:
  std::string prepare_failure_;
};

}  // namespace tessel

#endif  // TESSEL_METHOD_MODE_PROCESSOR_H_
