// Writes a large JSON-lines activity file for throughput runs: the sample requests of every mode
// (data/demo/requests/*.jsonl), repeated in turn with fresh spell identifiers until the file holds
// at least the asked number of episodes. With --csv it also writes the same requests as one CSV
// file, as a data team would export them for "marrowby group": one row per episode, SpellId, Id
// and Group, then every episode field met in the samples in the order first met (apc, nac, em,
// acc, ncc, pcc, nrd), a list field as numbered columns up to the longest list met, an empty cell
// where the episode has no such field.
//   bench_generate_activity EPISODES OUTPUT.jsonl [REQUESTS_FOLDER] [--csv OUTPUT.csv]
//
// CSV holds less than JSON: an empty cell is an absent field, so an empty text, an empty list and
// the empty elements that end a list are lost, and a value that is no text is written as its JSON
// text. What the samples hold of these is counted and named on standard error, so a difference
// between the answers of the two files can be told from a fault of the reader.
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/input/CsvReader.h"

namespace {

struct Sample {
  std::string before;  // the line up to and including the spell's "Id":"
  std::string after;   // the rest of the line after the spell identifier
  std::size_t episodes = 0;
  std::string line;    // the whole line, for its CSV rows
  std::vector<std::string> csvRows;  // one per episode: the row after its SpellId cell
};

// Splits a request line at its spell identifier; false for a line without one.
bool readSample(const std::string& line, Sample& sample) {
  const std::string marker = "\"Spell\":{\"Id\":\"";
  const std::size_t at = line.find(marker);
  if (at == std::string::npos) return false;
  const std::size_t start = at + marker.size();
  const std::size_t end = line.find('"', start);
  if (end == std::string::npos) return false;
  sample.before = line.substr(0, start);
  sample.after = line.substr(end);
  sample.line = line;
  // Every episode object carries exactly one "Id" besides the spell's.
  for (std::size_t p = line.find("{\"Id\":\"", end); p != std::string::npos; p = line.find("{\"Id\":\"", p + 1)) {
    ++sample.episodes;
  }
  // Episodes without an "Id" still count: the sample of an episode without one is rare enough.
  if (sample.episodes == 0) sample.episodes = 1;
  return true;
}

// What the samples hold that a CSV cell cannot carry as it is.
struct CsvLosses {
  std::size_t emptyTexts = 0;       // a field "" read back as absent (an element keeps its place)
  std::size_t emptyLists = 0;       // [] read back as an absent field
  std::size_t trailingEmpty = 0;    // empty elements at the end of a list, dropped on reading
  std::size_t nonTexts = 0;         // numbers, true/false, null, objects: written as JSON text
  std::size_t otherMembers = 0;     // request or spell members besides Group, Spell.Id, Episodes
  std::size_t spellsWithoutRows = 0;  // no JSON, no episode array, or an empty one: no row
  std::size_t episodesNotObjects = 0; // an episode that is no object: no row

