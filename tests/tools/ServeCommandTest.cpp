// "marrowby serve" run as a user runs it: started on port 0, spoken to over HTTP, stopped with
// SIGTERM.
#include <sys/resource.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "ServeSupport.h"
#include "host/base/Sha256.h"
#include "host/plugin/PluginLibrary.h"

namespace marrowby::testing {
namespace {

const std::vector<std::string> kModes = {"apc", "acc", "ncc", "pcc", "nac", "em", "nrd"};

// The plug-in of the build, prepared with the demo tables in this process: the answers the
// server must give, byte for byte.
const host::PluginLibrary& demoPlugin() {
  static const host::PluginLibrary* plugin = [] {
    std::string error;
    static std::optional<host::PluginLibrary> library = host::PluginLibrary::open(MARROWBY_PLUGIN_PATH, error);
    EXPECT_TRUE(library) << error;
    unsetenv("MARROWBY_TABLE_KEY");
    host::prepareTables(*library, kDemoData, std::nullopt, true);
    return &*library;
  }();
  return *plugin;
}

std::string expectedAnswer(const std::string& request, bool explain = false) {
  std::vector<char> buffer(4096);
  const std::size_t size = explain ? demoPlugin().explain(request.c_str(), buffer)
                                   : demoPlugin().process(request.c_str(), buffer);
  return std::string(buffer.data(), size);
}

std::vector<std::string> demoLines(const std::string& mode) { return lines(readFile(kRequests + mode + ".jsonl")); }

const std::string kEm = R"({"Group":"EM","Spell":{"Id":"S1","Episodes":[{"Id":"E1","Age":"34","AEPatGroup":"10","Invest":["01","05"],"Treat":["02"]}]}})";

TEST(ServeCommand, ListensOnTheFreePortItNamesAndStopsOnSigtermWithExitZero) {
  ServeProcess server({});
  EXPECT_EQ(server.firstLine(), "listening on http://127.0.0.1:" + std::to_string(server.port) + "/");
  EXPECT_EQ(call(server.port, "GET", "/healthz").status, 200u);
  EXPECT_EQ(server.stop(SIGTERM), 0);
}

TEST(ServeCommand, AnswersEveryDemoRequestOfEveryModeAsTheExportsDo) {
  ServeProcess server({});
  Connection connection(server.port);  // one kept-alive connection for them all
  for (const std::string& mode : kModes) {
    for (const std::string& request : demoLines(mode)) {
      const Reply grouped = connection.send("POST", "/v1/group", request, {{"Content-Type", "application/json"}});
      ASSERT_EQ(grouped.status, 200u) << request;
      EXPECT_EQ(grouped.header("content-type"), "application/json");
      EXPECT_EQ(grouped.body, expectedAnswer(request)) << request;
      const Reply explained = connection.send("POST", "/v1/explain", request);
      ASSERT_EQ(explained.status, 200u);
      EXPECT_EQ(explained.body, expectedAnswer(request, true)) << request;
    }
  }
}

TEST(ServeCommandThreads, JsonLinesAreAnsweredInOrderAsChunksToSeveralClientsAtOnce) {
  ServeProcess server({"--jobs", "4"});
  std::vector<std::string> requests;
  for (const std::string& mode : kModes) {
    for (const std::string& line : demoLines(mode)) requests.push_back(line);
  }
  std::string body;
  std::string expected;
  // Enough lines for many blocks, read in several pieces; a blank line and a line that is no
  // request keep their rule, and a line longer than a piece is read whole.
  const std::string longLine = R"({"Group":"EM","Spell":{"Note":")" + std::string(5000000, 'n') +
                               R"(","Id":"L1","Episodes":[{"Id":"1","Age":"34","AEPatGroup":"10"}]}})";
  for (int round = 0; round < 40; ++round) {
    for (const std::string& request : requests) {
      body += request + "\r\n";
      expected += expectedAnswer(request) + "\n";
    }
    body += "\n   \nnot json\n";
    expected += "{}\n";
    if (round == 13) {
      body += longLine + "\n";
      expected += expectedAnswer(longLine) + "\n";
    }
  }
  std::vector<Reply> replies(6);
  std::vector<std::thread> clients;
  for (std::size_t i = 0; i < replies.size(); ++i) {
    clients.emplace_back([&, i] {
      replies[i] = call(server.port, "POST", i % 2 ? "/v1/group" : "/v1/group?tables=demo", body,
                        {{"Content-Type", "application/x-ndjson"}});
    });
  }
  for (std::thread& client : clients) client.join();
  for (const Reply& reply : replies) {
    EXPECT_EQ(reply.status, 200u);
    EXPECT_TRUE(reply.chunked);
    EXPECT_EQ(reply.header("content-type"), "application/x-ndjson");
    EXPECT_EQ(reply.body, expected);
  }
  // A body sent in chunks is answered alike.
  Connection chunked(server.port);
  auto request = makeRequest("POST", "/v1/group", body, {{"Content-Type", "application/x-ndjson"}});
  request.chunked(true);
  http::write(chunked.socket(), request);
  EXPECT_EQ(chunked.receive().body, expected);
  // An HTTP/1.0 client gets the answers without chunks, up to the end of the connection.
  Connection old(server.port);
  const std::string two = requests[0] + "\n" + requests[1] + "\n";
  old.write("POST /v1/group HTTP/1.0\r\nContent-Type: application/x-ndjson\r\nContent-Length: " +
            std::to_string(two.size()) + "\r\n\r\n" + two);
  const std::string answer = old.readToEnd();
  EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.0 200 OK");
  EXPECT_EQ(answer.substr(answer.find("\r\n\r\n") + 4),
            expectedAnswer(requests[0]) + "\n" + expectedAnswer(requests[1]) + "\n");
  const Reply explained = call(server.port, "POST", "/v1/explain", requests[0] + "\n" + requests[1],
                               {{"Content-Type", "application/x-ndjson; charset=utf-8"}});
  EXPECT_EQ(explained.body, expectedAnswer(requests[0], true) + "\n" + expectedAnswer(requests[1], true) + "\n");
}

