// Requests a host should never send: every one is answered, without a crash, with the answer the
// reading rules give, and with memory bounded by a small multiple of the request.

#include <gtest/gtest.h>
#include <malloc.h>
#include <rapidjson/document.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/ProcessorHarness.h"

namespace marrowby {
namespace {

namespace fs = std::filesystem;

// Just enough for the emergency mode to group its one attendance.
testing::TableRows emergencyRows() {
  testing::TableRows rows;
  rows.validationLists = {"Age,34", "Invest,01", "Invest,05", "Treat,02", "AEPatGroup,10"};
  rows.lists = {"Approach,Y1,", "Site,Z1,"};
  rows.rules = {"Always,True,,1,1,0,"};
  rows.triggers = {"EM,Combination,I 01+T 02,Always,VB02Z,,Always,", "EM,Combination,I 05+T 02,Always,VB01Z,,Always,",
                   "EM,AEPatGroup,10,Always,VB99Z,,Always,"};
  return rows;
}

testing::PreparedProcessor& processor() {
  static testing::PreparedProcessor* prepared = new testing::PreparedProcessor(emergencyRows());
  return *prepared;
}

std::string respond(const std::string& request) { return processor().process(request); }

// A request built from members given as raw JSON texts; a member without a value is left out.
using Members = std::vector<std::pair<std::string, std::optional<std::string>>>;
std::string object(const Members& members) {
  std::string text = "{";
  for (const auto& [name, value] : members) {
    if (!value) continue;
    if (text.size() > 1) text += ",";
    text += "\"" + name + "\":" + *value;
  }
  return text + "}";
}

struct RequestParts {
  Members root = {{"Group", R"("EM")"}, {"MaxErrors", "5"}, {"ExtraEpisodeItems", R"(["Age","Invest"])"}};
  Members spell = {{"Id", R"("S1")"}};
  Members episode = {{"Id", R"("E1")"}, {"Age", R"("34")"}, {"AEPatGroup", R"("10")"},
                     {"Invest", R"(["01","05"])"}, {"Treat", R"(["02"])"}};
  std::optional<std::string> episodes;  // replaces the episode array when set

  std::string text() const {
    Members s = spell;
    s.emplace_back("Episodes", episodes ? *episodes : "[" + object(episode) + "]");
    Members r = root;
    r.emplace_back("Spell", object(s));
    return object(r);
  }
};

const std::string& baseRequest() {
  static const std::string text = RequestParts().text();
  return text;
}
const std::string& baseResponse() {
  static const std::string text = respond(baseRequest());
  return text;
}

std::optional<fs::path> parsingSuite() {
  std::vector<fs::path> candidates;
  if (const char* set = std::getenv("MARROWBY_JSON_SUITE")) candidates.emplace_back(set);
  candidates.emplace_back(MARROWBY_SOURCE_DIR "/tests/data/jsontestsuite/test_parsing");
  candidates.emplace_back(MARROWBY_SOURCE_DIR "/../shared/testdata/jsontestsuite/test_parsing");
  candidates.emplace_back(MARROWBY_SOURCE_DIR "/../../shared/testdata/jsontestsuite/test_parsing");
  for (const fs::path& p : candidates) {
    if (fs::is_directory(p)) return p;
  }
  return std::nullopt;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(HostileRequestsTest, TheBaseRequestGroups) {
  EXPECT_EQ(baseResponse(), R"({"Success":true,"Id":"S1","Episodes":[{"Id":"E1","Success":true,"HRG":"VB99Z","Age":"34","Invest":["01","05"]}]})");
}

TEST(HostileRequestsTest, EveryParsingSuiteDocumentIsAnsweredWithAnEmptyObject) {
  auto suite = parsingSuite();
  if (!suite) GTEST_SKIP() << "JSON parsing suite not found (set MARROWBY_JSON_SUITE)";
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator(*suite)) {
    const std::string document = readFile(entry.path());
    EXPECT_EQ(respond(document), "{}") << entry.path().filename();
    ++count;
  }
  EXPECT_GT(count, 300u);
}

TEST(HostileRequestsTest, AValidDocumentAsAnUnknownMemberChangesNothing) {
  auto suite = parsingSuite();
  if (!suite) GTEST_SKIP() << "JSON parsing suite not found (set MARROWBY_JSON_SUITE)";
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator(*suite)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("y_", 0) != 0) continue;
    const std::string document = readFile(entry.path());
    RequestParts inSpell;
    inSpell.spell.emplace_back("Zzz", document);
    EXPECT_EQ(respond(inSpell.text()), baseResponse()) << name << " in the spell";
    RequestParts inEpisode;
    inEpisode.episode.emplace_back("Zzz", document);
    EXPECT_EQ(respond(inEpisode.text()), baseResponse()) << name << " in the episode";
    ++count;
  }
  EXPECT_GT(count, 90u);
}

