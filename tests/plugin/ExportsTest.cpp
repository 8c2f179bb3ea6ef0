// The built module as a host sees it: loaded with dlopen, driven through its exports only.
// Every test loads the module afresh and unloads it again, so each starts with no processor.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "marrowby/plugin.h"
#include "marrowby/protocol.h"
#include "support/DemoData.h"
#include "support/TableFixture.h"

namespace {

class Module {
 public:
  Module() : handle_(dlopen(MARROWBY_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_) throw std::runtime_error(dlerror());
  }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  ~Module() { dlclose(handle_); }

  template <class F>
  F get(const char* name) const {
    void* p = dlsym(handle_, name);
    if (!p) throw std::runtime_error(std::string("missing export ") + name);
    return reinterpret_cast<F>(p);
  }

  size_t process(const char* request, char* buffer, size_t capacity) const {
    return get<size_t (*)(void*, const char*, char*, size_t)>("CS_Process")(nullptr, request, buffer, capacity);
  }
  // The whole response (the buffer grows until it fits).
  std::string respond(const std::string& request) const {
    std::vector<char> buffer(256);
    size_t n = process(request.c_str(), buffer.data(), buffer.size());
    if (n >= buffer.size()) {
      buffer.resize(n + 1);
      n = process(request.c_str(), buffer.data(), buffer.size());
    }
    return n ? std::string(buffer.data(), n - 1) : "<nothing>";
  }

 private:
  void* handle_;
};

TEST(ExportsTest, IdentityExportsAnswerTheirConstants) {
  Module m;
  EXPECT_STREQ(m.get<const char* (*)()>("CS_PluginName")(), "Marrowby");
  EXPECT_STREQ(m.get<const char* (*)()>("CS_ProtocolFormat")(), "JSON");
  EXPECT_STREQ(m.get<const char* (*)()>("CS_Description")(), "Tallivant 2020-21");
  EXPECT_EQ(m.get<int (*)()>("CS_VersionMjr")(), 1);
  EXPECT_EQ(m.get<int (*)()>("CS_VersionMnr")(), 0);
  EXPECT_EQ(m.get<int (*)()>("GetVersion")(), 11);

  auto info = m.get<PluginInfo* (*)(PluginInfo*)>("Info");
  PluginInfo record{};
  EXPECT_EQ(info(&record), &record);
  EXPECT_EQ(record.major, 1);
  EXPECT_EQ(record.minor, 0);
  EXPECT_STREQ(record.name, "Marrowby");
  EXPECT_STREQ(record.kind, "Processor");
  EXPECT_STREQ(record.protocolFormat, "JSON");
  EXPECT_STREQ(record.description, "Tallivant 2020-21");
  EXPECT_EQ(info(nullptr), nullptr);
}

// A host checks the header it was built with against the loaded plug-in by these macros.
TEST(ExportsTest, HeaderVersionMacrosAreThePluginsVersions) {
  Module m;
  EXPECT_EQ(m.get<int (*)()>("CS_VersionMjr")(), MARROWBY_VERSION_MAJOR);
  EXPECT_EQ(m.get<int (*)()>("CS_VersionMnr")(), MARROWBY_VERSION_MINOR);
  EXPECT_EQ(m.get<int (*)()>("GetVersion")(), MARROWBY_VERSION_BUILD);
  PluginInfo record{};
  m.get<PluginInfo* (*)(PluginInfo*)>("Info")(&record);
  EXPECT_EQ(record.major, MARROWBY_VERSION_MAJOR);
  EXPECT_EQ(record.minor, MARROWBY_VERSION_MINOR);
}

TEST(ExportsTest, GetPluginHandsOutTheOneProcessor) {
  Module m;
  auto getPlugin = m.get<IProcessor* (*)()>("GetPlugin");
  IProcessor* plugin = getPlugin();
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(getPlugin(), plugin);
  char direct[256];
  char exported[256];
  const char* request = R"({"Group":"APC","Spell":{}})";
  size_t n = plugin->Process(nullptr, request, direct, sizeof direct);
  ASSERT_EQ(m.process(request, exported, sizeof exported), n);
  EXPECT_EQ(std::string(direct, n), std::string(exported, n));
}

TEST(ExportsTest, MalformedRequestsGetAnEmptyObject) {
  Module m;
  for (const char* request : {static_cast<const char*>(nullptr), "{\"Group\":", "{\"Spell\":{}}", "[1]"}) {
    std::vector<char> buffer(256, '#');
    EXPECT_EQ(m.process(request, buffer.data(), buffer.size()), 3u) << (request ? request : "null");
    EXPECT_EQ(std::string(buffer.data(), 4), std::string("{}\0#", 4));
  }
}

TEST(ExportsTest, BeforePreparationEveryModeIsUnknown) {
  Module m;
  const std::string answer =
      m.respond(R"({"Group":"APC","Spell":{"Id":"S","Episodes":[{"Id":"E1","Age":"4"},{"Id":"E2"}]}})");
  EXPECT_EQ(answer,
            R"({"Success":false,"Errors":[{"Field":"PLUGIN","Message":"Unknown grouping method, please use )"
            R"(APC/ACC/PCC/NAC/EM/NCC/RENAL","Value":"","Index":"","Section":"episode"}],)"
            R"("Episodes":[{"Id":"E1","Success":false},{"Id":"E2","Success":false}]})");
  // What a host compares an answer's start with.
  EXPECT_EQ(answer.compare(0, sizeof MARROWBY_UNKNOWN_MODE_ANSWER_START - 1, MARROWBY_UNKNOWN_MODE_ANSWER_START), 0);
  auto schema = m.get<size_t (*)(char*, size_t)>("CS_GetSchema");
  const std::string empty = R"({"SchemaHeader":{"Format":"SpellEpisode","Version":"1.4"},"SpellEpisode":{"Modes":[]}})";
  std::vector<char> buffer(200, '#');
  EXPECT_EQ(schema(buffer.data(), buffer.size()), empty.size() + 1);
  EXPECT_EQ(std::string(buffer.data(), empty.size() + 2), empty + '\0' + '#');
  EXPECT_EQ(schema(nullptr, 0), empty.size());
  buffer.assign(4, '#');
  EXPECT_EQ(schema(buffer.data(), 1), empty.size());
  EXPECT_EQ(std::string(buffer.data(), 2), std::string("\0#", 2));
}