TEST(ServeCommand, DescribesItselfItsSchemaAndItsTableSets) {
  ServeProcess server({});
  const Reply schema = call(server.port, "GET", "/v1/schema");
  EXPECT_EQ(schema.status, 200u);
  EXPECT_EQ(schema.body, demoPlugin().schema());
  const Reply info = call(server.port, "GET", "/v1/info");
  EXPECT_EQ(info.body,
            R"({"name":"Marrowby","version_major":1,"version_minor":0,"description":"Tallivant 2020-21",)"
            R"("version":11,"protocol_format":"JSON","kind":"Processor"})");
  const Reply tables = call(server.port, "GET", "/v1/tables");
  const bool demoSums = std::filesystem::exists(kDemoData + "SHA256SUMS");
  const std::string demoIdentity = demoSums ? "\"" + host::sha256Hex(readFile(kDemoData + "SHA256SUMS")) + "\"" : "null";
  EXPECT_EQ(tables.body, R"({"tables":[{"name":"demo","folder":")" + kDemoData + R"(","identity":)" + demoIdentity + "}]}");

  // A named set whose folder lists its tables' digests: its identity is the digest of that list.
  const std::string folder = ::testing::TempDir() + "serve-sums-" + std::to_string(getpid()) + "/";
  std::filesystem::create_directories(folder);
  std::string sums;
  for (const auto& entry : std::filesystem::directory_iterator(kDemoData)) {
    if (entry.path().extension() != ".enc") continue;
    std::filesystem::copy_file(entry.path(), folder + entry.path().filename().string(),
                               std::filesystem::copy_options::overwrite_existing);
    sums += host::sha256Hex(readFile(entry.path().string())) + "  " + entry.path().filename().string() + "\n";
  }
  writeFile(folder + "SHA256SUMS", sums);
  ServeProcess named({"--data", "release-1=" + folder}, false);
  EXPECT_EQ(call(named.port, "GET", "/v1/tables").body, R"({"tables":[{"name":"release-1","folder":")" + folder +
                                                            R"(","identity":")" + host::sha256Hex(sums) + R"("}]})");
  EXPECT_EQ(call(named.port, "POST", "/v1/group?tables=release-1", kEm).body, expectedAnswer(kEm));

  // Several sets, each with an instance of its own; the first answers by default.
  ServeProcess both({"--data", "release-1=" + folder, "--data", "again=" + kDemoData}, false);
  EXPECT_EQ(call(both.port, "GET", "/v1/tables").body,
            R"({"tables":[{"name":"release-1","folder":")" + folder + R"(","identity":")" + host::sha256Hex(sums) +
                R"("},{"name":"again","folder":")" + kDemoData + R"(","identity":)" + demoIdentity + "}]}");
  for (const char* path : {"/v1/group", "/v1/group?tables=release-1", "/v1/group?tables=again"}) {
    EXPECT_EQ(call(both.port, "POST", path, kEm).body, expectedAnswer(kEm)) << path;
  }
  EXPECT_EQ(call(both.port, "POST", "/v1/group?tables=other", kEm).status, 404u);
}

