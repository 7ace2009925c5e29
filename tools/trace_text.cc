#include "trace_text.h"

#include <rapidjson/document.h>

namespace tessel::tools {

namespace {

using Value = rapidjson::Value;

std::string_view TextOf(const Value& object, const char* key) {
  if (!object.IsObject()) return {};
  auto it = object.FindMember(key);
  if (it == object.MemberEnd() || !it->value.IsString()) return {};
  return std::string_view(it->value.GetString(), it->value.GetStringLength());
}

bool FlagOf(const Value& object, const char* key) {
  auto it = object.FindMember(key);
  return it != object.MemberEnd() && it->value.IsBool() && it->value.GetBool();
}

const Value* MemberOf(const Value& object, const char* key) {
  if (!object.IsObject()) return nullptr;
  auto it = object.FindMember(key);
  return it == object.MemberEnd() ? nullptr : &it->value;
}

std::string NumberOf(const Value& object, const char* key) {
  const Value* value = MemberOf(object, key);
  return value && value->IsInt64() ? std::to_string(value->GetInt64()) : "?";
}

// "(absent)", a quoted text, or a list of quoted texts.
std::string Shown(const Value* value) {
  if (!value || value->IsNull()) return "(absent)";
  if (value->IsString()) return "\"" + std::string(value->GetString()) + "\"";
  if (value->IsArray()) {
    std::string text = "[";
    for (const Value& element : value->GetArray()) {
      if (text.size() > 1) text += ", ";
      text += Shown(&element);
    }
    return text + "]";
  }
  if (value->IsBool()) return value->GetBool() ? "true" : "false";
  return "?";
}

class TraceWriter {
 public:
  TraceWriter(const TableRows& rows, std::string* out) : rows_(rows), out_(*out) {}

  void Events(const Value& events, int depth) {
    if (!events.IsArray()) return;
    for (const Value& event : events.GetArray()) {
      if (MemberOf(event, "Step")) {
        FlushRule(depth);
        Step(event, depth);
      } else {
        Event(event, depth);
      }
    }
    FlushRule(depth);
  }

 private:
  void Line(int depth, const std::string& text) {
    out_.append(static_cast<std::size_t>(depth) * 2, ' ');
    out_ += text;
    out_ += '\n';
  }

  // " (FILE row N)" for a row fact, and the row itself below when `quote` and it is known.
  std::string RowName(const Value* row) const {
    if (!row || !row->IsObject()) return "";
    const Value* number = MemberOf(*row, "Row");
    if (!number || !number->IsInt64() || number->GetInt64() <= 0) return "";
    return " (" + std::string(TextOf(*row, "File")) + " row " +
           std::to_string(number->GetInt64()) + ")";
  }

  void Quote(const Value* row, int depth) {
    if (!row || !row->IsObject()) return;
    const Value* number = MemberOf(*row, "Row");
    if (!number || !number->IsInt64()) return;
    std::string_view text = rows_.Row(TextOf(*row, "File"), static_cast<long>(number->GetInt64()));
    if (!text.empty()) Line(depth, "| " + std::string(text));
  }

  void Step(const Value& step, int depth) {
    std::string line = std::string(TextOf(step, "Step")) + " (" +
                       std::string(TextOf(step, "Record")) + ")";
    if (const Value* result = MemberOf(step, "Result")) line += " -> " + Shown(result);
    Line(depth, line);
    if (const Value* events = MemberOf(step, "Events")) Events(*events, depth + 1);
  }

  // A rule's clauses come before the verdict on the rule; the clause that failed is kept
  // and told with the verdict, or with the group or entry the rule belongs to.
  void FlushRule(int depth) {
    if (pending_rule_.empty()) return;
    Line(depth, pending_rule_);
    pending_rule_.clear();
    failed_clause_.clear();
  }