TEST(ExportsTest, BufferLimitsOfTheResponse) {
  Module m;
  const std::string request = R"({"Group":"PCC","Spell":{"Episodes":[{"Id":")" + std::string(400, 'x') + R"("}]}})";
  const std::string full = m.respond(request);
  std::vector<char> buffer(full.size() + 2, '#');
  EXPECT_EQ(m.process(request.c_str(), buffer.data(), 255), 0u);
  EXPECT_EQ(buffer[0], '#');
  EXPECT_EQ(m.process(request.c_str(), buffer.data(), full.size() + 1), full.size() + 1);
  EXPECT_EQ(std::string(buffer.data(), full.size() + 2), full + '\0' + '#');
  buffer.assign(full.size() + 2, '#');
  EXPECT_EQ(m.process(request.c_str(), buffer.data(), full.size()), full.size());
  EXPECT_EQ(std::string(buffer.data(), full.size() + 1), full.substr(0, full.size() - 1) + '\0' + '#');
}

TEST(ExportsTest, AMillionLevelsOfNestingAreAnswered) {
  Module m;
  const size_t depth = 1000000;
  EXPECT_EQ(m.respond(std::string(depth, '{')), "{}");
  EXPECT_EQ(m.respond(std::string(depth, '[') + std::string(depth, ']')), "{}");
  EXPECT_EQ(m.respond(R"({"Group":"EM","Spell":{"Episodes":[{"Id":"E","X":)" + std::string(depth, '[') +
                      std::string(depth, ']') + "}]}}"),
            R"({"Success":false,"Errors":[{"Field":"PLUGIN","Message":"Unknown grouping method, please use )"
            R"(APC/ACC/PCC/NAC/EM/NCC/RENAL","Value":"","Index":"","Section":"episode"}],)"
            R"("Episodes":[{"Id":"E","Success":false}]})");
}