TEST(ServeCommand, AnswersEachRefusalWithItsStatusAndAJsonError) {
  ServeProcess server({"--max-body", "4K"});
  struct Case {
    const char* method;
    std::string target;
    std::string body;
    unsigned status;
    std::string error;  // the whole answer
  };
  const Case cases[] = {
      {"GET", "/nowhere", "", 404,
       R"j({"error":"no such path; the server answers POST /v1/group, POST /v1/explain, GET /v1/schema, /v1/info, /v1/tables, /healthz, /readyz, /metrics and / (the workbench page)"})j"},
      {"GET", "/v1/group", "", 405, R"({"error":"/v1/group takes POST only"})"},
      {"POST", "/v1/schema", "{}", 405, R"({"error":"/v1/schema takes GET only"})"},
      {"POST", "/v1/group?tables=other", kEm, 404, R"({"error":"no table set named 'other'; the server has demo"})"},
      {"GET", "/v1/info?tables=", "", 200, ""},
      {"POST", "/v1/group", "{\"Group\":", 400,
       R"j({"error":"the body is not one JSON text: Invalid value. (at byte 9)"})j"},
      {"POST", "/v1/group", kEm + " trailing", 400,
       R"j({"error":"the body is not one JSON text: The document root must not be followed by other values. (at byte 125); JSON lines go with Content-Type: application/x-ndjson"})j"},
      {"POST", "/v1/group", "", 400,
       R"({"error":"the body is empty: send one request as JSON, or JSON lines with Content-Type: application/x-ndjson"})"},
      // JSON that the plug-in answers {} is answered {}, as the exports define.
      {"POST", "/v1/group", R"({"Spell":{}})", 200, "{}"},
      {"POST", "/v1/group", "[1,2]", 200, "{}"},
      {"POST", "/v1/group", std::string(5000, ' '), 413, R"j({"error":"the body is longer than 4096 bytes (--max-body)"})j"},
  };
  for (const Case& c : cases) {
    const Reply reply = call(server.port, c.method, c.target, c.body);
    EXPECT_EQ(reply.status, c.status) << c.method << " " << c.target;
    if (!c.error.empty()) {
      EXPECT_EQ(reply.body, c.error) << c.method << " " << c.target;
    }
    EXPECT_EQ(reply.header("content-type"), "application/json");
  }
  EXPECT_EQ(call(server.port, "GET", "/v1/group").header("allow"), "POST");

  // Requests that are no HTTP, or too large to read, close the connection after their answer.
  struct Raw {
    std::string bytes;
    std::string statusLine;
  };
  const Raw raws[] = {
      {"GARBAGE\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(20000, 'a') + "\r\n\r\n",
       "HTTP/1.1 431 Request Header Fields Too Large"},
      {"POST /v1/group HTTP/1.1\r\nHost: x\r\nContent-Length: 10485760\r\n\r\n", "HTTP/1.1 413 Payload Too Large"},
      {"POST /v1/group HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n2000\r\n" + std::string(8192, 'x') +
           "\r\n0\r\n\r\n",
       "HTTP/1.1 413 Payload Too Large"},
  };
  for (const Raw& raw : raws) {
    Connection connection(server.port);
    connection.write(raw.bytes);
    const std::string answer = connection.readToEnd();
    EXPECT_EQ(answer.substr(0, answer.find("\r\n")), raw.statusLine) << raw.bytes.substr(0, 40);
    EXPECT_NE(answer.find("Connection: close"), std::string::npos);
  }
  EXPECT_EQ(call(server.port, "GET", "/healthz").body, R"({"status":"alive"})");
}

