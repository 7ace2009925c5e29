// Writes the answer to one request: the spell's success and errors, the spell outputs, then
// every episode with its id, success, errors and outputs, keys in their fixed order.
#ifndef TESSEL_PLUGIN_RESPONSE_WRITER_H_
#define TESSEL_PLUGIN_RESPONSE_WRITER_H_

#include "method/mode_processor.h"
#include "plugin/json_writer.h"
#include "plugin/output_plan.h"
#include "plugin/request_reader.h"
#include "record/grouping_request.h"

namespace tessel {

struct ResponseOutputs {
  bool grouped = false;  // the method's Group returned true
  const FieldList* spell_fields = nullptr;
  const FieldList* episode_fields = nullptr;
  // The same lists' plans, made when the method was prepared; without them the lists are
  // planned for this answer alone.
  const OutputPlan* spell_plan = nullptr;
  const OutputPlan* episode_plan = nullptr;
};

// Writes the members of the root object (the caller writes its braces).
void WriteResponseMembers(JsonWriter& writer, const GroupingRequest& request,
                          const ParsedRequest& parsed, const ResponseOutputs& outputs);

}  // namespace tessel

#endif  // TESSEL_PLUGIN_RESPONSE_WRITER_H_
