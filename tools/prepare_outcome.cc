#include "prepare_outcome.h"

#include <rapidjson/document.h>

namespace tessel::tools {

namespace {

std::string StringMember(const rapidjson::Value& object, const char* name) {
  auto it = object.FindMember(name);
  if (it == object.MemberEnd() || !it->value.IsString()) return std::string();
  return std::string(it->value.GetString(), it->value.GetStringLength());
}

bool ReadMethods(const rapidjson::Value& methods, PrepareOutcome* outcome) {
  if (!methods.IsArray()) return false;
  for (const rapidjson::Value& method : methods.GetArray()) {
    if (!method.IsObject()) return false;
    auto prepared = method.FindMember("Prepared");
    if (prepared == method.MemberEnd() || !prepared->value.IsBool()) return false;
    if (prepared->value.GetBool()) continue;
    outcome->unprepared.push_back({StringMember(method, "Group"), StringMember(method, "Reason")});
  }
  return true;
}

bool ReadDamage(const rapidjson::Value& damage, PrepareOutcome* outcome) {
  if (!damage.IsArray()) return false;
  for (const rapidjson::Value& text : damage.GetArray()) {
    if (!text.IsString()) return false;
    outcome->damage.emplace_back(text.GetString(), text.GetStringLength());
  }
  return true;
}

std::string UnpreparedWarning(const PrepareOutcome* outcome, const std::string& folder) {
  std::string text = "warning: not every grouping method prepared with the tables in " + folder;
  if (!outcome) return text;
  for (const UnpreparedMethod& method : outcome->unprepared) {
    text += "\n  " + method.group + " did not prepare";
    if (!method.reason.empty()) text += ": " + method.reason;
  }
  return text;
}

std::string DamageLines(const PrepareOutcome& outcome) {
  std::string text;
  for (const std::string& line : outcome.damage) text += "\n  " + line;
  return text;
}

}  // namespace

bool ReadPrepareOutcome(std::string_view json, PrepareOutcome* outcome) {
  rapidjson::Document document;
  // Iterative, as every parse of the host: no text can run the stack out.
  document.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());
  if (document.HasParseError() || !document.IsObject()) return false;
  auto loaded = document.FindMember("Loaded");
  auto methods = document.FindMember("Methods");
  auto damage = document.FindMember("Damage");
  if (loaded == document.MemberEnd() || !loaded->value.IsBool() ||
      methods == document.MemberEnd() || damage == document.MemberEnd()) {
    return false;
  }
  PrepareOutcome read;
  read.loaded = loaded->value.GetBool();
  read.error = StringMember(document, "Error");
  if (!ReadMethods(methods->value, &read) || !ReadDamage(damage->value, &read)) return false;
  *outcome = std::move(read);
  return true;
}

bool AcceptPreparation(bool prepared, const PrepareOutcome* outcome, const std::string& folder,
                       bool allow_damaged, std::vector<std::string>* warnings,
                       std::string* error) {
  if (outcome && !outcome->loaded) {
    *error = "the tables in " + folder + " did not load: " +
             (outcome->error.empty() ? "the plug-in gave no reason" : outcome->error);
    // Damage in the files read before the failure often explains it (a cut list database
    // shows as rules naming lists it lacks).
    if (!outcome->damage.empty()) {
      *error += "\ntessel: damage seen in the tables read:" + DamageLines(*outcome);
    }
    return false;
  }
  if (outcome && !outcome->damage.empty()) {
    if (!allow_damaged) {
      *error = "the tables in " + folder + " are damaged:" + DamageLines(*outcome) +
               "\ntessel: to use these tables all the same, pass --" + kAllowDamagedFlag;
      return false;
    }
    warnings->push_back("warning: grouping with damaged tables in " + folder + ":" +
                        DamageLines(*outcome));
  }
  if (!prepared) warnings->push_back(UnpreparedWarning(outcome, folder));
  return true;
}

}  // namespace tessel::tools
