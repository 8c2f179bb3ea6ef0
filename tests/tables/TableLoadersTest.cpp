// The six loaders: field counts that end each table, the integer rule, rule types and rewrites,
// trigger grouping, and the load errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TableFixture.h"
#include "tables/TableLoadError.h"
#include "tables/TableLoaders.h"

namespace marrowby {
namespace {

const std::string kKey = "K_7394lantmore";

// Runs one loader on an enciphered file of the given lines (each ended by a line feed).
bool load(TableLoader loader, ReferenceData& data, const std::vector<std::string>& lines,
          TableLoadStats* stats = nullptr) {
  testing::TempFolder folder;
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  testing::writeEncipheredFile(folder.path() + "t.csv.enc", text, kKey);
  return loader(data, folder.path() + "t.csv.enc", kKey, stats).ok();
}

std::string loadError(TableLoader loader, ReferenceData& data, const std::vector<std::string>& lines) {
  try {
    load(loader, data, lines);
  } catch (const TableLoadError& error) {
    return error.what();
  }
  return "no error";
}

TEST(TableLoaders, MissingFileFailsWithItsIndexEmptied) {
  // Each loader's own index, filled beforehand, as an earlier preparation would have left it.
  struct Case {
    TableLoader load;
    std::size_t (*indexSize)(const ReferenceData&);
  };
  const Case cases[] = {
      {&loadValidationLists, [](const ReferenceData& d) { return d.validationLists.size(); }},
      {&loadCodeLists, [](const ReferenceData& d) { return d.lists.size(); }},
      {&loadRuleDefinitions, [](const ReferenceData& d) { return d.rules.size(); }},
      {&loadTriggerTable, [](const ReferenceData& d) { return d.triggerTable.size(); }},
      {&loadCombinations, [](const ReferenceData& d) { return d.combinations.size(); }},
      {&loadCodeTable, [](const ReferenceData& d) { return d.codeTexts.size(); }},
  };
  ASSERT_EQ(std::size(cases), kTableFileCount);
  for (std::size_t i = 0; i < kTableFileCount; ++i) {
    EXPECT_EQ(kTableFiles[i].load, cases[i].load) << "load order";
    ReferenceData data;
    data.validationLists["V"].add("A");
    data.lists["X"].set("A", 1);
    data.rules["R"];
    data.triggerTable.sectionFor("S");
    data.combinations["C"];
    data.codeTexts["UZ01Z"] = "t";
    EXPECT_EQ(cases[i].load(data, "/nonexistent/t.csv.enc", kKey, nullptr).message(),
              "cannot read \"/nonexistent/t.csv.enc\": No such file or directory")
        << kTableFiles[i].fileName;
    EXPECT_EQ(cases[i].indexSize(data), 0u) << kTableFiles[i].fileName;
  }
  const char* const names[] = {"ValidationLists.csv.enc", "Lists.csv.enc", "RuleDefs.csv.enc",
                               "TriggerAndRulesToHrg.csv.enc", "Combination.csv.enc", "Code.csv.enc"};
  for (std::size_t i = 0; i < kTableFileCount; ++i) EXPECT_STREQ(kTableFiles[i].fileName, names[i]);
}

TEST(CodeListLoader, ValuesFollowTheIntegerRule) {
  struct Case {
    const char* text;
    int32_t value;
  };
  const Case cases[] = {{"+7", 7},          {"-0", 0},           {"007", 7},          {"", -1},
                        {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN}, {"2147483648", -1},
                        {"12a", -1},        {"1.5", -1},         {" 5", -1},          {"+", -1},
                        {"--5", -1}};
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    lines.push_back("X,C" + std::to_string(i) + "," + cases[i].text);
  }
  ReferenceData data;
  TableLoadStats stats;
  ASSERT_TRUE(load(&loadCodeLists, data, lines, &stats));
  EXPECT_EQ(stats.rows, std::size(cases));
  EXPECT_EQ(stats.endingFields, 0u);  // the text ended, filler and all
  const CodeList* list = data.findList("X");
  ASSERT_NE(list, nullptr);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(list->valueOf("C" + std::to_string(i)), cases[i].value) << '"' << cases[i].text << '"';
  }
}

