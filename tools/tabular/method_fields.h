// What the tabular layer knows of one grouping method, read from the schema text that
// CS_GetSchema gives: its input episode fields (single or list, required or not) and the
// fields it reports for the spell and for each episode, all in schema order. Nothing here is
// written by hand for a method, so every method the plug-in offers works the same way.
#ifndef TESSEL_TOOLS_TABULAR_METHOD_FIELDS_H_
#define TESSEL_TOOLS_TABULAR_METHOD_FIELDS_H_

#include <string>
#include <string_view>
#include <vector>

namespace tessel::tabular {

struct FieldInfo {
  std::string name;
  bool is_list = false;   // "stringarray" in the schema
  bool required = false;  // "required": "true"
};

struct MethodFields {
  std::string name;
  int max_episodes = 1;
  bool hide_spell_output = true;
  // The episode's, without "Id", then those of the other methods (never required here).
  std::vector<FieldInfo> inputs;
  std::vector<FieldInfo> spell_outputs;    // without "Id" and "Errors"
  std::vector<FieldInfo> episode_outputs;  // without "Id" and "Errors"
};

// The method named `method` (exactly, as in the schema) from `schema`. False with *error set
// when the text is not a schema or has no such method (the error then names the methods it has).
bool ReadMethodFields(std::string_view schema, const std::string& method, MethodFields* fields,
                      std::string* error);

}  // namespace tessel::tabular

#endif  // TESSEL_TOOLS_TABULAR_METHOD_FIELDS_H_
