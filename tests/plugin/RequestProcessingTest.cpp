#include "plugin/RequestProcessing.h"

#include <gtest/gtest.h>

#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/ItemNames.h"
#include "plugin/FakeMode.h"
#include "rules/EngineError.h"

namespace marrowby {
namespace {

using testing::FakeMode;

constexpr const char* kUnknownModeError =
    R"({"Field":"PLUGIN","Message":"Unknown grouping method, please use APC/ACC/PCC/NAC/EM/NCC/RENAL","Value":"","Index":"","Section":"episode"})";
constexpr const char* kInternalError =
    R"({"Field":"PLUGIN","Message":"Internal grouping processor error","Value":"","Index":"","Section":"episode"})";

// The whole response of one request (the buffer grows until it fits).
std::string respond(const ModeTable& modes, const char* request) {
  std::vector<char> buffer(256);
  for (;;) {
    size_t n = serveRequest(modes, request, buffer.data(), buffer.size());
    if (n == 0) return "<nothing>";
    if (n < buffer.size()) {
      EXPECT_EQ(buffer[n - 1], '\0');
      return std::string(buffer.data(), n - 1);
    }
    buffer.resize(n + 1);
  }
}

std::string respond(const ModeTable& modes, const std::string& request) {
  return respond(modes, request.c_str());
}

TEST(RequestProcessingTest, MalformedRequestsAreAnsweredWithAnEmptyObject) {
  FakeMode acc("ACC");
  ModeTable modes{{"ACC", &acc}};
  const char* cases[] = {
      "",
      "not json",
      "[]",
      R"("Group")",
      "{}",
      R"({"Spell":{}})",
      R"({"Group":"ACC"})",
      R"({"Group":1,"Spell":{}})",
      R"({"Group":null,"Spell":{}})",
      R"({"Group":["ACC"],"Spell":{}})",
      R"({"Group":"ACC","Spell":[]})",
      R"({"Group":"ACC","Spell":"x"})",
      R"({"Group":"ACC","Spell":{"Episodes":{}}})",
      R"({"Group":"ACC","Spell":{"Episodes":"E1"}})",
      R"({"Group":"ACC","Spell":{"EpisodesX":3}})",
      R"({"Group":"ACC","Spell":{"Episodes":[{},1]}})",
      R"({"Group":"ACC","Spell":{"Episodes":[[]]}})",
      R"({"Group":"ACC","Spell":{"Episodes":[]}} trailing)",
      R"({"Group":"ACC","Spell":{"Episodes":[)",
      R"({"Group":"ACC","Spell":{},})",
  };
  for (const char* request : cases) {
    std::vector<char> buffer(300, '#');
    EXPECT_EQ(serveRequest(modes, request, buffer.data(), buffer.size()), 3u) << request;
    EXPECT_EQ(std::string(buffer.data(), 4), std::string("{}\0#", 4)) << request;
  }
  std::vector<char> buffer(300);
  EXPECT_EQ(serveRequest(modes, nullptr, buffer.data(), buffer.size()), 3u);
}

TEST(RequestProcessingTest, OnlyTheFirstOfRepeatedRootMembersCounts) {
  FakeMode acc("ACC");
  ModeTable modes{{"ACC", &acc}};
  EXPECT_EQ(respond(modes, R"({"Group":"ACC","Group":5,"Spell":{"Id":"S"},"Spell":[],"Extra":{"Group":1}})"),
            R"({"Success":false,"Id":"S","Episodes":[]})");
  EXPECT_EQ(respond(modes, R"({"Group":"ACC","Spell":{},"Group":"NCC"})"), R"({"Success":false,"Episodes":[]})");
}

TEST(RequestProcessingTest, UnknownGroupListsEveryEpisodeWithoutOutput) {
  FakeMode nrd("NRD");
  nrd.outputEpisode() = {"HRG"};
  ModeTable modes{{"NRD", &nrd}};
  const std::string spell = R"("Spell":{"Id":"S1","Episodes":[{"Id":"E1","HRG":"X"},{"Age":"3"}]}})";
  EXPECT_EQ(respond(modes, R"({"Group":"RENAL",)" + spell),
            std::string(R"({"Success":false,"Errors":[)") + kUnknownModeError +
                R"(],"Episodes":[{"Id":"E1","Success":false},{"Success":false}]})");
  EXPECT_EQ(respond(ModeTable{}, R"({"Group":"nrd",)" + spell),
            std::string(R"({"Success":false,"Errors":[)") + kUnknownModeError +
                R"(],"Episodes":[{"Id":"E1","Success":false},{"Success":false}]})");
  EXPECT_EQ(respond(modes, R"({"Group":"NRD",)" + spell),
            R"({"Success":false,"Id":"S1","Episodes":[{"Id":"E1","Success":false,"HRG":"X"},{"Success":false}]})");
}

// What the mode saw of the request, as a readable text, names in alphabetical order.
std::string describe(const Record& record) {
  std::map<std::string, std::string> values(record.values.begin(), record.values.end());
  std::map<std::string, TextList> arrays(record.arrays.begin(), record.arrays.end());
  std::string text;
  for (const auto& [name, value] : values) text += name + "=" + value + ";";
  for (const auto& [name, list] : arrays) {
    text += name + "=[";
    for (const auto& element : list) text += element + ",";
    text += "];";
  }
  return text;
}

TEST(RequestProcessingTest, SpellAndEpisodesAreReadInDocumentOrderAsReceived) {
  std::vector<std::string> seen;
  FakeMode apc("APC", [&seen](Spell& spell) {
    seen.push_back(describe(spell));
    for (const Episode& episode : spell.episodes) seen.push_back(describe(episode));
    return true;
  });
  ModeTable modes{{"APC", &apc}};
  respond(modes, std::string(R"({"MaxErrors":1,"Spell":{"Id":" s1 ","Num":3,"Flag":true,"Obj":{"Id":"no"},)") +
                     R"("Diagnosis":"text","Diagnosis":["a1",2,{"x":"y"},["z"],"b2"],"Diagnosis":["c3"],)" +
                     R"("Empty":[],"Id":"s2","Nul":"ab\u0000cd","Raw":"\u00e9\u0001 x",)" +
                     R"("Episodes":[{"Id":"E1","Age":"034","Procedure":[]},{}],)" +
                     R"("EpisodesMore":[{"Id":"E3","Id":7}],"Bad\u0000Name":"v"},"Group":"APC"})");
  const std::vector<std::string> expected = {
      std::string("Bad") + '\0' + "Name=v;Diagnosis=text;Id=s2;Nul=ab" + '\0' +
          "cd;Raw=\xc3\xa9\x01 x;Diagnosis=[a1,b2,c3,];Empty=[];",
      "Age=034;Id=E1;Procedure=[];",
      "",
      "Id=E3;",
  };
  EXPECT_EQ(seen, expected);
}

// A long spell is read whole and in order, whether its request holds more objects than episodes
// (objects inside episodes, which are skipped) or seems to (braces inside texts), and past the
// room the reader makes at once.
TEST(RequestProcessingTest, LongSpellsAreReadWholeAndInOrder) {
  std::vector<std::string> ids;
  FakeMode ncc("NCC", [&ids](Spell& spell) {
    ids.clear();  // the answer may be asked for again with a larger buffer
    for (const Episode& episode : spell.episodes) ids.emplace_back(episode.valueOr("Id"));
    return true;
  });
  ModeTable modes{{"NCC", &ncc}};
  for (int count : {9, 40, 1100}) {
    std::string episodes;
    std::vector<std::string> expected;
    for (int i = 0; i < count; ++i) {
      const std::string id = "E" + std::to_string(i);
      episodes += (i ? "," : "") + std::string(R"({"Id":")") + id + R"(","Obj":{"a":{}},"T":"{{"})";
      expected.push_back(id);
    }
    respond(modes, R"({"Group":"NCC","Spell":{"Episodes":[)" + episodes + "]}}");
    EXPECT_EQ(ids, expected) << count;
  }
}

TEST(RequestProcessingTest, TextsKeepTheirBytesAndComeBackEscaped) {
  FakeMode em("EM");
  em.outputEpisode() = {"HRG", "Treat"};
  ModeTable modes{{"EM", &em}};
  // Invalid UTF-8 (a lone continuation byte, a truncated sequence) is kept as received, and a NUL
  // is a byte like any other.
  std::string request = std::string(R"({"Group":"EM","Spell":{"Episodes":[{"HRG":"q\"\\/\b\f\n\r\t\u001f)") +
                        "\x80\xe2\x82" + R"(","Treat":["\u0000x","a"]}]}})";
  EXPECT_EQ(respond(modes, request),
            std::string(R"({"Success":false,"Episodes":[{"Success":false,"HRG":"q\"\\/\b\f\n\r\t\u001F)") +
                "\x80\xe2\x82" + R"(","Treat":["\u0000x","a"]}]})");
}