TEST(HostileRequestsTest, EveryTruncationIsAnsweredWithAnEmptyObject) {
  const std::string& request = baseRequest();
  for (size_t n = 0; n < request.size(); ++n) {
    EXPECT_EQ(respond(request.substr(0, n)), "{}") << n;
  }
  // A raw NUL ends the text the host passes, wherever it stands.
  std::string withNul = request;
  withNul[withNul.find("E1")] = '\0';
  EXPECT_EQ(respond(withNul), "{}");
}

TEST(HostileRequestsTest, MembersOfTheWrongTypeAreIgnoredOrRefused) {
  const std::vector<std::string> values = {"1", "-0.5e3", "true", "null", "{}", R"({"a":"b"})", "[1]", "[{}]",
                                           R"("t")", R"(["t"])", "[[\"01\"]]"};
  auto isText = [](const std::string& v) { return v[0] == '"'; };
  auto isArray = [](const std::string& v) { return v[0] == '['; };
  auto isObject = [](const std::string& v) { return v[0] == '{'; };

  // Root level: "Group" must be a text and "Spell" an object; the others are ignored when not arrays.
  for (const std::string& v : values) {
    RequestParts group;
    group.root[0].second = v;
    EXPECT_EQ(respond(group.text()), isText(v) ? respond(group.text()) : "{}") << "Group " << v;
    RequestParts episodes;
    episodes.episodes = v;
    const bool arrayOfObjects = v == "[{}]";
    EXPECT_EQ(respond(episodes.text()) == "{}", !arrayOfObjects) << "Episodes " << v;
    RequestParts element;
    element.episodes = "[" + v + "]";
    EXPECT_EQ(respond(element.text()) == "{}", !isObject(v)) << "episode " << v;

    RequestParts maxErrors;
    maxErrors.root[1].second = v;
    EXPECT_EQ(respond(maxErrors.text()), baseResponse()) << "MaxErrors " << v;
  }
  for (const std::string& v : values) {
    if (isObject(v)) continue;
    std::string spellAsValue = R"({"Group":"EM","Spell":)" + v + "}";
    EXPECT_EQ(respond(spellAsValue), "{}") << "Spell " << v;
  }

  // Episode members: a value of the other kind, or of no kind, is as good as absent; an array
  // without texts leaves an empty list.
  const RequestParts base;
  for (size_t m = 0; m < base.episode.size(); ++m) {
    const std::string& name = base.episode[m].first;
    const bool arrayItem = isArray(*base.episode[m].second);
    RequestParts removed;
    removed.episode[m].second.reset();
    RequestParts emptied;
    emptied.episode[m].second = "[]";
    for (const std::string& v : values) {
      RequestParts changed;
      changed.episode[m].second = v;
      const bool keeps = arrayItem ? isArray(v) : isText(v);
      if (keeps) continue;
      const bool emptyList = arrayItem && isArray(v);
      EXPECT_EQ(respond(changed.text()), respond((emptyList ? emptied : removed).text())) << name << " " << v;
    }
  }
  // The spell's own "Id" is written back only as a text.
  for (const std::string& v : values) {
    if (isText(v)) continue;
    RequestParts changed;
    changed.spell[0].second = v;
    RequestParts removed;
    removed.spell[0].second.reset();
    EXPECT_EQ(respond(changed.text()), respond(removed.text())) << "spell Id " << v;
  }
  RequestParts extra;
  for (const std::string& v : values) {
    if (isArray(v)) continue;
    extra.root[2].second = v;
    RequestParts removed;
    removed.root[2].second.reset();
    EXPECT_EQ(respond(extra.text()), respond(removed.text())) << "ExtraEpisodeItems " << v;
  }
}

TEST(HostileRequestsTest, BytesThatAreNotUtf8ComeBackAsReceived) {
  std::string id;
  for (int b = 0x80; b <= 0xFF; ++b) id += static_cast<char>(b);
  id += "\xC3\x28\xE2\x82\xF0\x9F\x98";
  RequestParts parts;
  parts.episode[0].second = "\"" + id + "\"";
  const std::string response = respond(parts.text());
  EXPECT_EQ(response, R"({"Success":true,"Id":"S1","Episodes":[{"Id":")" + id +
                          R"(","Success":true,"HRG":"VB99Z","Age":"34","Invest":["01","05"]}]})");
}

TEST(HostileRequestsTest, AThousandEpisodesAreAllAnswered) {
  RequestParts parts;
  std::string episodes = "[";
  for (int i = 0; i < 1000; ++i) {
    if (i) episodes += ",";
    episodes += R"({"Id":"E)" + std::to_string(i) + R"(","Age":"34","AEPatGroup":"10","Invest":["01"],"Treat":["02"]})";
  }
  parts.episodes = episodes + "]";
  const std::string response = respond(parts.text());
  rapidjson::Document document;
  document.Parse(response.c_str());
  ASSERT_FALSE(document.HasParseError());
  const rapidjson::Value& list = document["Episodes"];
  ASSERT_EQ(list.Size(), 1000u);
  for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
    EXPECT_EQ(std::string(list[i]["Id"].GetString()), "E" + std::to_string(i));
  }
}