TEST(ServeCommand, RefusesARequestThatDoesNotArriveInTimeAndClosesIdleConnectionsQuietly) {
  ServeProcess server({"--request-timeout", "1"});
  Connection slow(server.port);
  slow.write("POST /v1/group HTTP/1.1\r\nHost: x\r\nContent-Le");  // and nothing more
  Connection idle(server.port);
  const std::string answer = slow.readToEnd(std::chrono::seconds(10));
  EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 408 Request Timeout");
  EXPECT_NE(answer.find(R"({"error":"the request did not arrive within 1 s"})"), std::string::npos);
  EXPECT_EQ(idle.readToEnd(std::chrono::seconds(10)), "");
  EXPECT_EQ(call(server.port, "GET", "/readyz").status, 200u);
}

TEST(ServeCommand, TheTokenGuardsTheCallsButNotHealthReadinessAndThePage) {
  const std::string tokenFile = ::testing::TempDir() + "serve-token.txt";
  const std::string token = "s3cret-Token_value";
  writeFile(tokenFile, token + "\n");
  ServeProcess server({"--token-file", tokenFile});
  const std::map<std::string, std::string> good = {{"Authorization", "Bearer " + token}};
  const std::map<std::string, std::string> wrong = {{"Authorization", "Bearer s3cret-Token_valuf"}};
  for (const auto& [method, target] : std::vector<std::pair<std::string, std::string>>{
           {"POST", "/v1/group"}, {"POST", "/v1/explain"}, {"GET", "/v1/schema"}, {"GET", "/v1/info"},
           {"GET", "/v1/tables"}, {"GET", "/metrics"}}) {
    const std::string body = method == "POST" ? kEm : "";
    const Reply none = call(server.port, method, target, body);
    EXPECT_EQ(none.status, 401u) << target;
    EXPECT_EQ(none.header("www-authenticate"), "Bearer realm=\"marrowby\"");
    EXPECT_EQ(none.body, R"({"error":"this call needs the header Authorization: Bearer TOKEN"})");
    EXPECT_EQ(call(server.port, method, target, body, wrong).status, 401u) << target;
    EXPECT_EQ(call(server.port, method, target, body, good).status, 200u) << target;
  }
  EXPECT_EQ(call(server.port, "POST", "/v1/group", kEm, {{"Authorization", "bearer " + token}}).body,
            expectedAnswer(kEm));
  for (const std::string target : {"/healthz", "/readyz", "/"}) {
    EXPECT_EQ(call(server.port, "GET", target).status, 200u) << target;
  }
  EXPECT_EQ(server.stop(), 0);
  // The log has a line per request, and neither the token nor a body.
  const std::string log = server.log();
  EXPECT_EQ(log.find(token), std::string::npos);
  EXPECT_EQ(log.find("AEPatGroup"), std::string::npos);
  EXPECT_NE(log.find(" POST /v1/group 401 "), std::string::npos) << log;
  EXPECT_NE(log.find(" GET /v1/schema 200 "), std::string::npos) << log;
}