TEST(RequestProcessingTest, OutputFieldsFollowTheKindOfTheirItem) {
  FakeMode apc("APC", [](Spell& spell) {
    spell.success = true;
    Episode& first = spell.episodes.front();
    first.success = true;
    first.ensureValue(item::HRG);  // get-or-create: present and empty
    first.setValue(item::UnbundledHRG, "stored under the wrong kind");
    first.ensureArray(item::Diagnosis);
    first.setValue("PINV", "kept by the mode");
    spell.spellOutputRecord = &first;
    return true;
  });
  apc.outputSpell() = {"HRG", "Id", "UnbundledHRG", "Age"};
  apc.outputEpisode() = {"HRG", "UnbundledHRG", "Diagnosis", "PINV"};
  ModeTable modes{{"APC", &apc}};
  EXPECT_EQ(
      respond(modes,
              R"({"Group":"APC","ExtraSpellItems":["PINV","SEX",3,"Diagnosis"],"ExtraEpisodeItems":["Age","Nope"],)"
              R"("Spell":{"Id":"S","Age":"9","Episodes":[{"Id":"E1","Age":"40"},{"Id":"E2"}]}})"),
      R"({"Success":true,"Id":"S","HRG":"","Id":"E1","Age":"40","Diagnosis":[],)"
      R"("Episodes":[{"Id":"E1","Success":true,"HRG":"","Diagnosis":[],"Age":"40"},{"Id":"E2","Success":false}]})");
  // Extra items that are not an array are skipped.
  EXPECT_EQ(respond(modes, R"({"Group":"APC","ExtraSpellItems":"Age","ExtraEpisodeItems":{"a":"Age"},)"
                           R"("Spell":{"Episodes":[{"Id":"E1"}]}})"),
            R"({"Success":true,"HRG":"","Id":"E1","Episodes":[{"Id":"E1","Success":true,"HRG":"","Diagnosis":[]}]})");
}

