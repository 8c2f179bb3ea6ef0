// Writes a large JSON-lines activity file for throughput runs: the sample requests of every mode
// (data/demo/requests/*.jsonl), repeated in turn with fresh spell identifiers until the file holds
// at least the asked number of episodes.
//   bench_generate_activity EPISODES OUTPUT.jsonl [REQUESTS_FOLDER]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Sample {
  std::string before;  // the line up to and including the spell's "Id":"
  std::string after;   // the rest of the line after the spell identifier
  std::size_t episodes = 0;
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
  // Every episode object carries exactly one "Id" besides the spell's.
  for (std::size_t p = line.find("{\"Id\":\"", end); p != std::string::npos; p = line.find("{\"Id\":\"", p + 1)) {
    ++sample.episodes;
  }
  // Episodes without an "Id" still count: the sample of an episode without one is rare enough.
  if (sample.episodes == 0) sample.episodes = 1;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: bench_generate_activity EPISODES OUTPUT.jsonl [REQUESTS_FOLDER]\n";
    return 2;
  }
  const unsigned long long wanted = std::strtoull(argv[1], nullptr, 10);
  const std::string folder = argc > 3 ? argv[3] : std::string(MARROWBY_SOURCE_DIR) + "/data/demo/requests";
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
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::cerr << "cannot write " << argv[2] << "\n";
    return 1;
  }
  unsigned long long episodes = 0, requests = 0;
  std::string line;
  for (unsigned long long round = 0; episodes < wanted; ++round) {
    for (const Sample& sample : samples) {
      line = sample.before;
      line += 'G';
      line += std::to_string(round);
      line += '-';
      line += std::to_string(requests);
      line += sample.after;
      line += '\n';
      std::fwrite(line.data(), 1, line.size(), out);
      episodes += sample.episodes;
      ++requests;
      if (episodes >= wanted) break;
    }
  }
  if (std::fclose(out) != 0) {
    std::cerr << "cannot write " << argv[2] << "\n";
    return 1;
  }
  std::cout << requests << " requests, " << episodes << " episodes\n";
  return 0;
}