TEST(CodeListLoader, LaterRowsReplaceAndAnUnexpectedCountEndsTheTable) {
  ReferenceData data;
  TableLoadStats stats;
  ASSERT_TRUE(load(&loadCodeLists, data, {"X,A,", "Y,a,2", "X,A,4", "X,B,1,extra", "X,C,5"}, &stats));
  EXPECT_EQ(stats.rows, 3u);
  EXPECT_EQ(stats.endingFields, 4u);
  EXPECT_STREQ(stats.expectedFields, "exactly 3");
  EXPECT_EQ(data.findList("X")->valueOf("A"), 4);
  EXPECT_TRUE(data.findList("Y")->contains("a"));
  EXPECT_FALSE(data.findList("Y")->contains("A"));
  EXPECT_FALSE(data.findList("X")->contains("B"));
  EXPECT_FALSE(data.findList("X")->contains("C"));
}

TEST(ValidationListLoader, CodesCollapseAndCompareExactly) {
  ReferenceData data;
  ASSERT_TRUE(load(&loadValidationLists, data, {"ICD,K297", "ICD,K297", "SEX,1", "ICD,K298", ",", "ICD,X,y", "ICD,Z"}));
  const ValidationList* icd = data.findValidationList("ICD");
  ASSERT_NE(icd, nullptr);
  EXPECT_EQ(icd->size(), 2u);  // rows of one list need not be adjacent
  EXPECT_TRUE(icd->contains("K298"));
  EXPECT_FALSE(icd->contains("k297"));
  EXPECT_FALSE(icd->contains("Z"));
  EXPECT_TRUE(data.findValidationList("")->contains(""));  // an empty text is an ordinary key
}

// Loads rule rows over a list index holding ListA, A_CC_B and XCC.
ReferenceData rulesFrom(const std::vector<std::string>& lines) {
  ReferenceData data;
  for (const char* name : {"ListA", "A_CC_B", "XCC"}) data.lists[name].set("K", 1);
  EXPECT_TRUE(load(&loadRuleDefinitions, data, lines));
  return data;
}

TEST(RuleDefinitionLoader, RowsFormRulesInFileOrderWithTypesMatchedIgnoringCase) {
  ReferenceData data = rulesFrom({
      "R,DataItemInList,Diagnosis,1,2,0,ListA",
      ",True,X,1,1,0,",         // blank name: ignored
      "S,datainlist,X,1,1,0,",  // not a type name: ignored
      "T,True,Age,1,1,0,",      // rows of one rule need not be adjacent
      "R,true,Age,,,,",
      "R,NEXTDATAITEMINLIST,Procedure,2,24,1,Default",
      "R,True,,1,1,0",  // six fields end the table
      "R,True,,1,1,0,",
  });
  const RuleDefinition* r = data.findRule("R");
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->conditions.size(), 3u);
  EXPECT_EQ(data.findRule("S"), nullptr);
  EXPECT_EQ(data.rules.size(), 2u);
  EXPECT_EQ(data.findRule("T")->conditions.size(), 1u);

  const RuleCondition& first = r->conditions[0];
  EXPECT_EQ(first.type, RuleType::DataItemInList);
  EXPECT_EQ(first.dataItem, "Diagnosis");
  EXPECT_EQ(first.list, data.findList("ListA"));
  EXPECT_EQ(first.firstPosition, 1);
  EXPECT_EQ(first.lastPosition, 2);
  EXPECT_EQ(first.kind, DataItemKind::Array);

  // Blank columns give fixed values, not the previous row's.
  const RuleCondition& second = r->conditions[1];
  EXPECT_EQ(second.type, RuleType::True);
  EXPECT_EQ(second.list, nullptr);
  EXPECT_EQ(second.firstPosition, 1);
  EXPECT_EQ(second.lastPosition, 1);
  EXPECT_EQ(second.threshold, 0);

  EXPECT_EQ(r->conditions[2].type, RuleType::NextDataItemInList);
  EXPECT_EQ(r->conditions[2].list, nullptr);  // "Default" lists nothing
  EXPECT_EQ(r->conditions[2].lastPosition, 24);
  EXPECT_EQ(r->conditions[2].threshold, 1);
}