  void Event(const Value& event, int depth) {
    const std::string_view kind = TextOf(event, "Event");
    if (kind == "Clause") {
      if (!FlagOf(event, "Holds")) {
        failed_clause_ = "fails at " + std::string(TextOf(event, "Type")) + " on " +
                         std::string(TextOf(event, "Item")) + RowName(MemberOf(event, "Row"));
      }
      return;
    }
    if (kind == "Rule") {
      FlushRule(depth);
      const bool holds = FlagOf(event, "Holds");
      pending_rule_ = "rule " + std::string(TextOf(event, "Rule")) +
                      (holds ? " holds" : " does not hold");
      if (!holds && !failed_clause_.empty()) pending_rule_ += ": " + failed_clause_;
      pending_holds_detail_ = holds ? "" : failed_clause_;
      return;
    }
    if (kind == "Group" || kind == "Entry") {
      // The verdict just before is this group's or entry's own rule.
      const std::string detail = pending_holds_detail_;
      pending_rule_.clear();
      failed_clause_.clear();
      pending_holds_detail_.clear();
      std::string line = kind == "Group"
                             ? "group " + NumberOf(event, "Group")
                             : "entry " + std::string(TextOf(event, "HRG"));
      line += ", rule " + std::string(TextOf(event, "Rule")) + RowName(MemberOf(event, "Row"));
      line += FlagOf(event, "Holds") ? ": holds" : ": does not hold";
      if (!detail.empty()) line += " (" + detail + ")";
      Line(depth, line);
      return;
    }
    FlushRule(depth);
    if (kind == "Chosen") {
      if (FlagOf(event, "None")) {
        Line(depth, "chose nothing: no entry holds");
        return;
      }
      std::string line = "chose " + std::string(TextOf(event, "HRG"));
      if (!TextOf(event, "ErrorCode").empty()) {
        line += " (error code " + std::string(TextOf(event, "ErrorCode")) + ")";
      }
      Line(depth, line + RowName(MemberOf(event, "Row")));
      Quote(MemberOf(event, "Row"), depth + 1);
    } else if (kind == "Lookup") {
      Line(depth, "looked up " + Shown(MemberOf(event, "Code")) +
                      (FlagOf(event, "Found") ? "" : ": no trigger groups"));
    } else if (kind == "Groups") {
      Line(depth, NumberOf(event, "Count") +
                      " trigger group(s)" + (FlagOf(event, "DGVP") ? ", DGVP mode" : ""));
    } else if (kind == "Combination") {
      Line(depth, "combination of " + Shown(MemberOf(event, "Code")) + " at " +
                      NumberOf(event, "Position") + " into " +
                      Shown(MemberOf(event, "Into")) + ", rule " +
                      std::string(TextOf(event, "Rule")) + RowName(MemberOf(event, "Row")));
      Quote(MemberOf(event, "Row"), depth + 1);
    } else if (kind == "Field") {
      std::string line = "field " + std::string(TextOf(event, "Field")) +
                         (FlagOf(event, "Valid") ? ": valid" : ": not valid");
      if (!TextOf(event, "List").empty()) {
        line += " (list " + std::string(TextOf(event, "List")) + " of " +
                std::string(TextOf(event, "File")) + ")";
      }
      Line(depth, line);
    } else if (kind == "Set") {
      const char* what = MemberOf(event, "List") ? "List" : "Item";
      Line(depth, std::string(TextOf(event, "Record")) + ": " +
                      std::string(TextOf(event, what)) + " " + Shown(MemberOf(event, "Old")) +
                      " -> " + Shown(MemberOf(event, "New")));
    } else if (kind == "Success") {
      Line(depth, std::string(TextOf(event, "Record")) + ": success " +
                      Shown(MemberOf(event, "Old")) + " -> " + Shown(MemberOf(event, "New")));
    } else if (kind == "Error" || kind == "ErrorWithdrawn") {
      std::string line = std::string(kind == "Error" ? "error" : "error withdrawn") + " on " +
                         std::string(TextOf(event, "Record")) + " by " +
                         std::string(TextOf(event, "RaisedBy")) + ": " +
                         std::string(TextOf(event, "Field")) + ": " +
                         std::string(TextOf(event, "Message"));
      if (!TextOf(event, "Value").empty()) line += " (" + Shown(MemberOf(event, "Value")) + ")";
      Line(depth, line);
    } else {
      Line(depth, std::string(kind));
    }
  }

  const TableRows& rows_;
  std::string& out_;
  std::string pending_rule_;
  std::string failed_clause_;
  std::string pending_holds_detail_;
};

}  // namespace

bool DescribeTrace(std::string_view trace, const TableRows& rows, std::string* text,
                   std::string* error) {
  rapidjson::Document document;
  document.Parse(trace.data(), trace.size());
  if (document.HasParseError() || !document.IsObject() || !MemberOf(document, "Steps")) {
    *error = "the plug-in's trace is not a trace object";
    return false;
  }
  text->clear();
  std::string group(TextOf(document, "Group"));
  *text += group.empty() ? "Trace of a request that names no grouping method"
                         : "Trace of the " + group + " request";
  if (const Value* records = MemberOf(document, "Records"); records && records->IsArray()) {
    for (const Value& record : records->GetArray()) {
      *text += "; " + std::string(TextOf(record, "Record")) + " " +
               Shown(MemberOf(record, "Id"));
    }
  }
  *text += "\n";
  TraceWriter writer(rows, text);
  writer.Events(*MemberOf(document, "Steps"), 1);
  return true;
}

}  // namespace tessel::tools
