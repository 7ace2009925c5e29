// The life cycle every step object of a grouping method follows (the steps in src/refdata/
// follow it too; they cannot include this floor, so the check below is made by the methods
// that hold them):
//   bool Prepare(const ReferenceData& data, <what it reads>, std::string* error = nullptr);
//       Starts with Reset(), then binds what it needs (through StepBinder); other steps and
//       the attribute lists it reads are passed by pointer and held by pointer. False leaves
//       the step unprepared and, when `error` is given, names the step and what it could not
//       bind, for the method's PrepareFailure().
//   bool IsPrepared() const;
//   void Reset();           back to the unprepared state, holding no reference.
//   bool Run(Record&) const;  false when unprepared (nothing done) or when the step found
//       the record ungroupable; true otherwise. Steps with several entry points name them
//       Run<What> and keep that convention.
// A method holds its steps in one aggregate (`Steps`) and resets it in one statement at the
// start of every preparation, so that no step keeps a reference into a store loaded again.
#ifndef TESSEL_METHOD_STEP_LIFE_CYCLE_H_
#define TESSEL_METHOD_STEP_LIFE_CYCLE_H_

#include <type_traits>
#include <utility>

namespace tessel {

// True when `Step` has the const IsPrepared() and the Reset() of the life cycle.
template <typename Step, typename = void>
struct FollowsStepLifeCycle : std::false_type {};

template <typename Step>
struct FollowsStepLifeCycle<
    Step, std::void_t<decltype(std::declval<const Step&>().IsPrepared()),
                      decltype(std::declval<Step&>().Reset())>>
    : std::bool_constant<
          std::is_same_v<decltype(std::declval<const Step&>().IsPrepared()), bool>> {};

template <typename... Steps>
inline constexpr bool kAllFollowStepLifeCycle = (FollowsStepLifeCycle<Steps>::value && ...);

}  // namespace tessel

#endif  // TESSEL_METHOD_STEP_LIFE_CYCLE_H_