// Working items are known by id, but as before only registered items are answered: neither a
// mode's field list nor a request's extra items bring them into the response, whoever wrote them.
TEST(RequestProcessingTest, WorkingItemsAreNeverAnswered) {
  std::vector<std::string> working;
  for (std::size_t id = kItemCount; id < kKnownItemCount; ++id) {
    working.emplace_back(DataItemRegistry::nameOf(static_cast<ItemId>(id)));
  }
  ASSERT_EQ(working.size(), 10u);
  FakeMode apc("APC", [&working](Spell& spell) {
    spell.success = true;
    for (Episode& episode : spell.episodes) {
      episode.success = true;
      for (const std::string& name : working) {
        episode.setValue(name, "V");
        episode.ensureArray(name).push_back("A");
        spell.setValue(name, "V");
      }
    }
    return true;
  });
  apc.hideSpellOutput = false;
  apc.outputSpell() = working;
  apc.outputEpisode() = working;
  ModeTable modes{{"APC", &apc}};
  std::string names;
  for (const std::string& name : working) names += (names.empty() ? "\"" : ",\"") + name + '"';
  for (const std::string sent : {"", R"("ProcHRG":"P","DomCC":"D",)"}) {
    EXPECT_EQ(respond(modes, R"({"Group":"APC","ExtraSpellItems":[)" + names +
                                 R"(],"ExtraEpisodeItems":[)" + names +
                                 R"(],"Spell":{"Id":"S","Episodes":[{)" + sent + R"("Id":"E1"}]}})"),
              R"({"Success":true,"Id":"S","Episodes":[{"Id":"E1","Success":true}]})")
        << sent;
  }
}