TEST(RuleDefinitionLoader, NumbersAndDataItemRewrites) {
  struct Case {
    const char* row;  // columns 3 to 7
    const char* dataItem;
    int32_t first, last;
    int16_t threshold;
  };
  const Case cases[] = {
      {"Diagnosis,1,1,0,A_CC_B", "DiagnosisCC", 1, 1, 0},
      {"Diagnosis,1,1,0,XCC", "Diagnosis", 1, 1, 0},
      {"diagnosis,1,1,0,A_CC_B", "diagnosis", 1, 1, 0},
      {"EpiDur,1,4,0,", "EpiDurArray", 1, 4, 0},
      {"EpiDur,1,04,0,", "EpiDur", 1, 4, 0},
      {"X,3,7,70000,", "X", 3, 7, 4464},
      {"X,-2,+9,-1,", "X", -2, 9, -1},
      {"X,x,7,5,", "X", 1, 1, 0},
      {"X,3,7,5.0,", "X", 1, 1, 0},
      {"X,3,99999999999,5,", "X", 1, 1, 0},
  };
  for (const Case& c : cases) {
    ReferenceData data = rulesFrom({std::string("R,SumListValues,") + c.row});
    ASSERT_NE(data.findRule("R"), nullptr) << c.row;
    const RuleCondition& condition = data.findRule("R")->conditions.at(0);
    EXPECT_EQ(condition.dataItem, c.dataItem) << c.row;
    EXPECT_EQ(condition.firstPosition, c.first) << c.row;
    EXPECT_EQ(condition.lastPosition, c.last) << c.row;
    EXPECT_EQ(condition.threshold, c.threshold) << c.row;
  }
}

TEST(RuleDefinitionLoader, AnUnknownListEndsTheLoad) {
  ReferenceData data;
  data.lists["ListA"].set("K", 1);
  // "default" in lower case is a list name like any other.
  EXPECT_EQ(loadError(&loadRuleDefinitions, data,
                      {"R,True,,,,,ListA", "S,True,,,,,default", "T,True,,,,,"}),
            "InputRules - Rule list missing from list database");
  ASSERT_NE(data.findRule("R"), nullptr);  // the rows loaded so far stay
  EXPECT_EQ(data.findRule("R")->conditions.size(), 1u);
  EXPECT_EQ(data.findRule("T"), nullptr);
}

// A rule index of G1, G2, E and the trigger rows given (a header line is written first).
ReferenceData triggersFrom(const std::vector<std::string>& rows, TableLoadStats* stats = nullptr) {
  ReferenceData data;
  for (const char* name : {"G1", "G2", "E"}) data.rules[name];
  std::vector<std::string> lines = {"a,b,c,d,e,f,g,h"};
  lines.insert(lines.end(), rows.begin(), rows.end());
  EXPECT_TRUE(load(&loadTriggerTable, data, lines, stats));
  return data;
}

TEST(TriggerTableLoader, RunsOfEqualGateRulesFormTriggers) {
  ReferenceData data = triggersFrom({
      "Core1,OPCS,A,E,H1,,G1,UZ01",
      "Core1,OPCS,B,E,HB,,G2,",
      "Core1,OPCS,A,E,H2,,G1,",
      "Core1,OPCS,A,E,H3,,G2,",
      "Core1,OPCS,A,E,,,Nope,",  // a blank HRG: ignored, even with unknown rules
      "Core1,OPCS,A,E,H4,,G1,,extra,columns",
  });
  const TriggerList* a = data.triggerTable.findCodeMap("Core1", "OPCS")->findCode("A");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->size(), 3u);
  EXPECT_EQ((*a)[0].gateRule, data.findRule("G1"));
  ASSERT_EQ((*a)[0].entries.size(), 2u);
  EXPECT_EQ((*a)[0].entries[0].hrg, "H1");
  EXPECT_EQ((*a)[0].entries[0].errorCode, "UZ01");
  EXPECT_EQ((*a)[0].entries[0].entryRule, data.findRule("E"));
  EXPECT_EQ((*a)[0].entries[1].hrg, "H2");
  EXPECT_EQ((*a)[1].gateRule, data.findRule("G2"));
  EXPECT_EQ((*a)[1].entries.at(0).hrg, "H3");
  EXPECT_EQ((*a)[2].gateRule, data.findRule("G1"));
  EXPECT_EQ((*a)[2].entries.at(0).hrg, "H4");
}