TEST(ExportsTest, PreparationReportsThroughItsResults) {
  Module m;
  auto prepare = m.get<bool (*)(const char*)>("CS_Prepare");
  auto prepareChecked = m.get<int (*)(const char*, char*, size_t)>("CS_PrepareChecked");
  EXPECT_FALSE(prepare(nullptr));
  char message[128] = "#######";
  EXPECT_EQ(prepareChecked(nullptr, message, sizeof message), 0);
  EXPECT_STREQ(message, "no data folder given: the folder is a null pointer");
  EXPECT_EQ(prepareChecked(nullptr, nullptr, 0), 0);

  // A rule naming a list that does not exist: a C++ host catches the error as std::runtime_error.
  marrowby::testing::TableRows rows;
  rows.rules = {"R1,True,,,,,NoSuchList"};
  marrowby::testing::TableFolder folder(rows);
  try {
    prepare(folder.path().c_str());
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "InputRules - Rule list missing from list database");
  }
}

TEST(ExportsTest, ADamagedTableIsRefusedWithoutAnException) {
  Module m;
  auto prepare = m.get<bool (*)(const char*)>("CS_Prepare");
  marrowby::testing::TableRows rows;
  rows.lists = {"ListA,K297,1", "ListA,K29\x1b" "8,2"};
  marrowby::testing::TableFolder folder(rows);
  EXPECT_FALSE(prepare(folder.path().c_str()));
}

TEST(ExportsTest, PrepareCheckedCopiesTheLoadErrorTextWithItsFile) {
  Module m;
  auto prepareChecked = m.get<int (*)(const char*, char*, size_t)>("CS_PrepareChecked");
  marrowby::testing::TableRows rows;
  rows.validationLists = {"ICD,K297"};
  rows.lists = {"ListA,K297,1"};
  rows.rules = {"R1,True,,,,,NoSuchList"};
  marrowby::testing::TableFolder folder(rows);
  char message[256];
  EXPECT_EQ(prepareChecked(folder.path().c_str(), message, sizeof message), -1);
  EXPECT_EQ(std::string(message), "\"" + folder.path() +
                                      "RuleDefs.csv.enc\" is inconsistent: InputRules - Rule list missing "
                                      "from list database");
}

// The key handed over wins over the MARROWBY_TABLE_KEY setting; a null key is the default key.
TEST(ExportsTest, PrepareWithKeyTakesTheKeyAsItIsAndAnswersAsPrepareChecked) {
  const std::string key = "Q_5150ferntide";
  const std::string longKey(57, 'k');
  marrowby::testing::TableFolder ownKey(marrowby::testing::demoTableRows(), key);
  marrowby::testing::TableFolder defaultKey(marrowby::testing::demoTableRows());
  marrowby::testing::TableRows missingList;
  missingList.rules = {"R1,True,,,,,NoSuchList"};
  marrowby::testing::TableFolder loadError(missingList, key);
  const std::string wrongLength = "the table key length is wrong: it must be 1 to 56 bytes";
  auto wrongKey = [](const marrowby::testing::TableFolder& folder) {
    return "the tables in \"" + folder.path() + "\" decipher to nothing usable: the table key may be wrong";
  };
  struct Case {
    const char* name;
    const marrowby::testing::TableFolder& folder;
    const char* key;
    size_t keyLength;
    int result;
    std::string message;
  };
  const Case cases[] = {
      {"the folder's key", ownKey, key.data(), key.size(), 1, ""},
      {"a null key is the default", defaultKey, nullptr, 0, 1, ""},
      {"the default for tables of another key", ownKey, nullptr, 0, -1, wrongKey(ownKey)},
      {"a key that is not the folder's", defaultKey, key.data(), key.size(), -1, wrongKey(defaultKey)},
      // The empty tables before it are named too.
      {"a load error", loadError, key.data(), key.size(), -1,
       "\"" + loadError.path() + "ValidationLists.csv.enc\" is empty\n\"" + loadError.path() +
           "Lists.csv.enc\" is empty\n\"" + loadError.path() +
           "RuleDefs.csv.enc\" is inconsistent: InputRules - Rule list missing from list database"},
      {"an empty key", ownKey, key.data(), 0, 0, wrongLength},
      {"57 bytes", ownKey, longKey.data(), longKey.size(), 0, wrongLength},
      {"a null key with a length", ownKey, nullptr, 14, 0, wrongLength},
  };
  // The setting names the other key each time: the key handed over wins.
  setenv("MARROWBY_TABLE_KEY", "Z_0000settings", 1);
  for (const Case& c : cases) {
    Module m;
    auto prepareWithKey = m.get<int (*)(const char*, const char*, size_t, char*, size_t)>("CS_PrepareWithKey");
    char message[512] = "#";
    EXPECT_EQ(prepareWithKey(c.folder.path().c_str(), c.key, c.keyLength, message, sizeof message), c.result)
        << c.name;
    EXPECT_EQ(std::string(message), c.message) << c.name;
    if (c.result == 1) {
      const std::string response = m.respond(marrowby::testing::demoRequests("em").front());
      EXPECT_EQ(response.rfind(R"({"Success":true,)", 0), 0u) << c.name << ": " << response;
    }
  }
  unsetenv("MARROWBY_TABLE_KEY");
  // Once prepared, a second call is refused as CS_PrepareChecked refuses it.
  Module m;
  auto prepareWithKey = m.get<int (*)(const char*, const char*, size_t, char*, size_t)>("CS_PrepareWithKey");
  char message[64];
  ASSERT_EQ(prepareWithKey(ownKey.path().c_str(), key.data(), key.size(), message, sizeof message), 1);
  EXPECT_EQ(prepareWithKey(ownKey.path().c_str(), key.data(), key.size(), message, sizeof message), 0);
  EXPECT_STREQ(message, "already prepared");
}