TEST(RequestProcessingTest, ErrorsShowTheirSectionWhenItDiffersFromTheList) {
  FakeMode ncc("NCC", [](Spell& spell) {
    spell.addError(GroupingError("Age", "", ErrorMessage::IsBlank, ErrorSection::Spell));
    spell.addError(GroupingError("SPELL", "Zero episode spell"));
    Episode& episode = spell.episodes.front();
    episode.addError(GroupingError("Diagnosis", "XX", 0, ErrorMessage::IsInvalid, ErrorSection::Episode));
    episode.addError(GroupingError("Age", "200", -1, ErrorMessage::RisesMoreThanExpected, ErrorSection::Spell));
    episode.addError(GroupingError("EPISODE", "free"));
    return true;
  });
  ModeTable modes{{"NCC", &ncc}};
  EXPECT_EQ(respond(modes, R"({"Group":"NCC","MaxErrors":1,"Spell":{"Episodes":[{"Id":"E1"}]}})"),
            R"({"Success":false,"Errors":[{"Field":"Age","Message":"is blank","Value":"","Index":""},)"
            R"({"Field":"SPELL","Message":"Zero episode spell","Value":"","Index":"","Section":"episode"}],)"
            R"("Episodes":[{"Id":"E1","Success":false,"Errors":[)"
            R"({"Field":"Diagnosis","Message":"is invalid","Value":"XX","Index":"0"},)"
            R"({"Field":"Age","Message":"rises by more than expected in the spell","Value":"200","Index":"-1","Section":"spell"},)"
            R"({"Field":"EPISODE","Message":"free","Value":"","Index":""}]}]})");
}

TEST(RequestProcessingTest, AFailedRunWritesNoOutputAndFailsTheWholeRequest) {
  struct Case {
    const char* name;
    FakeMode::Run run;
    std::string errors;
  };
  auto setFlags = [](Spell& spell) {
    spell.success = true;
    for (Episode& episode : spell.episodes) {
      episode.success = true;
      episode.setValue(item::HRG, "AA11A");
    }
  };
  const std::vector<Case> cases = {
      {"false",
       [&](Spell& spell) {
         setFlags(spell);
         spell.addError(GroupingError("PLUGIN", "NAC Processor has not been initalised"));
         return false;
       },
       std::string(R"({"Field":"PLUGIN","Message":"NAC Processor has not been initalised","Value":"","Index":"","Section":"episode"},)") +
           kInternalError},
      {"EngineError",
       [&](Spell& spell) -> bool {
         setFlags(spell);
         throw EngineError("condition cannot be evaluated");
       },
       kInternalError},
  };
  for (const Case& c : cases) {
    FakeMode nac("NAC", c.run);
    nac.outputEpisode() = {"HRG"};
    nac.outputSpell() = {"HRG"};
    ModeTable modes{{"NAC", &nac}};
    EXPECT_EQ(respond(modes, R"({"Group":"NAC","Spell":{"Id":"S","Episodes":[{"Id":"E1"}]}})"),
              R"({"Success":false,"Errors":[)" + c.errors + R"(],"Episodes":[{"Id":"E1","Success":false}]})")
        << c.name;
  }
}