TEST(TriggerTableLoader, CombinationRowsOfCoreAndURadAreFiledUnderOpcs) {
  TableLoadStats stats;
  ReferenceData data = triggersFrom({"Core1,Combination,A,E,H,,G1,", "EM,Combination,A,E,H,,G1,",
                                     "Cor,Combination,A,E,H,,G1,", "URadX,Combination,A,E,H,,G1,",
                                     "Core2,combination,A,E,H,,G1,", "Core1,OPCS,A,E,H,,G1",
                                     "Core1,OPCS,Z,E,H,,G1,"},
                                    &stats);
  EXPECT_EQ(stats.rows, 5u);  // the seven-field row ends the table
  EXPECT_EQ(stats.endingFields, 7u);
  const TriggerTable& t = data.triggerTable;
  EXPECT_NE(t.findCodeMap("Core1", "OPCS"), nullptr);
  EXPECT_EQ(t.findCodeMap("Core1", "Combination"), nullptr);
  EXPECT_NE(t.findCodeMap("EM", "Combination"), nullptr);
  EXPECT_NE(t.findCodeMap("Cor", "Combination"), nullptr);
  EXPECT_NE(t.findCodeMap("URadX", "OPCS"), nullptr);
  EXPECT_NE(t.findCodeMap("Core2", "combination"), nullptr);
  EXPECT_EQ(t.findCodeMap("Core1", "OPCS")->findCode("Z"), nullptr);
  EXPECT_EQ(t.findSection("a"), nullptr);  // the header is never a row
}

// Each (section, type) pair names its own code map, also when the two names read alike run
// together, and whether a name fits in 8 bytes or not.
TEST(TriggerTableLoader, EachSectionAndTypeNamesItsOwnCodeMap) {
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"AB", "C"},           {"A", "BC"},          {"ABC", ""},         {"AAA", "C"},
      {"A", "C"},            {"Core1234", "OPCS"},
      {"Core12345", "OPCS"}, {"Core1234", "OPCS5"}, {"Core1234", "OPCS567890"}, {"OPCS", "Core1234"},
      {"URadSection9", "Combination"},
  };
  std::vector<std::string> rows;
  for (int round = 0; round < 2; ++round) {  // a pair met again finds the map it was given
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      rows.push_back(pairs[i].first + "," + pairs[i].second + ",C" + std::to_string(i) + ",E,H" +
                     std::to_string(round) + ",,G1,");
    }
  }
  ReferenceData data = triggersFrom(rows);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const std::string type = pairs[i].second == "Combination" ? "OPCS" : pairs[i].second;
    const TriggerCodeMap* map = data.triggerTable.findCodeMap(pairs[i].first, type);
    ASSERT_NE(map, nullptr) << pairs[i].first << "/" << type;
    EXPECT_EQ(map->size(), 1u) << pairs[i].first << "/" << type;
    const TriggerList* list = map->findCode("C" + std::to_string(i));
    ASSERT_NE(list, nullptr) << pairs[i].first << "/" << type;
    ASSERT_EQ(list->size(), 1u);
    ASSERT_EQ(list->at(0).entries.size(), 2u);
    EXPECT_EQ(list->at(0).entries[1].hrg, "H1");
  }
}

// Rows of one code keep their file order across interleaved sections, and "Combination" rows
// join the "OPCS" rows of their section.
TEST(TriggerTableLoader, InterleavedRowsKeepTheirOrderWithinEachCode) {
  ReferenceData data = triggersFrom({
      "Core1,Combination,A,E,H1,,G1,",
      "Core7,ICD,A,E,X1,,G1,",
      "Core1,OPCS,A,E,H2,,G1,",
      "Core1,OPCS,B,E,B1,,G1,",
      "Core7,ICD,A,E,X2,,G2,",
      "Core1,OPCS,A,E,H3,,G2,",
      "Core1,Combination,A,E,H4,,G2,",
  });
  auto triggers = [&data](const char* section, const char* type, const char* code) {
    std::string text;
    const TriggerCodeMap* map = data.triggerTable.findCodeMap(section, type);
    const TriggerList* list = map ? map->findCode(code) : nullptr;
    if (list == nullptr) return std::string("none");
    for (const Trigger& trigger : *list) {
      text += trigger.gateRule == data.findRule("G1") ? "G1:" : "G2:";
      for (const TriggerEntry& entry : trigger.entries) text += entry.hrg + " ";
    }
    return text;
  };
  EXPECT_EQ(triggers("Core1", "OPCS", "A"), "G1:H1 H2 G2:H3 H4 ");
  EXPECT_EQ(triggers("Core1", "OPCS", "B"), "G1:B1 ");
  EXPECT_EQ(triggers("Core7", "ICD", "A"), "G1:X1 G2:X2 ");
}

