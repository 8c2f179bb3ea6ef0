// The plug-in's own CS_Process loop, as the yardstick for "marrowby group": loads the plug-in with
// dlopen, prepares it with the demo tables, reads a JSON-lines file into memory and times
// CS_Process over every line on T threads (each thread takes every T-th line), writing nothing.
//   bench_process_loop INPUT.jsonl [THREADS] [DATA_FOLDER]
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: bench_process_loop INPUT.jsonl [THREADS] [DATA_FOLDER]\n";
    return 2;
  }
  const unsigned threads = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1u;
  const std::string data = argc > 3 ? argv[3] : std::string(MARROWBY_BINARY_DIR) + "/data/demo/";
  void* plugin = dlopen(MARROWBY_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
  if (plugin == nullptr) {
    std::cerr << dlerror() << "\n";
    return 1;
  }
  using Prepare = int (*)(const char*, char*, std::size_t);
  using Process = std::size_t (*)(void*, const char*, char*, std::size_t);
  auto prepare = reinterpret_cast<Prepare>(dlsym(plugin, "CS_PrepareChecked"));
  auto process = reinterpret_cast<Process>(dlsym(plugin, "CS_Process"));
  char message[512] = {0};
  if (prepare == nullptr || process == nullptr || prepare(data.c_str(), message, sizeof message) != 1) {
    std::cerr << "cannot prepare the plug-in with " << data << ": " << message << "\n";
    return 1;
  }
  std::vector<std::string> lines;
  {
    std::ifstream in(argv[1]);
    for (std::string line; std::getline(in, line);) lines.push_back(std::move(line));
  }
  std::atomic<unsigned long long> bytes{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      std::vector<char> buffer(64 * 1024);
      unsigned long long written = 0;
      for (std::size_t i = t; i < lines.size(); i += threads) {
        std::size_t n = process(nullptr, lines[i].c_str(), buffer.data(), buffer.size());
        if (n >= buffer.size()) {
          buffer.resize(n + 1);
          n = process(nullptr, lines[i].c_str(), buffer.data(), buffer.size());
        }
        written += n;
      }
      bytes += written;
    });
  }
  for (std::thread& worker : workers) worker.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu requests in %.3f s on %u threads: %.0f requests/s (%llu response bytes)\n",
              lines.size(), seconds, threads, static_cast<double>(lines.size()) / seconds,
              static_cast<unsigned long long>(bytes.load()));
  return 0;
}
