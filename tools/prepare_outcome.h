// What a host makes of the plug-in's preparation report: reads the report's JSON and decides,
// for a person, whether grouping may go on. Tables that did not load always stop the command;
// damaged tables stop it unless the person said to go on anyway; methods that did not prepare
// are named in a warning and the command goes on, since the others still group.
#ifndef TESSEL_TOOLS_PREPARE_OUTCOME_H_
#define TESSEL_TOOLS_PREPARE_OUTCOME_H_

#include <string>
#include <string_view>
#include <vector>

namespace tessel::tools {

struct UnpreparedMethod {
  std::string group;
  std::string reason;  // "" when the plug-in gave none
};

struct PrepareOutcome {
  bool loaded = false;
  std::string error;
  std::vector<UnpreparedMethod> unprepared;  // in the report's order
  std::vector<std::string> damage;
};

// The flag a person gives to group with damaged tables all the same.
inline constexpr char kAllowDamagedFlag[] = "allow-damaged-tables";

// Reads the text of CS_PrepareReport. False when it is not such a report (then the host knows
// only the bool that CS_Prepare answered).
bool ReadPrepareOutcome(std::string_view json, PrepareOutcome* outcome);

// Says whether grouping may go on: false with `*error` set when it may not, and what else the
// person needs to know in `*warnings`. The texts are for "tessel: " to go before them and may
// go on over several lines. `prepared` is CS_Prepare's answer; `outcome` is null for a plug-in
// without the report.
bool AcceptPreparation(bool prepared, const PrepareOutcome* outcome, const std::string& folder,
                       bool allow_damaged, std::vector<std::string>* warnings,
                       std::string* error);

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_PREPARE_OUTCOME_H_
