// "marrowby serve": groups requests over HTTP, with a workbench page for the browser, on one
// prepared table set or several (each a plug-in instance of its own).
#include <cctype>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "NonDumpable.h"
#include "PreparedHost.h"
#include "host/base/Cpus.h"
#include "host/plugin/PluginFiles.h"
#include "host/plugin/PluginInstance.h"
#include "host/plugin/TableSetIdentity.h"
#include "host/serve/BearerToken.h"
#include "host/serve/HttpServer.h"
#include "host/serve/ServeSettings.h"
#include "host/serve/TableSets.h"

namespace marrowby::cli {

using namespace marrowby::host;

namespace {

const char* const kServeHelp =
    "Usage: marrowby serve [--data [NAME=]FOLDER] [--listen HOST:PORT] [OPTIONS]\n"
    "\n"
    "Prepares the plug-in with a table set and answers grouping requests over HTTP/1.1:\n"
    "  POST /v1/group     one request (JSON): the plug-in's answer as it wrote it; JSON lines\n"
    "                     (Content-Type: application/x-ndjson): one answer per line, in order\n"
    "  POST /v1/explain   the same with the account of the grouping (\"Trace\")\n"
    "  GET  /v1/schema, /v1/info, /v1/tables\n"
    "                     the schema, the plug-in's identity, the table sets served\n"
    "  GET  /healthz, /readyz, /metrics\n"
    "                     alive; ready (503 while stopping); figures in Prometheus text\n"
    "  GET  /             the workbench page: a form per mode, grouping and explaining\n"
    "?tables=NAME picks the table set of a /v1 call (default: the first).\n"
    "The first line on standard output is 'listening on URL'; standard error has one line per\n"
    "request (time, method, path, status, bytes, microseconds). SIGTERM or SIGINT stops it: no new\n"
    "connections, the requests in flight finish (up to 10 s), exit 0.\n"
    "\n"
    "Options:\n"
    "  --data [NAME=]FOLDER   the six enciphered tables (default: the demo tables), named NAME\n"
    "                         (default: the folder's last part); given several times, the\n"
    "                         server answers with each set, the first by default\n"
    "  --listen HOST:PORT     the address (default 127.0.0.1:8080; port 0: a free port)\n"
    "  --jobs N               threads (default: the CPUs this process may use)\n"
    "  --token-file FILE      every /v1 call and /metrics need 'Authorization: Bearer TOKEN',\n"
    "                         TOKEN the contents of FILE\n"
    "  --tls-cert FILE --tls-key FILE\n"
    "                         HTTPS with this certificate (chain) and private key, both PEM\n"
    "  --max-body BYTES       the largest request body (default 64M; K, M, G are binary units)\n"
    "  --max-connections N    connections open at once (default 4096); more are answered 503\n"
    "  --request-timeout S    seconds a request may take to arrive, and an idle connection may\n"
    "                         stay open (default 30)\n"
    "  --plugin PATH          the plug-in file (default: next to this program, else in\n"
    "                         its install tree: ../lib/marrowby/)\n"
    "  --key-file FILE        the table key from FILE instead of MARROWBY_TABLE_KEY\n";

// "65536", "64K", "64M", "1G": a count of bytes.
std::optional<std::size_t> byteCount(const std::string& text) {
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return std::nullopt;
  char* end = nullptr;
  unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  const std::string unit = end;
  unsigned shift = 0;
  if (unit == "K" || unit == "k") shift = 10;
  else if (unit == "M" || unit == "m") shift = 20;
  else if (unit == "G" || unit == "g") shift = 30;
  else if (!unit.empty()) return std::nullopt;
  if (value == 0 || value > (1ull << 40) >> shift) return std::nullopt;
  return static_cast<std::size_t>(value << shift);
}

std::optional<unsigned long> numberIn(const std::string& text, unsigned long low, unsigned long high) {
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return std::nullopt;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 10);
  if (*end != '\0' || value < low || value > high) return std::nullopt;
  return value;
}

struct ServeOptions {
  std::vector<std::string> data;
  std::string listen = "127.0.0.1:8080";
  std::string plugin;
  std::string tokenFile;
  std::optional<std::string> keyFile;
  ServeSettings settings;
};

bool parseServeOptions(Arguments arguments, ServeOptions& options) {
  const std::string command = "serve";
  if (!takeKeyFileOption(arguments, command, options.keyFile)) return false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const OptionArgument option = splitOption(arguments[i]);
    const std::string& name = option.name;
    std::string value;
    auto take = [&]() { return takeOptionValue(arguments, i, option, command, value); };
    if (name == "--data") {
      if (!take()) return false;
      options.data.push_back(value);
    } else if (name == "--listen") {
      if (!take()) return false;
      options.listen = value;
    } else if (name == "--plugin") {
      if (!take()) return false;
      options.plugin = value;
    } else if (name == "--token-file") {
      if (!take()) return false;
      options.tokenFile = value;
    } else if (name == "--tls-cert") {
      if (!take()) return false;
      options.settings.tlsCertificate = value;
    } else if (name == "--tls-key") {
      if (!take()) return false;
      options.settings.tlsKey = value;
    } else if (name == "--jobs" || name == "-j") {
      if (!take()) return false;
      const auto jobs = numberIn(value, 1, 1024);
      if (!jobs) return usageError(command, "--jobs needs a number of threads from 1 to 1024"), false;
      options.settings.jobs = static_cast<unsigned>(*jobs);
    } else if (name == "--max-body") {
      if (!take()) return false;
      const auto bytes = byteCount(value);
      if (!bytes) return usageError(command, "--max-body needs a number of bytes, such as 1048576 or 64M"), false;
      options.settings.maxBody = *bytes;
    } else if (name == "--max-connections") {
      if (!take()) return false;
      const auto count = numberIn(value, 1, 1000000);
      if (!count) return usageError(command, "--max-connections needs a number from 1 to 1000000"), false;
      options.settings.maxConnections = *count;
    } else if (name == "--request-timeout") {
      if (!take()) return false;
      const auto seconds = numberIn(value, 1, 3600);
      if (!seconds) return usageError(command, "--request-timeout needs a number of seconds from 1 to 3600"), false;
      options.settings.requestTimeout = std::chrono::seconds(*seconds);
    } else {
      usageError(command, "unknown argument '" + arguments[i] + "'");
      return false;
    }
  }
  if (options.settings.tlsCertificate.empty() != options.settings.tlsKey.empty()) {
    usageError(command, "--tls-cert and --tls-key go together");
    return false;
  }
  // HOST:PORT, [IPV6]:PORT
  const std::size_t colon = options.listen.rfind(':');
  const auto port = colon == std::string::npos ? std::nullopt : numberIn(options.listen.substr(colon + 1), 0, 65535);
  std::string host = colon == std::string::npos ? "" : options.listen.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (!port || host.empty()) {
    usageError(command, "--listen needs HOST:PORT, such as 127.0.0.1:8080 or [::1]:0");
    return false;
  }
  options.settings.host = host;
  options.settings.port = static_cast<unsigned short>(*port);
  if (options.settings.jobs == 0) options.settings.jobs = 1;
  return true;
}

}  // namespace