TEST(RequestProcessingTest, AnythingUnexpectedRebuildsTheResponseFromTheStart) {
  const std::vector<FakeMode::Run> failures = {
      [](Spell&) -> bool { throw std::bad_alloc(); },
      [](Spell&) -> bool { throw std::runtime_error("unexpected"); },
      [](Spell&) -> bool { throw 42; },
  };
  for (const FakeMode::Run& run : failures) {
    FakeMode pcc("PCC", [&run](Spell& spell) {
      spell.episodes[0].addError(GroupingError("CCDate", "x", ErrorMessage::IsInvalid, ErrorSection::Episode));
      return run(spell);
    });
    ModeTable modes{{"PCC", &pcc}};
    EXPECT_EQ(respond(modes, R"({"Group":"PCC","Spell":{"Id":"S","Episodes":[{"Id":"E1"},{"Id":"E\"2"}]}})"),
              std::string(R"({"Success":false,"Errors":[)") + kInternalError +
                  R"(],"Episodes":[{"Id":"E1","Success":false},{"Id":"E\"2","Success":false}]})");
  }
}

TEST(RequestProcessingTest, BufferLimits) {
  ModeTable none;
  const std::string request = R"({"Group":"X","Spell":{"Episodes":[{"Id":")" + std::string(300, 'i') + R"("}]}})";
  const std::string full = respond(none, request);
  ASSERT_GT(full.size(), 256u);

  std::vector<char> buffer(full.size() + 8, '#');
  EXPECT_EQ(serveRequest(none, request.c_str(), buffer.data(), 255), 0u);
  EXPECT_EQ(serveRequest(none, request.c_str(), nullptr, 4096), 0u);
  EXPECT_EQ(buffer[0], '#');

  // Exactly capacity minus one bytes: fits with its NUL.
  size_t capacity = full.size() + 1;
  EXPECT_EQ(serveRequest(none, request.c_str(), buffer.data(), capacity), capacity);
  EXPECT_EQ(std::string(buffer.data(), capacity + 1), full + '\0' + '#');

  // Exactly capacity bytes: cut by one byte, the full length returned.
  std::fill(buffer.begin(), buffer.end(), '#');
  capacity = full.size();
  EXPECT_EQ(serveRequest(none, request.c_str(), buffer.data(), capacity), capacity);
  EXPECT_EQ(std::string(buffer.data(), capacity + 1), full.substr(0, capacity - 1) + '\0' + '#');

  // 256 is the smallest accepted capacity.
  std::fill(buffer.begin(), buffer.end(), '#');
  EXPECT_EQ(serveRequest(none, request.c_str(), buffer.data(), 256), full.size());
  EXPECT_EQ(std::string(buffer.data(), 257), full.substr(0, 255) + '\0' + '#');
}

TEST(RequestProcessingTest, DeepNestingIsReadWithoutRecursion) {
  FakeMode apc("APC");
  ModeTable modes{{"APC", &apc}};
  const size_t depth = 1000000;
  std::string nested = std::string(depth, '[') + std::string(depth, ']');
  EXPECT_EQ(respond(modes, nested), "{}");
  EXPECT_EQ(respond(modes, R"({"Group":"APC","Spell":{"Deep":)" + nested + R"(,"Id":"S"}})"),
            R"({"Success":false,"Id":"S","Episodes":[]})");
  EXPECT_EQ(respond(modes, R"({"Group":"APC","Spell":{"Deep":)" + std::string(depth, '[') + "}}"), "{}");

  // Nesting a little past what is read at first, after episodes and values were already read: the
  // answer is the one without the deep member, each episode once.
  const std::string before = R"({"Group":"APC","Spell":{"Id":"S","Episodes":[{"Id":"1"},{"Id":"2"}],)";
  const std::string answer = R"({"Success":false,"Id":"S","Episodes":[{"Id":"1","Success":false},)"
                             R"({"Id":"2","Success":false}]})";
  EXPECT_EQ(respond(modes, before + R"("X":"x"}})"), answer);
  for (const size_t levels : {30, 31, 32, 33, 64}) {
    const std::string deep = std::string(levels, '[') + std::string(levels, ']');
    EXPECT_EQ(respond(modes, before + R"("X":)" + deep + "}}"), answer) << levels;
  }
}

}  // namespace
}  // namespace marrowby