TEST(TriggerTableLoader, MissingRulesEndTheLoad) {
  ReferenceData data;
  data.rules["G1"];
  data.rules["E"];
  const std::string header = "a,b,c,d,e,f,g,h";
  EXPECT_EQ(loadError(&loadTriggerTable, data, {header, "S,T,A,E,H,,G1,", "S,T,B,X,H,,G1,"}),
            "ImportTriggers  - Rule missing from table");
  const TriggerList* before = data.triggerTable.findCodeMap("S", "T")->findCode("A");
  ASSERT_NE(before, nullptr);  // the rows before the error stay loaded
  ASSERT_EQ(before->size(), 1u);
  EXPECT_EQ(before->at(0).entries.at(0).hrg, "H");
  EXPECT_EQ(loadError(&loadTriggerTable, data, {header, "S,T,A,E,H,,G9,"}),
            "ImportTriggers  - Gate rule missing from table: G9");
}

// Rows are read ahead in batches: an error far into the table still leaves exactly the rows
// before it, counted and filed, and nothing of the rows after it.
TEST(TriggerTableLoader, AnErrorAfterManyRowsKeepsOnlyTheRowsBeforeIt) {
  ReferenceData data;
  data.rules["G1"];
  data.rules["E"];
  std::vector<std::string> lines = {"a,b,c,d,e,f,g,h"};
  for (int i = 0; i < 50; ++i) lines.push_back("S,T,C" + std::to_string(i) + ",E,H,,G1,");
  lines.push_back("S,T,Z,Nope,H,,G1,");
  for (int i = 0; i < 50; ++i) lines.push_back("U,T,C" + std::to_string(i) + ",E,H,,G1,");
  TableLoadStats stats;
  EXPECT_THROW(load(&loadTriggerTable, data, lines, &stats), TableLoadError);
  EXPECT_EQ(stats.rows, 51u);
  const TriggerCodeMap* map = data.triggerTable.findCodeMap("S", "T");
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->size(), 50u);
  ASSERT_NE(map->findCode("C49"), nullptr);
  EXPECT_EQ(map->findCode("C49")->size(), 1u);
  EXPECT_EQ(map->findCode("Z"), nullptr);
  EXPECT_EQ(data.triggerTable.findSection("U"), nullptr);
}

// A row the reader copies (quoted fields, a row across two chunks of the file) is filed like a
// row read in place.
TEST(TriggerTableLoader, RowsReadInPlaceAndCopiedAreFiledAlike) {
  std::vector<std::string> lines = {"\"Core1\",OPCS,\"Q,1\",E,\"H\"\"Q\",,\"G1\",\"UZ\""};
  for (int i = 0; i < 300; ++i) {
    lines.push_back("Core1,OPCS,C" + std::to_string(i) + ",E,H" + std::to_string(i) + ",unused,G1,U" +
                    std::to_string(i));
  }
  ReferenceData data = triggersFrom(lines);
  const TriggerCodeMap* map = data.triggerTable.findCodeMap("Core1", "OPCS");
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->size(), 301u);
  const TriggerList* quoted = map->findCode("Q,1");
  ASSERT_NE(quoted, nullptr);
  EXPECT_EQ(quoted->at(0).entries.at(0).hrg, "HQ");
  EXPECT_EQ(quoted->at(0).entries.at(0).errorCode, "UZ");
  for (int i = 0; i < 300; ++i) {
    const TriggerList* list = map->findCode("C" + std::to_string(i));
    ASSERT_NE(list, nullptr) << i;
    EXPECT_EQ(list->at(0).gateRule, data.findRule("G1"));
    EXPECT_EQ(list->at(0).entries.at(0).hrg, "H" + std::to_string(i));
    EXPECT_EQ(list->at(0).entries.at(0).errorCode, "U" + std::to_string(i));
  }
}

