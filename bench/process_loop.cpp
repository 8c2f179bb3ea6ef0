// The plug-in's own CS_Process loop, as the yardstick for "marrowby group": loads the plug-in with
// dlopen, prepares it with the demo tables, reads a JSON-lines file into memory and times
// CS_Process over every line on T threads, writing nothing.
//   bench_process_loop INPUT.jsonl [THREADS] [DATA_FOLDER] [--split blocks|interleaved] [--rounds R]
// The lines are held as the file is, one text with each line feed made a NUL, so that one thread
// and many read the same memory. --split blocks (the default) hands each thread runs of 256
// consecutive lines, as marrowby group hands its workers blocks of lines; interleaved gives thread
// t every T-th line, so that the threads read the input in strides that defeat the processor's
// prefetching. Each of the R timed passes (default 3) follows one untimed pass that starts the
// threads' allocator arenas; the median pass is printed, with the fastest and slowest.
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kLinesPerRun = 256;

using Process = std::size_t (*)(void*, const char*, char*, std::size_t);

struct Pass {
  double seconds = 0;
  unsigned long long bytes = 0;
};

// One pass over every line on threads threads.
Pass runPass(Process process, const std::vector<const char*>& lines, unsigned threads, bool interleaved) {
  std::atomic<std::size_t> nextRun{0};
  std::atomic<unsigned long long> bytes{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      std::vector<char> buffer(64 * 1024);
      unsigned long long written = 0;
      auto group = [&](const char* request) {
        std::size_t n = process(nullptr, request, buffer.data(), buffer.size());
        if (n >= buffer.size()) {
          buffer.resize(n + 1);
          n = process(nullptr, request, buffer.data(), buffer.size());
        }
        written += n;
      };
      if (interleaved) {
        for (std::size_t i = t; i < lines.size(); i += threads) group(lines[i]);
      } else {
        for (std::size_t first; (first = nextRun.fetch_add(kLinesPerRun)) < lines.size();) {
          const std::size_t last = std::min(lines.size(), first + kLinesPerRun);
          for (std::size_t i = first; i < last; ++i) group(lines[i]);
        }
      }
      bytes += written;
    });
  }
  for (std::thread& worker : workers) worker.join();
  Pass pass;
  pass.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  pass.bytes = bytes.load();
  return pass;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> positional;
  bool interleaved = false;
  int rounds = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--split" && i + 1 < argc) {
      const std::string split = argv[++i];
      if (split != "blocks" && split != "interleaved") {
        std::cerr << "--split takes blocks or interleaved\n";
        return 2;
      }
      interleaved = split == "interleaved";
    } else if (argument == "--rounds" && i + 1 < argc) {
      rounds = std::atoi(argv[++i]);
      if (rounds < 1) rounds = 1;
    } else {
      positional.push_back(argument);
    }
  }
  if (positional.empty() || positional.size() > 3) {
    std::cerr << "usage: bench_process_loop INPUT.jsonl [THREADS] [DATA_FOLDER] "
                 "[--split blocks|interleaved] [--rounds R]\n";
    return 2;
  }
  const int threadArgument = positional.size() > 1 ? std::atoi(positional[1].c_str()) : 1;
  const unsigned threads = threadArgument > 0 ? static_cast<unsigned>(threadArgument) : 1u;
  const std::string data =
      positional.size() > 2 ? positional[2] : std::string(MARROWBY_BINARY_DIR) + "/data/demo/";
  void* plugin = dlopen(MARROWBY_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
  if (plugin == nullptr) {
    std::cerr << dlerror() << "\n";
    return 1;
  }
  using Prepare = int (*)(const char*, char*, std::size_t);
  auto prepare = reinterpret_cast<Prepare>(dlsym(plugin, "CS_PrepareChecked"));
  auto process = reinterpret_cast<Process>(dlsym(plugin, "CS_Process"));
  char message[512] = {0};
  if (prepare == nullptr || process == nullptr || prepare(data.c_str(), message, sizeof message) != 1) {
    std::cerr << "cannot prepare the plug-in with " << data << ": " << message << "\n";
    return 1;
  }
  std::string text;
  {
    std::ifstream in(positional[0], std::ios::binary);
    if (!in) {
      std::cerr << "cannot read " << positional[0] << "\n";
      return 1;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<const char*> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end < text.size()) text[end] = '\0';
    if (end > start) lines.push_back(text.c_str() + start);
    start = end + 1;
  }
  runPass(process, lines, threads, interleaved);
  std::vector<Pass> passes;
  for (int r = 0; r < rounds; ++r) passes.push_back(runPass(process, lines, threads, interleaved));
  std::sort(passes.begin(), passes.end(), [](const Pass& a, const Pass& b) { return a.seconds < b.seconds; });
  const Pass& median = passes[passes.size() / 2];
  const double count = static_cast<double>(lines.size());
  std::printf("%zu requests in %.3f s on %u threads: %.0f requests/s (%llu response bytes; %s, "
              "median of %d passes, fastest %.0f, slowest %.0f)\n",
              lines.size(), median.seconds, threads, count / median.seconds, median.bytes,
              interleaved ? "interleaved" : "blocks of lines", rounds, count / passes.front().seconds,
              count / passes.back().seconds);
  return 0;
}