int runServe(const Arguments& arguments) {
  if (wantsHelp(arguments)) {
    std::cout << kServeHelp;
    return kExitOk;
  }
  ServeOptions options;
  options.settings.jobs = availableCpus();
  if (!parseServeOptions(arguments, options)) return kExitUsage;

  std::vector<TableSetArgument> tableSets;
  for (const std::string& given : options.data) {
    Result<TableSetArgument> parsed = parseTableSetArgument(given);
    if (!parsed.ok()) return usageError("serve", parsed.status().message());
    for (const TableSetArgument& earlier : tableSets) {
      if (earlier.name == parsed->name) {
        return usageError("serve", "two table sets are named " + parsed->name +
                                       ": name them apart with --data NAME=FOLDER");
      }
    }
    tableSets.push_back(*parsed);
  }
  if (!options.tokenFile.empty()) {
    Result<std::string> token = readTokenFile(options.tokenFile);
    if (!token.ok()) {
      printError(token.status().message());
      return kExitFailed;
    }
    options.settings.token = *token;
  }

  // One table set is prepared as every command prepares it (the demo tables by default); several
  // get a plug-in instance each.
  int exitCode = kExitOk;
  std::optional<PreparedPlugin> prepared;
  PluginInstances registry;
  std::vector<std::shared_ptr<PluginInstance>> instances;
  TableSetList tables;
  const auto serve = [&](const std::string& name, const std::string& folder, const PluginLibrary& plugin) {
    const TableSetIdentity identity = identifyTableSet(name, folder);
    if (!identity.sumsProblem.empty()) std::cerr << "marrowby: warning: " << identity.sumsProblem << "\n";
    ServedTables served;
    served.name = identity.name;
    served.folder = identity.folder;
    if (!identity.sumsDigest.empty()) served.identity = identity.sumsDigest;
    served.plugin = &plugin;
    served.schema = plugin.schema();
    tables.add(std::move(served));
  };
  if (tableSets.size() <= 1) {
    prepared = loadPreparedPlugin(options.plugin, tableSets.empty() ? "" : tableSets[0].folder, options.keyFile,
                                  exitCode);
    if (!prepared) return exitCode;
    serve(tableSets.empty() ? "" : tableSets[0].name, prepared->folder, *prepared->library);
  } else {
    std::string tried;
    std::optional<std::string> plugin = findPlugin(options.plugin, tried);
    if (!plugin) {
      printError(options.plugin.empty() ? "cannot find the plug-in " + std::string(kPluginFile) + " (looked at " +
                                              tried + "); name it with --plugin PATH"
                                        : "the plug-in " + options.plugin + " does not exist");
      return kExitFailed;
    }
    // Not dumpable while a key file's key is held, as every command prepares.
    std::optional<NonDumpable> holdingTheKey;
    if (options.keyFile) holdingTheKey.emplace();
    for (const TableSetArgument& set : tableSets) {
      InstanceSettings settings;
      settings.plugin = *plugin;
      settings.folder = set.folder;
      settings.keyFile = options.keyFile;
      TablePreparation preparation;
      Result<std::shared_ptr<PluginInstance>> instance = registry.acquire(settings, &preparation);
      if (!instance.ok()) {
        printError("the table set " + set.name + ": " + instance.status().message());
        return kExitFailed;
      }
      if (preparation.outcome == TablePreparation::Outcome::SomeModesUnprepared) {
        std::cerr << "marrowby: warning: the table set " << set.name << ": " << preparation.message << "\n";
      }
      instances.push_back(*instance);
      serve(set.name, set.folder, instances.back()->library());
    }
  }

  HttpServer server(options.settings, tables);
  if (Status opened = server.open(); !opened.ok()) {
    printError(opened.message());
    return kExitFailed;
  }
  if (server.maxConnections() < options.settings.maxConnections) {
    std::cerr << "marrowby: warning: this process may open too few files for --max-connections "
              << options.settings.maxConnections << ": it keeps at most " << server.maxConnections()
              << " connections open (raise the limit with ulimit -n)\n";
  }
  std::cout << "listening on " << server.url() << std::endl;
  std::string served;
  for (const ServedTables& set : tables.sets()) {
    served += (served.empty() ? "" : ", ") + set.name + " (" + set.folder + ")";
  }
  std::cerr << "marrowby: serving the tables " << served << " on " << options.settings.jobs << " threads"
            << (options.settings.token ? ", with a bearer token" : "") << "\n";
  const int signal = server.run();
  std::cerr << "marrowby: stopped" << (signal != 0 ? " on a stop signal" : "") << "\n";
  return kExitOk;
}

}  // namespace marrowby::cli
