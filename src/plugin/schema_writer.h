// Writes the schema: which grouping methods exist, in a fixed order, with the fields each one
// reads and reports and the field hints of the attribute tables.
#ifndef TESSEL_PLUGIN_SCHEMA_WRITER_H_
#define TESSEL_PLUGIN_SCHEMA_WRITER_H_

#include <functional>
#include <string_view>

#include "method/mode_processor.h"
#include "plugin/json_writer.h"

namespace tessel {

// Finds a registered method by name; nullptr when it is not registered (or grouping is refused).
using ModeLookup = std::function<const IModeProcessor*(std::string_view name)>;

// Writes the whole schema object.
void WriteSchema(JsonWriter& writer, const ModeLookup& lookup);

}  // namespace tessel

#endif  // TESSEL_PLUGIN_SCHEMA_WRITER_H_