TEST(ExportsTest, PreparedOnceTheModulesGroupAndDescribeTheirModes) {
  marrowby::testing::TableFolder folder(marrowby::testing::demoTableRows());
  {
    Module m;
    auto prepare = m.get<bool (*)(const char*)>("CS_Prepare");
    ASSERT_TRUE(prepare(folder.path().c_str()));
    const std::string response = m.respond(marrowby::testing::demoRequests("em").front());
    EXPECT_EQ(response.rfind(R"({"Success":true,)", 0), 0u) << response;

    auto schema = m.get<size_t (*)(char*, size_t)>("CS_GetSchema");
    std::vector<char> buffer(schema(nullptr, 0) + 1);
    ASSERT_EQ(schema(buffer.data(), buffer.size()), buffer.size());
    const std::string document(buffer.data());
    for (const char* mode : {"APC", "NAC", "EM", "ACC", "NCC", "PCC", "NRD"}) {
      EXPECT_NE(document.find(std::string(R"({"Name":")") + mode + R"(","Description")"), std::string::npos) << mode;
    }
    // The modes hold on to the tables they were prepared with: a second preparation is refused.
    EXPECT_FALSE(prepare(folder.path().c_str()));
  }
  // Unloading destroyed the processor: the module is gone, and loading it again starts afresh.
  EXPECT_EQ(dlopen(MARROWBY_PLUGIN_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr);
  Module again;
  EXPECT_EQ(again.respond(R"({"Group":"EM","Spell":{}})"),
            R"({"Success":false,"Errors":[{"Field":"PLUGIN","Message":"Unknown grouping method, please use )"
            R"(APC/ACC/PCC/NAC/EM/NCC/RENAL","Value":"","Index":"","Section":"episode"}],"Episodes":[]})");
}

// The module makes visible the exports and nothing else of its own.
TEST(ExportsTest, OnlyTheExportsAreVisible) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen("nm -D --defined-only " MARROWBY_PLUGIN_PATH, "r"), pclose);
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> symbols;
  char line[512];
  while (fgets(line, sizeof line, pipe.get())) {
    std::istringstream fields(line);
    std::string address, type, name;
    if (fields >> address >> type >> name) symbols.insert(name);
  }
  const std::set<std::string> expected = {"CS_PluginName", "CS_ProtocolFormat", "CS_Description", "CS_VersionMjr",
                                          "CS_VersionMnr", "GetVersion",        "Info",           "GetPlugin",
                                          "CS_Prepare",    "CS_PrepareChecked", "CS_Explain",     "CS_Process",
                                          "CS_GetSchema",  "CS_PrepareWithKey"};
  EXPECT_EQ(symbols, expected);
}

}  // namespace
