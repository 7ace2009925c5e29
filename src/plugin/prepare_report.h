// What the most recent preparation came to, as the host learns it through CS_PrepareReport:
// whether the tables loaded (and if not, why, in the loader's words), how each method fared,
// and the damage seen in table files that did load. The processor keeps one and replaces it
// on every Prepare; the writer turns it into one JSON object.
#ifndef TESSEL_PLUGIN_PREPARE_REPORT_H_
#define TESSEL_PLUGIN_PREPARE_REPORT_H_

#include <string>
#include <vector>

#include "plugin/json_writer.h"

namespace tessel {

struct MethodOutcome {
  std::string group;   // the method's name, as a request gives it in "Group"
  bool prepared = false;
  std::string reason;  // when not prepared: what it could not bind; "" otherwise
};

struct PrepareReport {
  bool loaded = false;
  std::string error;                    // when not loaded: why, for a person
  std::vector<MethodOutcome> methods;   // in the schema's order; empty when not loaded
  std::vector<std::string> damage;      // in file order

  // The report before any preparation.
  static PrepareReport NothingPrepared();
};

// {"Loaded":..,"Error":"..","Methods":[{"Group":"..","Prepared":..,"Reason":".."},..],
//  "Damage":[".."]}
void WritePrepareReport(JsonWriter& writer, const PrepareReport& report);

}  // namespace tessel

#endif  // TESSEL_PLUGIN_PREPARE_REPORT_H_