TEST(ServeCommand, RefusesAnUnreadableTokenFileAndHalfTheTlsOptions) {
  const ToolResult missing = runTool(kTool, {"serve", "--token-file", "/nonexistent/token"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "marrowby: cannot read the token file /nonexistent/token: no such file or folder\n");
  const ToolResult noCertificate =
      runTool(kTool, {"serve", "--listen", "127.0.0.1:0", "--tls-cert", "/nonexistent/c.pem", "--tls-key", "k.pem"});
  EXPECT_EQ(noCertificate.exitCode, 1);
  EXPECT_NE(noCertificate.err.find("marrowby: cannot read the certificate /nonexistent/c.pem: no such file or folder\n"),
            std::string::npos)
      << noCertificate.err;
  const ToolResult half = runTool(kTool, {"serve", "--tls-cert", "c.pem"});
  EXPECT_EQ(half.exitCode, 2);
  EXPECT_EQ(lines(half.err).at(0), "marrowby: --tls-cert and --tls-key go together");
  const ToolResult twice = runTool(kTool, {"serve", "--data", "a=" + kDemoData, "--data", "a=" + kDemoData});
  EXPECT_EQ(twice.exitCode, 2);
  EXPECT_EQ(lines(twice.err).at(0), "marrowby: two table sets are named a: name them apart with --data NAME=FOLDER");
}

TEST(ServeCommand, ServesTlsWithTheCertificateAndKeyGiven) {
  const std::string folder = ::testing::TempDir() + "serve-tls-" + std::to_string(getpid()) + "/";
  std::filesystem::create_directories(folder);
  const std::string certificate = folder + "cert.pem";
  const std::string key = folder + "key.pem";
  const ToolResult made = runTool("/usr/bin/openssl",
                                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                   "-nodes", "-keyout", key, "-out", certificate, "-days", "2", "-subj",
                                   "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  ServeProcess server({"--tls-cert", certificate, "--tls-key", key});
  EXPECT_EQ(server.firstLine(), "listening on https://127.0.0.1:" + std::to_string(server.port) + "/");
  const Reply grouped = callTls(server.port, certificate, "POST", "/v1/group", kEm);
  EXPECT_EQ(grouped.status, 200u);
  EXPECT_EQ(grouped.body, expectedAnswer(kEm));
  EXPECT_EQ(callTls(server.port, certificate, "GET", "/healthz").body, R"({"status":"alive"})");
  // Plain HTTP on the TLS port is no TLS handshake: the connection is closed.
  Connection plain(server.port);
  plain.write("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(plain.readToEnd().find("alive"), std::string::npos);
  EXPECT_EQ(server.stop(), 0);

  const ToolResult wrongKey = runTool(kTool, {"serve", "--listen", "127.0.0.1:0", "--data", kDemoData,
                                              "--tls-cert", certificate, "--tls-key", certificate});
  EXPECT_EQ(wrongKey.exitCode, 1);
  EXPECT_NE(wrongKey.err.find("marrowby: cannot use the private key " + certificate + ": "), std::string::npos)
      << wrongKey.err;
}

TEST(ServeCommand, DrainsOnSigtermFinishingTheRequestsInFlight) {
  ServeProcess server({"--jobs", "2"});
  std::string body;
  std::string expected;
  for (int round = 0; round < 50; ++round) {
    for (const std::string& request : demoLines("apc")) {
      body += request + "\n";
      expected += expectedAnswer(request) + "\n";
    }
  }
  // Two requests whose headers have begun to arrive, and a connection that sent nothing.
  Connection inFlight(server.port);
  inFlight.write("POST /v1/group HTTP/1.1\r\nHost: x\r\n");
  Connection ready(server.port);
  ready.write("GET /readyz HTTP/1.1\r\n");
  Connection idle(server.port);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  server.signal(SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(idle.readToEnd(std::chrono::seconds(5)), "");
  ready.write("Host: x\r\n\r\n");
  const Reply notReady = ready.receive();
  EXPECT_EQ(notReady.status, 503u);
  EXPECT_EQ(notReady.body, R"({"error":"the server is draining: it answers the calls in flight and stops"})");
  EXPECT_EQ(notReady.header("connection"), "close");
  inFlight.write("Content-Type: application/x-ndjson\r\nContent-Length: " + std::to_string(body.size()) +
                 "\r\n\r\n" + body);
  const Reply answered = inFlight.receive();
  EXPECT_EQ(answered.status, 200u);
  EXPECT_EQ(answered.body, expected);
  EXPECT_EQ(server.wait(), 0);
  EXPECT_THROW(Connection{server.port}, boost::system::system_error);
}

TEST(ServeCommand, KeepsAnsweringBesideIdleSlowBrokenAndDepartedClients) {
  struct rlimit files {};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  ServeProcess server({"--jobs", "2", "--max-body", "16M"});
  std::vector<std::unique_ptr<Connection>> idle;
  for (int i = 0; i < 1000; ++i) idle.push_back(std::make_unique<Connection>(server.port));
  Connection slow(server.port);
  slow.write("POST /v1/group HTTP/1.1\r\nHo");
  Connection half(server.port);
  half.write("GET /v1/info HTTP/1.1\r\nHost: x\r\nX-Half: 1");
  // Ten megabytes of garbage as one request, and as JSON lines.
  std::string garbage(10u << 20, '\0');
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>("{[\"x:,}\n\x01\xff"[i % 11]);
  EXPECT_EQ(call(server.port, "POST", "/v1/group", garbage).status, 400u);
  const Reply lines = call(server.port, "POST", "/v1/group", garbage, {{"Content-Type", "application/x-ndjson"}});
  EXPECT_EQ(lines.status, 200u);
  // A client that leaves in the middle of a stream.
  std::string many;
  for (int i = 0; i < 20000; ++i) many += kEm + "\n";
  {
    Connection departed(server.port);
    departed.write("POST /v1/group HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-ndjson\r\nContent-Length: " +
                   std::to_string(many.size()) + "\r\n\r\n" + many);
    char first[64];
    departed.socket().read_some(net::buffer(first));
  }
  for (int i = 0; i < 20; ++i) slow.write(i % 2 ? "s" : "t");
  Connection other(server.port);
  EXPECT_EQ(other.send("POST", "/v1/group", kEm).body, expectedAnswer(kEm));
  EXPECT_EQ(other.send("GET", "/healthz").status, 200u);
  const Reply metrics = other.send("GET", "/metrics");
  EXPECT_NE(metrics.body.find("marrowby_connections_open "), std::string::npos);
  // Their requests have begun: a stop would wait for them.
  slow.socket().close();
  half.socket().close();
  EXPECT_EQ(server.stop(), 0);
}

TEST(ServeCommand, RefusesConnectionsOverTheLimitWith503) {
  ServeProcess server({"--max-connections", "2"});
  Connection first(server.port);
  Connection second(server.port);
  EXPECT_EQ(first.send("GET", "/healthz").status, 200u);
  EXPECT_EQ(second.send("GET", "/healthz").status, 200u);
  Connection third(server.port);
  const std::string answer = third.readToEnd(std::chrono::seconds(5));
  EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 503 Service Unavailable");
  EXPECT_EQ(first.send("GET", "/healthz").status, 200u);
}

TEST(ServeCommand, PublishesItsFiguresInThePrometheusFormat) {
  ServeProcess server({});
  Connection connection(server.port);
  connection.send("POST", "/v1/group", kEm);
  connection.send("POST", "/v1/group", kEm + "\n" + kEm + "\n", {{"Content-Type", "application/x-ndjson"}});
  connection.send("GET", "/nowhere");
  const Reply metrics = connection.send("GET", "/metrics");
  EXPECT_EQ(metrics.header("content-type"), "text/plain; version=0.0.4; charset=utf-8");
  for (const std::string line : {
           "marrowby_requests_total{endpoint=\"/v1/group\",mode=\"EM\",outcome=\"ok\"} 1\n",
           "marrowby_requests_total{endpoint=\"/v1/group\",mode=\"lines\",outcome=\"ok\"} 1\n",
           "marrowby_requests_total{endpoint=\"other\",mode=\"\",outcome=\"client_error\"} 1\n",
           "marrowby_request_duration_seconds_count{endpoint=\"/v1/group\"} 2\n",
           "marrowby_records_total{endpoint=\"/v1/group\"} 3\n",
           "marrowby_requests_in_flight 1\n",
           "marrowby_connections_open 1\n",
       }) {
    EXPECT_NE(metrics.body.find(line), std::string::npos) << line << metrics.body;
  }
}

}  // namespace
}  // namespace marrowby::testing
