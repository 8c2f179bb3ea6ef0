#include "host/describe/ExplainAccount.h"

#include <rapidjson/document.h>

#include <string>
#include <string_view>
#include <vector>

namespace marrowby::host {
namespace {

using Value = rapidjson::Value;

std::string text(const Value& object, const char* name) {
  if (!object.IsObject()) return {};
  auto it = object.FindMember(name);
  if (it == object.MemberEnd()) return {};
  if (it->value.IsString()) return std::string(it->value.GetString(), it->value.GetStringLength());
  if (it->value.IsInt64()) return std::to_string(it->value.GetInt64());
  return {};
}

bool has(const Value& object, const char* name) {
  return object.IsObject() && object.HasMember(name) && !object[name].IsNull();
}

bool flag(const Value& object, const char* name) {
  return has(object, name) && object[name].IsBool() && object[name].GetBool();
}

int64_t number(const Value& object, const char* name) {
  return has(object, name) && object[name].IsInt64() ? object[name].GetInt64() : 0;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// "K297, N179", or "(none)" for an empty list; an empty text shows as "".
std::string joined(const Value& array) {
  if (array.IsString()) {
    return array.GetStringLength() ? std::string(array.GetString(), array.GetStringLength()) : "\"\"";
  }
  if (!array.IsArray()) return "(absent)";
  if (array.Empty()) return "(none)";
  std::string out;
  for (const Value& element : array.GetArray()) {
    if (!out.empty()) out += ", ";
    if (!element.IsString()) out += "?";
    else if (element.GetStringLength() == 0) out += "\"\"";
    else out.append(element.GetString(), element.GetStringLength());
  }
  return out;
}

// What a flag letter says about where the HRG came from.
std::string_view flagSource(const std::string& letter) {
  if (letter == "M") return "trauma";
  if (letter == "B") return "burn";
  if (letter == "P") return "procedure";
  if (letter == "G") return "exception";
  if (letter == "D") return "diagnosis";
  if (letter == "O") return "attendance";
  return {};
}

// One condition: what it read, what it asked and whether it held.
std::string condition(const Value& c) {
  const std::string type = text(c, "Type");
  const std::string answer = flag(c, "Held") ? " -> yes" : " -> no";
  if (type == "True") return "always" + answer;
  const std::string item = text(c, "Item");
  const std::string list = has(c, "List") ? "list " + quoted(text(c, "List")) : "no list";
  const int64_t first = number(c, "First");
  const int64_t last = number(c, "Last");
  const std::string window = first == last ? "(" + std::to_string(first) + ")"
                                           : "(" + std::to_string(first) + "-" + std::to_string(last) + ")";
  const std::string read = has(c, "Read") ? joined(c["Read"]) : "(absent)";
  std::string listed;
  if (has(c, "Listed") && c["Listed"].IsArray() && !c["Listed"].Empty()) {
    for (const Value& entry : c["Listed"].GetArray()) {
      listed += listed.empty() ? "" : ", ";
      listed += text(entry, "Code") + "=" + text(entry, "Value");
    }
    listed = " [listed: " + listed + "]";
  }
  const std::string threshold = text(c, "Threshold");
  if (type == "DataItemInList" || type == "AllDataItemInList") {
    const bool array = has(c, "Read") && c["Read"].IsArray();
    std::string s = item + (array ? window : "") + " = " + read;
    if (has(c, "ReadOld")) s += " (old: " + joined(c["ReadOld"]) + ")";
    const std::string verb = type == "AllDataItemInList" ? " any in " : " in ";
    return s + verb + list + listed + answer;
  }
  if (type == "SumListValues" || type == "SumDistinctValues") {
    const std::string what = type == "SumListValues" ? "sum of " : "distinct sum of ";
    return what + item + window + " = " + read + " in " + list + listed + " >= " + threshold + answer;
  }
  if (type == "NestedDataItemInList") {
    return "run of " + threshold + " in " + item + window + " = " + read + " by " + list + listed +
           answer;
  }
  if (type == "RelDataItemInList" || type == "NextDataItemInList") {
    if (!has(c, "After")) return item + " is not the gate item" + answer;
    const std::string where = type == "RelDataItemInList" ? " after [" : " next after [";
    return item + where + text(c, "After") + "] = " + read + " in " + list + listed + answer;
  }
  return type + " " + item + answer;
}

std::string conditions(const Value& event) {
  if (!has(event, "Conditions") || !event["Conditions"].IsArray() || event["Conditions"].Empty()) {
    return "(no conditions)";
  }
  std::string out;
  for (const Value& c : event["Conditions"].GetArray()) {
    if (!out.empty()) out += "; ";
    out += condition(c);
  }
  return out;
}

std::string rule(const Value& event) {
  return has(event, "Rule") ? quoted(text(event, "Rule")) : "(none)";
}

std::string recordLabel(const Value& event) {
  if (text(event, "Record") != "episode") return "spell";
  std::string label = "episode " + text(event, "Episode");
  if (has(event, "Id") && text(event, "Id") != text(event, "Episode")) {
    label += " (Id " + text(event, "Id") + ")";
  }
  return label;
}

// The lines of one step of one record.
struct Block {
  std::string record;
  std::string step;
  std::vector<std::string> lines;  // each already indented below the step
  std::string summary;             // on the step's own line
  int errors = 0;
  std::string hrg, flagLetter;
  bool nested = false;  // a step run by the step before it
};

class Account {
 public:
  void add(const Value& event) {
    const std::string kind = text(event, "Event");
    const std::string record = recordLabel(event);
    const std::string step = text(event, "Step");
    if (kind == "trace cut") {
      line("... the trace was cut after " + text(event, "Events") + " events");
      return;
    }
    if (kind == "step" || blocks_.empty() || blocks_.back().record != record ||
        blocks_.back().step != step) {
      blocks_.push_back(Block{record, step, {}, {}, 0, {}, {}, has(event, "Within")});
      if (kind == "step") return;
    }
    Block& block = blocks_.back();
    if (kind == "error") {
      ++block.errors;
      std::string s = "error: " + text(event, "Field") + " " + text(event, "Message");
      const std::string value = text(event, "Value");
      const std::string index = text(event, "Index");
      if (!index.empty()) s += " at [" + index + "]";
      if (!value.empty()) s += " (" + value + ")";
      if (has(event, "Check")) {
        s += ", by the field check of " + text(event, "Item") +
             (has(event, "List") ? " against list " + quoted(text(event, "List")) : "");
      }
      line(s);
    } else if (kind == "lookup") {
      if (number(event, "Rows") == 0) {
        line(has(event, "Section") ? "code " + text(event, "Code") + " has no rows in section " +
                                         quoted(text(event, "Section")) + ", type " +
                                         quoted(text(event, "Type"))
                                   : "no rows to try");
        return;
      }
      std::string s = "section " + quoted(text(event, "Section")) + ", type " +
                      quoted(text(event, "Type")) + ", code " + text(event, "Code") +
                      " opened the lookup";
      if (has(event, "GateItem") && has(event, "GatePosition")) {
        s += " (" + text(event, "GateItem") + "[" + text(event, "GatePosition") + "])";
      }
      if (has(event, "ExcludeDGVP")) s += ", dominant " + text(event, "ExcludeDGVP") + " set aside";
      line(s);
      gateHeld_ = true;
      gate_ = "(none)";
    } else if (kind == "gate") {
      gate_ = rule(event);
      gateHeld_ = flag(event, "Held");
      if (!gateHeld_) {
        const std::string rows = text(event, "FirstRow") == text(event, "LastRow")
                                     ? "row " + text(event, "FirstRow")
                                     : "rows " + text(event, "FirstRow") + "-" + text(event, "LastRow");
        line("  " + rows + "  gate " + gate_ + " failed: " + conditions(event));
      }
    } else if (kind == "row") {
      line("  row " + text(event, "Row") + "  HRG " + text(event, "HRG") + "  gate " + gate_ +
           " held; entry " + rule(event) + ": " + conditions(event));
    } else if (kind == "chosen") {
      std::string s = "  -> row " + text(event, "Row") + " chosen: HRG " + text(event, "HRG");
      if (!text(event, "ErrorCode").empty()) s += ", error code " + text(event, "ErrorCode");
      line(s);
    } else if (kind == "none chosen") {
      line("  -> no row chosen");
    } else if (kind == "rule") {
      line("rule " + rule(event) + (flag(event, "Held") ? " held: " : " failed: ") + conditions(event));
    } else if (kind == "codes consumed") {
      std::string codes;
      if (has(event, "Codes") && event["Codes"].IsArray()) {
        for (const Value& c : event["Codes"].GetArray()) {
          codes += codes.empty() ? "" : ", ";
          codes += text(c, "Code") + " [" + text(c, "Index") + "]";
        }
      }
      line("consumed " + codes);
    } else if (kind == "code combined") {
      line(text(event, "Code") + " [" + text(event, "Index") + "] combined into " +
           text(event, "CombinedCode"));
    } else if (kind == "wrote") {
      const std::string item = text(event, "Item");
      const std::string value = has(event, "Value") ? joined(event["Value"]) : "(removed)";
      if (item == "HRG") block.hrg = value;
      if (item == "GroupingMethodFlag") block.flagLetter = value;
      line("wrote " + item + " = " + value);
    } else if (kind == "engine error") {
      line("engine error" + (has(event, "Rule") ? " in rule " + rule(event) : std::string()) + ": " +
           text(event, "Message"));
    } else if (kind == "failed") {
      line("the run failed: the answer has no output fields");
    } else {
      line(kind);
    }
  }

  std::string render() {
    // A check's errors include those of the steps it ran.
    for (std::size_t i = blocks_.size(); i-- > 1;) {
      if (blocks_[i].nested && blocks_[i].record == blocks_[i - 1].record) {
        blocks_[i - 1].errors += blocks_[i].errors;
      }
    }
    std::string out;
    std::string record;
    for (const Block& block : blocks_) {
      if (block.record != record) {
        record = block.record;
        out += "  " + record + "\n";
      }
      const std::string indent = block.nested ? "      " : "    ";
      out += indent + block.step + ":" + summary(block) + "\n";
      for (const std::string& l : block.lines) out += indent + "  " + l + "\n";
    }
    return out;
  }

 private:
  void line(std::string s) {
    if (blocks_.empty()) blocks_.push_back(Block{"spell", "request", {}, {}, 0, {}, {}, false});
    blocks_.back().lines.push_back(std::move(s));
  }

  static std::string summary(const Block& block) {
    if (block.step == "HRG assembly" && block.flagLetter == "U") {
      return " " + block.hrg + ": not grouped (flag U)";
    }
    if (block.step == "HRG assembly" && !block.hrg.empty()) {
      const std::string_view source = flagSource(block.flagLetter);
      std::string s = " " + block.hrg;
      if (!source.empty()) s += " from the " + std::string(source);
      return s + (block.flagLetter.empty() ? "" : " (flag " + block.flagLetter + ")");
    }
    if (block.step.find("check") != std::string::npos) {
      if (block.errors == 0) return " ok";
      return " " + std::to_string(block.errors) + (block.errors == 1 ? " error" : " errors");
    }
    return block.lines.empty() ? " no change to the answer" : "";
  }

  std::vector<Block> blocks_;
  std::string gate_ = "(none)";
  bool gateHeld_ = true;
};

// "spell S1 (APC, 1 episode) -> HRG FZ91C, flag D".
std::string headline(const Value& request, const Value& answer) {
  const Value* spell = request.IsObject() && request.HasMember("Spell") ? &request["Spell"] : nullptr;
  std::string id = text(answer, "Id");
  if (id.empty() && spell) id = text(*spell, "Id");
  const std::string mode = text(request, "Group");
  std::size_t episodes = 0;
  if (has(answer, "Episodes") && answer["Episodes"].IsArray()) episodes = answer["Episodes"].Size();
  std::string s = "spell" + (id.empty() ? std::string() : " " + id) + " (" +
                  (mode.empty() ? "no mode" : mode) + ", " + std::to_string(episodes) +
                  (episodes == 1 ? " episode" : " episodes") + ") -> ";
  if (!answer.ObjectEmpty() && !flag(answer, "Success")) s += "not grouped, ";
  if (has(answer, "HRG")) {
    s += "HRG " + text(answer, "HRG");
    if (has(answer, "GroupingMethodFlag")) s += ", flag " + text(answer, "GroupingMethodFlag");
  } else if (episodes > 0) {
    std::string hrgs;
    for (const Value& episode : answer["Episodes"].GetArray()) {
      hrgs += hrgs.empty() ? "" : ", ";
      hrgs += has(episode, "HRG") ? text(episode, "HRG") : "(none)";
    }
    s += (episodes == 1 ? "HRG " : "HRGs ") + hrgs;
  } else {
    s += "no answer";
  }
  const std::size_t errors = has(answer, "Errors") && answer["Errors"].IsArray() ? answer["Errors"].Size() : 0;
  if (errors) s += "; " + std::to_string(errors) + (errors == 1 ? " spell error" : " spell errors");
  return s;
}

}  // namespace

std::string explainAccount(const std::string& request, const std::string& answer) {
  rapidjson::Document parsedAnswer;
  if (parsedAnswer.Parse(answer.c_str()).HasParseError() || !parsedAnswer.IsObject()) return {};
  rapidjson::Document parsedRequest;
  parsedRequest.Parse(request.c_str());
  const Value empty(rapidjson::kObjectType);
  const Value& requestRoot = parsedRequest.HasParseError() ? empty : parsedRequest;
  std::string out = headline(requestRoot, parsedAnswer) + "\n";
  Account account;
  if (has(parsedAnswer, "Trace") && parsedAnswer["Trace"].IsArray()) {
    for (const Value& event : parsedAnswer["Trace"].GetArray()) account.add(event);
  }
  return out + account.render();
}

}  // namespace marrowby::host