TEST(CombinationLoader, EntriesKeepFileOrder) {
  ReferenceData data;
  for (const char* name : {"R1", "R2", "R3"}) data.rules[name];
  TableLoadStats stats;
  ASSERT_TRUE(load(&loadCombinations, data,
                   {"Code,Rule,Combined", "W1,R1,X1", ",Nope,X", "W1,R2,X2", "W1,R3,X3", "W2,R1,Y,extra",
                    "W2,R1,Y"},
                   &stats));
  EXPECT_EQ(stats.rows, 4u);
  EXPECT_EQ(stats.endingFields, 4u);
  const CombinationList* w1 = data.findCombinations("W1");
  ASSERT_NE(w1, nullptr);
  ASSERT_EQ(w1->size(), 3u);
  EXPECT_EQ((*w1)[0].combinedCode, "X1");
  EXPECT_EQ((*w1)[0].rule, data.findRule("R1"));
  EXPECT_EQ((*w1)[1].combinedCode, "X2");
  EXPECT_EQ((*w1)[2].rule, data.findRule("R3"));
  EXPECT_EQ(data.findCombinations("W2"), nullptr);
  EXPECT_EQ(data.findCombinations("Code"), nullptr);

  EXPECT_EQ(loadError(&loadCombinations, data, {"Code,Rule,Combined", "W1,R1,X1", "W1,Nope,X"}),
            "ImportCombination - Rule missing from table");
  EXPECT_NE(data.findCombinations("W1"), nullptr);
}

TEST(CodeTableLoader, KeepsTheUzCodesOfHrg6) {
  ReferenceData data;
  ASSERT_TRUE(load(&loadCodeTable, data,
                   {"HRG6,x,UZ01Z,First", "hrg6,x,UZ02Z,Lower", "HRG6,x,AB12C,Other", "HRG6,x,U,Short",
                    "HRG5,x,UZ03Z,Section", "HRG6,x,UZ01Z,Second", "HRG6,x,UZ04Z,Five,fields",
                    "HRG6,x,UZ05Z,After"}));
  ASSERT_EQ(data.codeTexts.size(), 1u);
  EXPECT_EQ(*data.findCodeText("UZ01Z"), "Second");
}

// Random texts from the bytes that matter to the walk and the loaders, fed to all six loaders in
// order: each load ends (false, true or a TableLoadError) and leaves consistent indexes.
TEST(TableLoaders, ArbitraryTextsNeverBreakALoad) {
  const std::string pieces[] = {",", "\"", "\n", "\r", "", "A", "R1", "ListA", "True", "datainlist",
                                "Core1", "Combination", "HRG6", "UZ01Z", "Default", "4", "-",
                                "+", "70000", "99999999999", std::string(1, '\0'), "\xff"};
  uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  testing::TempFolder folder;
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const uint32_t length = next() % 400;
    while (text.size() < length) text += pieces[next() % std::size(pieces)];
    ReferenceData data;
    data.lists["ListA"].set("K", 1);
    for (const TableFile& table : kTableFiles) {
      const std::string path = folder.path() + table.fileName;
      testing::writeEncipheredFile(path, text, kKey);
      TableLoadStats stats;
      try {
        // Texts with a NUL byte before other bytes, or a lone 0xFF, are refused, naming the file.
        const Status loaded = table.load(data, path, kKey, &stats);
        EXPECT_EQ(loaded.ok(), !stats.damaged) << loaded.message();
        if (!loaded.ok()) {
          EXPECT_EQ(loaded.message().rfind("\"" + path + "\"", 0), 0u) << loaded.message();
        }
      } catch (const TableLoadError&) {
      }
    }
    // Every reference points into the indexes of this load.
    auto isLoadedList = [&data](const CodeList* list) {
      for (const auto& entry : data.lists) {
        if (&entry.second == list) return true;
      }
      return false;
    };
    for (const auto& entry : data.rules) {
      for (const RuleCondition& condition : entry.second.conditions) {
        EXPECT_TRUE(condition.list == nullptr || isLoadedList(condition.list));
      }
    }
    for (const auto& entry : data.combinations) {
      for (const CombinationEntry& combination : entry.second) EXPECT_NE(combination.rule, nullptr);
    }
  }
}

}  // namespace
}  // namespace marrowby