TEST(HostileRequestsTest, ABufferOfExactly256Bytes) {
  RequestParts parts;
  parts.spell[0].second = "\"" + std::string(300, 's') + "\"";
  parts.episode[0].second = "\"" + std::string(300, 'e') + "\"";
  const std::string request = parts.text();
  const std::string full = respond(request);
  ASSERT_GT(full.size(), 256u);
  std::vector<char> buffer(260, '#');
  EXPECT_EQ(processor().processor().Process(nullptr, request.c_str(), buffer.data(), 256), full.size());
  EXPECT_EQ(std::string(buffer.data(), 257), full.substr(0, 255) + '\0' + '#');
  EXPECT_EQ(processor().processor().Process(nullptr, "{}", buffer.data(), 256), 3u);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMeasuresMemory = false;
#else
constexpr bool kMeasuresMemory = true;
#endif

// A "Vm..." figure of /proc/self/status in bytes, or -1.
long long statusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::atoll(line.c_str() + prefix.size()) * 1024;
  }
  return -1;
}

// The peak memory that call adds, measured in a child process: freed heap memory is handed back
// and the peak is reset first, and every large block is mapped afresh, so nothing earlier counts.
// -1 when the system cannot tell.
long long peakGrowth(const std::function<void()>& call) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    malloc_trim(0);
    long long growth = -1;
    std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak to the current resident size
    const long long before = statusBytes("VmRSS");
    if (before >= 0 && statusBytes("VmHWM") <= before + (1 << 20)) {
      call();
      growth = statusBytes("VmHWM") - before;
    }
    ssize_t written = write(fds[1], &growth, sizeof growth);
    _exit(written == sizeof growth ? 0 : 1);
  }
  close(fds[1]);
  long long growth = -1;
  if (read(fds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return growth;
}

// Sends a large request and checks the answer; outside the sanitizer builds also that the peak
// memory of the call (with the response copied out twice by the harness) stays within maxMultiple
// times the request and response together.
void expectBounded(const std::string& request, const std::function<void(const std::string&)>& check,
                   double maxMultiple, const char* what) {
  const std::string response = respond(request);
  check(response);
  if (!kMeasuresMemory) return;
  long long growth = peakGrowth([&] { respond(request); });
  if (growth < 0) {
    std::printf("%s: the peak memory cannot be measured here\n", what);
    return;
  }
  const double basis = static_cast<double>(request.size() + response.size());
  std::printf("%s: request %.1f MB, response %.1f MB, peak growth %.1f MB (%.1fx their sum)\n", what,
              request.size() / 1e6, response.size() / 1e6, growth / 1e6, growth / basis);
  EXPECT_LE(growth / basis, maxMultiple) << what;
}

TEST(HostileRequestsTest, LargeRequestsAreAnsweredWithinBoundedMemory) {
  {
    RequestParts parts;
    parts.episode.emplace_back("Zzz", "\"" + std::string(100 * 1000 * 1000, 'z') + "\"");
    expectBounded(parts.text(), [](const std::string& r) { EXPECT_EQ(r, baseResponse()); }, 4, "100 MB text");
  }
  {
    RequestParts parts;
    parts.episode[0].second = "\"" + std::string(10 * 1000 * 1000, 'i') + "\"";
    expectBounded(parts.text(), [](const std::string& r) { EXPECT_EQ(r.size(), baseResponse().size() + 10000000 - 2); },
                  4, "10 MB episode Id written back");
  }
  std::string million = "[";
  for (int i = 0; i < 1000000; ++i) million += i ? ",\"AB12\"" : "\"AB12\"";
  million += "]";
  {
    RequestParts parts;
    parts.spell.emplace_back("Diagnosis", million);
    parts.episode.emplace_back("Zzz", million);
    expectBounded(parts.text(), [](const std::string& r) { EXPECT_EQ(r, baseResponse()); }, 8,
                  "a million texts in two arrays");
  }
  {
    std::string numbers = "[";
    for (int i = 0; i < 1000000; ++i) numbers += i ? ",7" : "7";
    RequestParts parts;
    parts.episode.emplace_back("Zzz", numbers + "]");
    expectBounded(parts.text(), [](const std::string& r) { EXPECT_EQ(r, baseResponse()); }, 4,
                  "a million numbers");
  }
  {
    RequestParts parts;
    parts.spell.emplace_back("Deep", std::string(1000000, '[') + std::string(1000000, ']'));
    expectBounded(parts.text(), [](const std::string& r) { EXPECT_EQ(r, baseResponse()); }, 8,
                  "nesting a million deep");
  }
  {
    // Every empty episode is answered with its own errors: the answer outgrows the request.
    const size_t count = 200000;
    std::string episodes = "[";
    for (size_t i = 0; i < count; ++i) episodes += i ? ",{}" : "{}";
    RequestParts parts;
    parts.episodes = episodes + "]";
    expectBounded(parts.text(), [count](const std::string& r) {
      size_t successes = 0;
      for (size_t at = r.find("\"Success\":"); at != std::string::npos; at = r.find("\"Success\":", at + 1)) ++successes;
      EXPECT_EQ(successes, count + 1);
    }, 8, "200,000 empty episodes");
  }
}

}  // namespace
}  // namespace marrowby