  void report(std::ostream& out) const {
    const std::pair<std::size_t, const char*> kinds[] = {
        {emptyTexts, "empty texts (read back as absent)"},
        {emptyLists, "empty lists (read back as absent)"},
        {trailingEmpty, "empty elements ending a list (dropped on reading)"},
        {nonTexts, "values that are no text (written as their JSON text)"},
        {otherMembers, "request or spell members besides Group, Id and Episodes (not written)"},
        {spellsWithoutRows, "requests that are no JSON or have no episodes (no row)"},
        {episodesNotObjects, "episodes that are no object (no row)"}};
    for (const auto& [count, what] : kinds) {
      if (count > 0) out << "csv: the samples hold " << count << ' ' << what << '\n';
    }
  }
};

// The text a cell carries for a JSON value.
std::string cellText(const rapidjson::Value& value, CsvLosses& losses) {
  if (value.IsString()) {
    return std::string(value.GetString(), value.GetStringLength());
  }
  ++losses.nonTexts;
  if (value.IsNull()) return std::string();
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  value.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

// The episode fields met in the samples, in the order first met, with the longest list of each
// list field; a field is a list when its first value is an array.
class CsvColumns {
 public:
  // False with a reason when a field is a list in one episode and a text in another, which one
  // kind of column cannot hold.
  bool add(const rapidjson::Value& episode, std::string& error) {
    for (auto member = episode.MemberBegin(); member != episode.MemberEnd(); ++member) {
      const std::string name(member->name.GetString(), member->name.GetStringLength());
      if (name == "Id") continue;
      const bool isList = member->value.IsArray();
      auto [known, added] = lists_.emplace(name, isList ? 0 : kNotList);
      if (added) order_.push_back(name);
      if ((known->second == kNotList) == isList) {
        error = "the field " + name + " is a list in some samples and not in others";
        return false;
      }
      if (isList && member->value.Size() > known->second) known->second = member->value.Size();
    }
    return true;
  }

  // False with a reason when two fields would share a column name ("Diagnosis_1" beside a list
  // "Diagnosis", or a field named SpellId or Group).
  bool header(std::string& line, std::string& error) const {
    std::set<std::string> names = {"SpellId", "Id", "Group"};
    line = "SpellId,Id,Group";
    for (const std::string& name : order_) {
      const std::size_t count = lists_.at(name);
      for (std::size_t i = 0; i < (count == kNotList ? 1 : count); ++i) {
        const std::string column = count == kNotList ? name : name + "_" + std::to_string(i + 1);
        if (!names.insert(column).second) {
          error = "two fields of the samples would share the column " + column;
          return false;
        }
        line += ',';
        marrowby::host::appendCsvField(line, column);
      }
    }
    line += '\n';
    return true;
  }

  // The row of one episode after its SpellId cell: ",Id,Group,fields...\n".
  std::string row(const std::string& group, const rapidjson::Value& episode, CsvLosses& losses) const {
    std::vector<std::string> cells;
    std::map<std::string, std::size_t> firstCell;
    for (const std::string& name : order_) {
      firstCell[name] = cells.size();
      const std::size_t count = lists_.at(name);
      cells.resize(cells.size() + (count == kNotList ? 1 : count));
    }
    std::string id;
    for (auto member = episode.MemberBegin(); member != episode.MemberEnd(); ++member) {
      const std::string name(member->name.GetString(), member->name.GetStringLength());
      if (name == "Id") {
        id = cellText(member->value, losses);
        if (member->value.IsString() && id.empty()) ++losses.emptyTexts;
        continue;
      }
      const std::size_t at = firstCell.at(name);
      if (!member->value.IsArray()) {
        cells[at] = cellText(member->value, losses);
        if (member->value.IsString() && cells[at].empty()) ++losses.emptyTexts;
        continue;
      }
      const rapidjson::Value& elements = member->value;
      if (elements.Empty()) ++losses.emptyLists;
      for (rapidjson::SizeType i = 0; i < elements.Size(); ++i) cells[at + i] = cellText(elements[i], losses);
      for (rapidjson::SizeType i = elements.Size(); i > 0 && cells[at + i - 1].empty(); --i) ++losses.trailingEmpty;
    }
    std::string line = ",";
    marrowby::host::appendCsvField(line, id);
    line += ',';
    marrowby::host::appendCsvField(line, group);
    for (const std::string& cell : cells) {
      line += ',';
      marrowby::host::appendCsvField(line, cell);
    }
    line += '\n';
    return line;
  }

 private:
  static constexpr std::size_t kNotList = static_cast<std::size_t>(-1);
  std::vector<std::string> order_;
  std::map<std::string, std::size_t> lists_;  // field → longest list, or kNotList
};

// The episodes of a sample request, or null when it has none to write; counts what is lost.
const rapidjson::Value* episodesOf(const rapidjson::Document& request, CsvLosses& losses) {
  if (!request.IsObject()) return nullptr;
  for (auto member = request.MemberBegin(); member != request.MemberEnd(); ++member) {
    if (std::strcmp(member->name.GetString(), "Group") != 0 && std::strcmp(member->name.GetString(), "Spell") != 0) {
      ++losses.otherMembers;
    }
  }
  const auto spell = request.FindMember("Spell");
  if (spell == request.MemberEnd() || !spell->value.IsObject()) return nullptr;
  for (auto member = spell->value.MemberBegin(); member != spell->value.MemberEnd(); ++member) {
    if (std::strcmp(member->name.GetString(), "Id") != 0 && std::strcmp(member->name.GetString(), "Episodes") != 0) {
      ++losses.otherMembers;
    }
  }
  const auto episodes = spell->value.FindMember("Episodes");
  if (episodes == spell->value.MemberEnd() || !episodes->value.IsArray() || episodes->value.Empty()) {
    return nullptr;
  }
  return &episodes->value;
}

// Builds the header and each sample's rows; false with a message on standard error.
bool prepareCsv(std::vector<Sample>& samples, std::string& header) {
  CsvColumns columns;
  CsvLosses losses;
  std::vector<rapidjson::Document> requests(samples.size());
  std::string error;
  for (std::size_t s = 0; s < samples.size(); ++s) {
    requests[s].Parse(samples[s].line.c_str(), samples[s].line.size());
    if (requests[s].HasParseError()) continue;  // no rows: the JSON-lines file answers it {}
    const rapidjson::Value* episodes = episodesOf(requests[s], losses);
    if (episodes == nullptr) continue;
    for (const rapidjson::Value& episode : episodes->GetArray()) {
      if (episode.IsObject() && !columns.add(episode, error)) {
        std::cerr << "cannot write the samples as CSV: " << error << "\n";
        return false;
      }
    }
  }
  if (!columns.header(header, error)) {
    std::cerr << "cannot write the samples as CSV: " << error << "\n";
    return false;
  }
  for (std::size_t s = 0; s < samples.size(); ++s) {
    CsvLosses ignored;  // counted once above
    const rapidjson::Value* episodes = requests[s].HasParseError() ? nullptr : episodesOf(requests[s], ignored);
    if (episodes == nullptr) {
      ++losses.spellsWithoutRows;
      continue;
    }
    const auto group = requests[s].FindMember("Group");
    const std::string groupText = group == requests[s].MemberEnd() ? std::string() : cellText(group->value, losses);
    for (const rapidjson::Value& episode : episodes->GetArray()) {
      if (!episode.IsObject()) {
        ++losses.episodesNotObjects;
        continue;
      }
      samples[s].csvRows.push_back(columns.row(groupText, episode, losses));
    }
  }
  losses.report(std::cerr);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> positional;
  std::string csvPath;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--csv") == 0 && i + 1 < argc) {
      csvPath = argv[++i];
    } else {
      positional.emplace_back(argv[i]);
    }
  }
  if (positional.size() < 2 || positional.size() > 3) {
    std::cerr << "usage: bench_generate_activity EPISODES OUTPUT.jsonl [REQUESTS_FOLDER] [--csv OUTPUT.csv]\n";
    return 2;
  }
  const unsigned long long wanted = std::strtoull(positional[0].c_str(), nullptr, 10);
  const std::string folder =
      positional.size() > 2 ? positional[2] : std::string(MARROWBY_SOURCE_DIR) + "/data/demo/requests";
  std::vector<Sample> samples;
  for (const char* mode : {"apc", "nac", "em", "acc", "ncc", "pcc", "nrd"}) {
    std::ifstream in(folder + "/" + mode + ".jsonl");
    if (!in) {
      std::cerr << "cannot read " << folder << "/" << mode << ".jsonl\n";
      return 1;
    }
    for (std::string line; std::getline(in, line);) {
      Sample sample;
      if (readSample(line, sample)) samples.push_back(std::move(sample));
    }
  }
  if (samples.empty()) {
    std::cerr << "no sample requests found\n";
    return 1;
  }
  std::string header;
  if (!csvPath.empty() && !prepareCsv(samples, header)) return 1;
  std::FILE* out = std::fopen(positional[1].c_str(), "wb");
  if (out == nullptr) {
    std::cerr << "cannot write " << positional[1] << "\n";
    return 1;
  }
  std::FILE* csv = nullptr;
  if (!csvPath.empty()) {
    csv = std::fopen(csvPath.c_str(), "wb");
    if (csv == nullptr) {
      std::cerr << "cannot write " << csvPath << "\n";
      return 1;
    }
    std::fwrite(header.data(), 1, header.size(), csv);
  }
  unsigned long long episodes = 0, requests = 0, rows = 0;
  std::string line, id, csvLines;
  for (unsigned long long round = 0; episodes < wanted; ++round) {
    for (const Sample& sample : samples) {
      id = 'G';
      id += std::to_string(round);
      id += '-';
      id += std::to_string(requests);
      line = sample.before;
      line += id;
      line += sample.after;
      line += '\n';
      std::fwrite(line.data(), 1, line.size(), out);
      if (csv != nullptr) {
        // The rows were made without the spell identifier, which needs no quotes.
        csvLines.clear();
        for (const std::string& row : sample.csvRows) {
          csvLines += id;
          csvLines += row;
        }
        std::fwrite(csvLines.data(), 1, csvLines.size(), csv);
        rows += sample.csvRows.size();
      }
      episodes += sample.episodes;
      ++requests;
      if (episodes >= wanted) break;
    }
  }
  if (std::fclose(out) != 0) {
    std::cerr << "cannot write " << positional[1] << "\n";
    return 1;
  }
  if (csv != nullptr && std::fclose(csv) != 0) {
    std::cerr << "cannot write " << csvPath << "\n";
    return 1;
  }
  std::cout << requests << " requests, " << episodes << " episodes";
  if (csv != nullptr) std::cout << ", " << rows << " CSV rows";
  std::cout << "\n";
  return 0;
}
