// "marrowby group", run as the built program on the demo reference data: hand-checked answers per
// mode, CSV and JSON lines agreeing, bad input reported by line while the rest is grouped, and the
// errors a user meets first (missing files, wrong key, inconsistent tables).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/TableFixture.h"
#include "support/ToolRunner.h"

namespace marrowby {
namespace {

using testing::runTool;
using testing::TempFolder;
using testing::ToolResult;

const std::string kTool = MARROWBY_TOOL_PATH;
const std::string kDemoData = std::string(MARROWBY_BINARY_DIR) + "/data/demo/";
const std::string kRequests = std::string(MARROWBY_SOURCE_DIR) + "/data/demo/requests/";

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

ToolResult group(const std::vector<std::string>& arguments) {
  std::vector<std::string> all = {"group", "--data", kDemoData};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return runTool(kTool, all);
}

struct Case {
  const char* request;
  const char* response;
  const char* why;
};

// Requests against the demo tables (data/demo/*.csv) with their whole answers, worked out from
// the table rows named in each comment.
const Case kCases[] = {
    // ACC: ACSD, BRSD and ARSD days make three organs in ThreeOrgansSupported (a SumListValues
    // over positions 1 to 8 of ACCDays, each listed day count worth 1); 1 to 10 April is 10 days.
    {R"({"Group":"ACC","Spell":{"Id":"C1","Episodes":[{"Id":"1","ACC_CCUF":"01","ACSD":"3","BRSD":"1","ARSD":"2","CCL2D":"4","CCL3D":"6","CC_Start_Date":"20200401","CC_Discharge_Date":"20200410"}]}})",
     R"({"Success":true,"Id":"C1","Episodes":[{"Id":"1","Success":true,"HRG":"XC03Z","Calc_CC_Days":"10"}]})",
     "three organs supported"},
    // ACC: unit function 99 matches the ACC1 row with error code UZ13: message 16 and UZ01Z. The
    // level days (11) exceed the 10-day period, so the flag is set too.
    {R"({"Group":"ACC","Spell":{"Id":"C2","Episodes":[{"Id":"1","ACC_CCUF":"99","CCL2D":"4","CCL3D":"7","CC_Start_Date":"20200401","CC_Discharge_Date":"20200410"}]}})",
     R"({"Success":false,"Id":"C2","Episodes":[{"Id":"1","Success":false,"Errors":[{"Field":"ACC_CCUF","Message":"UZ13 - ACC grouping error","Value":"99","Index":""}],"HRG":"UZ01Z","Calc_CC_Days":"10","Flag":"F"}]})",
     "UZ13 unit function"},
    // NCC: gestation 32 adds "09" to the empty CCAC after "99"; "09" ranks 3 in NCCHier, above
    // "99", and opens XN05Z. The second day on unit 13 with "03" also gets "01" (ranked 9): XN01Z.
    {R"({"Group":"NCC","Spell":{"Id":"N1","Episodes":[{"Id":"1","CCDate":"20200401","DISDATE":"20200415","NCC_CCUF":"14","Age_days":"1","DISMETH":"1","GestLen":"32","PerWt":"1.800"},{"Id":"2","CCDate":"20200402","DISDATE":"20200415","NCC_CCUF":"13","Age_days":"12","DISMETH":"1","GestLen":"38","PerWt":"3.100","CCAC":["03"]}]}})",
     R"({"Success":true,"Id":"N1","Episodes":[{"Id":"1","Success":true,"HRG":"XN05Z"},{"Id":"2","Success":true,"HRG":"XN01Z"}]})",
     "derived neonatal codes"},
    // NCC: "21" is a paediatric code; its NCC1 row carries UZ21 (message 15, index of the code).
    // A weight of 12 kg is no band, so "PerWt" is refused as well, before grouping.
    {R"({"Group":"NCC","Spell":{"Id":"N2","Episodes":[{"Id":"1","CCDate":"20200401","DISDATE":"20200415","NCC_CCUF":"13","Age_days":"10","DISMETH":"1","GestLen":"38","PerWt":"3.1","CCAC":["21"]},{"Id":"2","CCDate":"20200401","DISDATE":"20200415","NCC_CCUF":"13","Age_days":"10","DISMETH":"1","GestLen":"38","PerWt":"12"}]}})",
     R"({"Success":true,"Id":"N2","Episodes":[{"Id":"1","Success":false,"Errors":[{"Field":"CCAC","Message":"UZ21 - CCAC Inappropriate for NCC","Value":"21","Index":"0"}],"HRG":"UZ01Z"},{"Id":"2","Success":false,"Errors":[{"Field":"PerWt","Message":"is invalid","Value":"12","Index":""}],"HRG":"UZ01Z"}]})",
     "UZ21 and a weight outside the bands"},
    // PCC: "41" opens XB01Z, refined through PCC2/XB01 to XB01A by the ventilation procedure
    // E851 (upper-cased from e851) and to XB01B without it.
    {R"({"Group":"PCC","Spell":{"Id":"P1","Episodes":[{"Id":"1","CCDate":"20200401","DISDATE":"20200420","DISMETH":"1","PCC_CCUF":"04","CCAC":["41"],"Procedure":["e851"]},{"Id":"2","CCDate":"20200402","DISDATE":"20200420","DISMETH":"1","PCC_CCUF":"04","CCAC":["41"]}]}})",
     R"({"Success":true,"Id":"P1","Episodes":[{"Id":"1","Success":true,"HRG":"XB01A"},{"Id":"2","Success":true,"HRG":"XB01B"}]})",
     "paediatric refinement"},
    // PCC: "60" ranks 0 in PCCHier, and only ranks of 1 and more count: no HRG, no error.
    {R"({"Group":"PCC","Spell":{"Id":"P2","Episodes":[{"Id":"1","CCDate":"20200401","DISDATE":"20200420","DISMETH":"1","PCC_CCUF":"04","CCAC":["60"]}]}})",
     R"({"Success":true,"Id":"P2","Episodes":[{"Id":"1","Success":true}]})",
     "no dominant paediatric code"},
    // NAC: X624 is set aside as the dominant procedure in the procedure step, so its Core1 row
    // (MultiProfessional lists X624) holds only in the attendance step: WF03Z with "P".
    {R"({"Group":"NAC","Spell":{"Id":"O1","Episodes":[{"Id":"1","Age":"45","SEX":"2","MAINSPEF":"300","TRETSPEF":"300","FIRSTATT":"1","Procedure":["X624"]}]}})",
     R"({"Success":true,"Id":"O1","Episodes":[{"Id":"1","Success":true,"HRG":"WF03Z","GroupingMethodFlag":"P","DGVP":"X624","ALT_HRG":"WA30Z"}]})",
     "attendance procedure"},
    // NAC: no procedure and no Core5 default (MAINSPEF 300 is no imaging specialty): first
    // attendance 4 gives WF01C; palliative TRETSPEF 315 unbundles SD02A for SPCDAYS 2.
    {R"({"Group":"NAC","Spell":{"Id":"O2","Episodes":[{"Id":"1","Age":"45","SEX":"2","MAINSPEF":"300","TRETSPEF":"315","FIRSTATT":"4","SPCDAYS":"2"}]}})",
     R"({"Success":true,"Id":"O2","Episodes":[{"Id":"1","Success":true,"HRG":"WF01C","GroupingMethodFlag":"O","ALT_HRG":"WA30Z","UnbundledHRG":["SD02A*2"]}]})",
     "attendance HRG and palliative care"},
    // NAC: X929 matches UDrugs with UZ01Z and UZ06: the error, UZ01Z and an empty ALT_HRG.
    {R"({"Group":"NAC","Spell":{"Id":"O3","Episodes":[{"Id":"1","Age":"45","SEX":"2","MAINSPEF":"300","TRETSPEF":"300","FIRSTATT":"1","Procedure":["X929"]}]}})",
     R"({"Success":false,"Id":"O3","Episodes":[{"Id":"1","Success":false,"Errors":[{"Field":"Procedure","Message":"UZ06 - Poorly coded procedure for Casemix grouping purposes","Value":"X929","Index":"0"}],"HRG":"UZ01Z","GroupingMethodFlag":"U","ALT_HRG":"","UnbundledHRG":["UZ01Z"]}]})",
     "poorly coded unbundled drug"},
    // EM: pairings I 05+T 05 (VE04A for an adult) and I 12+T 05 (VE03Z); the lower code wins.
    {R"({"Group":"EM","Spell":{"Id":"E1","Episodes":[{"Id":"1","Age":"34","AEPatGroup":"10","Invest":["05","12"],"Treat":["05"]}]}})",
     R"({"Success":true,"Id":"E1","Episodes":[{"Id":"1","Success":true,"HRG":"VE03Z"}]})",
     "lowest pairing HRG"},
    // EM: no treatment is paired as "99" (I 01+T 99, VE11Z); patient group 80 then replaces it.
    {R"({"Group":"EM","Spell":{"Id":"E2","Episodes":[{"Id":"1","Age":"34","AEPatGroup":"80","Invest":["01"]}]}})",
     R"({"Success":true,"Id":"E2","Episodes":[{"Id":"1","Success":true,"HRG":"VE13Z"}]})",
     "patient group replaces the pairing"},
    // EM: neither list: two "is blank" errors at index 0.
    {R"({"Group":"EM","Spell":{"Id":"E3","Episodes":[{"Id":"1","Age":"34","AEPatGroup":"10"}]}})",
     R"({"Success":false,"Id":"E3","Episodes":[{"Id":"1","Success":false,"Errors":[{"Field":"Invest","Message":"is blank","Value":"","Index":"0"},{"Field":"Treat","Message":"is blank","Value":"","Index":"0"}],"HRG":"UZ01Z"}]})",
     "no investigation and no treatment"},
    // NRD: a positive virus marker (upper-cased from pos) comes first among the HD rows: LR01A.
    {R"({"Group":"NRD","Spell":{"Id":"R1","Episodes":[{"Id":"1","RenalMod":"HD","RenalSite":"SAT","RenalAccess":"AVF","HBV":"pos","HCV":"NEG","HIV":"NEG","Age":"62"}]}})",
     R"({"Success":true,"Id":"R1","Episodes":[{"Id":"1","Success":true,"HRG":"LR01A"}]})",
     "blood-borne virus"},
    // NRD: modality CKD has a U row with UZ14: message 13 and UZ01Z.
    {R"({"Group":"NRD","Spell":{"Id":"R2","Episodes":[{"Id":"1","RenalMod":"CKD","RenalSite":"HOME","Age":"62"}]}})",
     R"({"Success":false,"Id":"R2","Episodes":[{"Id":"1","Success":false,"Errors":[{"Field":"RenalMod","Message":"UZ14 - Renal (NRD) Error","Value":"CKD","Index":""}],"HRG":"UZ01Z"}]})",
     "UZ14 modality"},
};

TEST(GroupCommand, GivesTheHandCheckedAnswersInInputOrder) {
  TempFolder folder;
  std::string input;
  for (const Case& c : kCases) input += std::string(c.request) + "\n";
  writeFile(folder.path() + "in.jsonl", input);
  for (const char* jobs : {"1", "4"}) {
    ToolResult result = group({"--jobs", jobs, folder.path() + "in.jsonl"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> answers = lines(result.out);
    ASSERT_EQ(answers.size(), std::size(kCases));
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
      EXPECT_EQ(answers[i], kCases[i].response) << kCases[i].why;
    }
  }
}

// The sample activity of each mode, once as CSV and once as JSON lines, groups to the same
// answers: columns, numbered and ';'-joined lists, and empty cells mean what the JSON says.
TEST(GroupCommand, CsvAndJsonLinesOfTheSampleActivityAgree) {
  for (const char* mode : {"apc", "nac", "em", "acc", "ncc", "pcc", "nrd"}) {
    ToolResult json = group({kRequests + mode + ".jsonl"});
    ToolResult csv = group({"--output-format", "jsonl", kRequests + mode + ".csv"});
    ASSERT_EQ(json.exitCode, 0) << mode << ": " << json.err;
    ASSERT_EQ(csv.exitCode, 0) << mode << ": " << csv.err;
    EXPECT_FALSE(json.out.empty()) << mode;
    EXPECT_EQ(json.out, csv.out) << mode;
  }
}

// Many threads on a long mixed input keep the input order exactly.
TEST(GroupCommand, ThreadsKeepTheInputOrder) {
  TempFolder folder;
  std::string all;
  for (const char* mode : {"apc", "nac", "em", "acc", "ncc", "pcc", "nrd"}) {
    all += readFile(kRequests + mode + ".jsonl");
  }
  std::string input;
  for (int i = 0; i < 8; ++i) input += all;
  writeFile(folder.path() + "mixed.jsonl", input);
  ToolResult one = group({"--jobs", "1", folder.path() + "mixed.jsonl"});
  ToolResult many = group({"--jobs", "8", folder.path() + "mixed.jsonl"});
  ASSERT_EQ(one.exitCode, 0) << one.err;
  ASSERT_EQ(many.exitCode, 0) << many.err;
  EXPECT_EQ(lines(one.out).size(), lines(input).size());
  EXPECT_EQ(one.out, many.out);
}

TEST(GroupCommand, MalformedLinesAreNamedAndTheRestIsGrouped) {
  TempFolder folder;
  writeFile(folder.path() + "in.jsonl",
            std::string(kCases[0].request) + "\n{\"Group\":\"EM\",\"Spell\":\n\n" +
                kCases[9].request + "\n{\"Group\":\"XYZ\",\"Spell\":{\"Id\":\"Z\"}}\n");
  ToolResult result = group({folder.path() + "in.jsonl"});
  EXPECT_EQ(result.exitCode, 3);
  // The blank line 3 is skipped; every other line gets its answer line.
  EXPECT_EQ(lines(result.out),
            (std::vector<std::string>{
                kCases[0].response, "{}", kCases[9].response,
                R"({"Success":false,"Errors":[{"Field":"PLUGIN","Message":"Unknown grouping method, please use APC/ACC/PCC/NAC/EM/NCC/RENAL","Value":"","Index":"","Section":"episode"}],"Episodes":[]})"}));
  EXPECT_NE(result.err.find("line 2: not a grouping request"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("line 5: the plug-in knows no such mode"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("malformed: 1 records"), std::string::npos) << result.err;
}

TEST(GroupCommand, MalformedCsvRowsAreNamedAndTheOtherSpellsGrouped) {
  TempFolder folder;
  writeFile(folder.path() + "in.csv",
            "SpellId,Id,Group,Age,AEPatGroup,Invest,Treat\n"
            "E1,1,EM,34,10,05;12,05\n"
            "E2,1,EM,34,10\n"
            "E3,1,EM,34,80,01,\n"
            ",1,EM,34,10,01,01\n"
            "E4,1,EM,34,10,\"01,02\n");
  ToolResult result = group({folder.path() + "in.csv", "-o", folder.path() + "out.csv"});
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_EQ(readFile(folder.path() + "out.csv"),
            "SpellId,Id,Success,HRG,Errors,SpellErrors\n"
            "E1,1,true,VE03Z,,\n"
            "E3,1,true,VE13Z,,\n");
  EXPECT_NE(result.err.find("line 3: the row has 5 fields, the header 7"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("line 5: the row has an empty SpellId"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("line 6: a quoted field is never closed"), std::string::npos) << result.err;
}

// Rows of one SpellId form one spell; errors and lists become readable cells.
TEST(GroupCommand, CsvOutputHasOneRowPerEpisodeAndOnePerSpell) {
  TempFolder folder;
  writeFile(folder.path() + "in.csv",
            "SpellId,Id,CCDate,DISDATE,NCC_CCUF,Age_days,DISMETH,GestLen,PerWt,CCAC_1,CCAC_2\n"
            "N1,1,20200401,20200415,14,1,1,32,1.800,,\n"
            "N1,2,20200402,20200415,13,12,1,38,3.100,,21\n");
  ToolResult result = group({"--mode", "NCC", folder.path() + "in.csv", "-o", folder.path() + "out.csv",
                             "--spells", folder.path() + "spells.csv"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The second row's CCAC is ["", "21"]: positions are kept, so UZ21 names index 1.
  EXPECT_EQ(readFile(folder.path() + "out.csv"),
            "SpellId,Id,Success,HRG,Errors,SpellErrors\n"
            "N1,1,true,XN05Z,,\n"
            "N1,2,false,UZ01Z,CCAC[1]: UZ21 - CCAC Inappropriate for NCC (21),\n");
  EXPECT_EQ(readFile(folder.path() + "spells.csv"), "SpellId,Success,Errors\nN1,true,\n");
}

// Without the schema an empty cell is absent and the plug-in reports it; with it, the default
// fills it and codes are upper-cased. The summary counts rows missing a required field either way.
TEST(GroupCommand, ApplySchemaFillsDefaultsAndUpperCases) {
  TempFolder folder;
  writeFile(folder.path() + "in.csv",
            "SpellId,Id,Age,SEX,MAINSPEF,TRETSPEF,FIRSTATT,Procedure\n"
            "O1,1,45,2,100,100,,s062\n");
  const std::string input = folder.path() + "in.csv";
  ToolResult plain = group({"--mode", "NAC", input});
  ToolResult applied = group({"--mode", "NAC", "--apply-schema", input});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  ASSERT_EQ(applied.exitCode, 0) << applied.err;
  EXPECT_EQ(plain.out,
            "SpellId,Id,Success,HRG,GroupingMethodFlag,DGVP,ALT_HRG,UnbundledHRG,Errors,SpellErrors\n"
            "O1,1,false,UZ01Z,U,S062,,,FIRSTATT: is blank,\n");
  EXPECT_EQ(applied.out,
            "SpellId,Id,Success,HRG,GroupingMethodFlag,DGVP,ALT_HRG,UnbundledHRG,Errors,SpellErrors\n"
            "O1,1,true,JC43C,P,S062,WA10Z,,,\n");
  for (const ToolResult* result : {&plain, &applied}) {
    EXPECT_NE(result->err.find("rows missing a required field: 1"), std::string::npos) << result->err;
  }
}

// A response larger than the worker's first buffer is fetched whole with a bigger one.
TEST(GroupCommand, LargeResponsesAreFetchedWhole) {
  TempFolder folder;
  std::string request = R"({"Group":"EM","Spell":{"Id":"BIG","Episodes":[)";
  for (int i = 0; i < 3000; ++i) {
    request += (i ? "," : "") + std::string(R"({"Id":")") + std::to_string(i) +
               R"(","Age":"34","AEPatGroup":"10","Invest":["01"],"Treat":["01"]})";
  }
  request += "]}}\n";
  writeFile(folder.path() + "big.jsonl", request);
  ToolResult result = group({folder.path() + "big.jsonl", "--summary", folder.path() + "summary.json"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_GT(result.out.size(), 100000u);
  EXPECT_EQ(result.out.compare(result.out.size() - 45, 45,
                               R"({"Id":"2999","Success":true,"HRG":"VE09Z"}]})" "\n"),
            0);
  const std::string summary = readFile(folder.path() + "summary.json");
  EXPECT_NE(summary.find(R"("episodes": {
        "read": 3000,
        "grouped": 3000,
        "failed": 0)"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find(R"("hrg": "VE09Z",)"), std::string::npos) << summary;
}

TEST(GroupCommand, ClearErrorsForWhatUsersGetWrong) {
  TempFolder folder;
  writeFile(folder.path() + "in.jsonl", std::string(kCases[0].request) + "\n");
  const std::string input = folder.path() + "in.jsonl";
  struct Expectation {
    std::vector<std::string> arguments;
    int exitCode;
    std::string message;
  };
  const Expectation expectations[] = {
      {{"group", "--data", folder.path() + "nowhere", input}, 1, "nowhere/ does not exist"},
      {{"group", "--data", folder.path(), input}, 1, "lacks ValidationLists.csv.enc"},
      {{"group", "--data", kDemoData, folder.path() + "missing.jsonl"}, 1,
       "the input file " + folder.path() + "missing.jsonl does not exist"},
      {{"group", "--data", kDemoData, "--mode", "RENAL", input}, 2, "unknown mode 'RENAL'"},
      {{"group", "--data", kDemoData, folder.path() + "in.txt"}, 2, "use --format csv|jsonl"},
      {{"group", "--data", kDemoData, "--jobs", "0", input}, 2, "--jobs needs a number"},
      {{"group", "--plugin", folder.path() + "none.so", input}, 1, "none.so does not exist"},
  };
  for (const Expectation& e : expectations) {
    ToolResult result = runTool(kTool, e.arguments);
    EXPECT_EQ(result.exitCode, e.exitCode) << e.message << "\n" << result.err;
    EXPECT_NE(result.err.find(e.message), std::string::npos) << result.err;
  }
  // The demo folder without --data: said once, and grouped.
  ToolResult demo = runTool(kTool, {"group", input});
  EXPECT_EQ(demo.exitCode, 0) << demo.err;
  EXPECT_NE(demo.err.find("using the demo reference data"), std::string::npos);
  // Another key deciphers the demo tables to nothing usable.
  ToolResult wrongKey = runTool(kTool, {"group", "--data", kDemoData, input},
                                {{"MARROWBY_TABLE_KEY", "Q_0000wrongkey"}});
  EXPECT_EQ(wrongKey.exitCode, 1);
  EXPECT_NE(wrongKey.err.find("the table key may be wrong"), std::string::npos) << wrongKey.err;
}

TEST(GroupCommand, ATableLoadErrorIsReportedWithItsText) {
  testing::TableRows rows;
  rows.validationLists = {"ICD,K297"};
  rows.lists = {"Approach,Y751,", "Site,Z942,"};
  rows.rules = {"R1,DataItemInList,Diagnosis,1,1,0,NoSuchList"};
  testing::TableFolder tables(rows);
  TempFolder folder;
  writeFile(folder.path() + "in.jsonl", std::string(kCases[0].request) + "\n");
  ToolResult result = runTool(kTool, {"group", "--data", tables.path(), folder.path() + "in.jsonl"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("InputRules - Rule list missing from list database"), std::string::npos)
      << result.err;
}

TEST(SchemaAndInfoCommands, DescribeThePlugin) {
  ToolResult schema = runTool(kTool, {"schema", "--data", kDemoData, "--mode", "EM"});
  ASSERT_EQ(schema.exitCode, 0) << schema.err;
  EXPECT_NE(schema.out.find("EM  Emergency Medicine (EM)"), std::string::npos) << schema.out;
  EXPECT_NE(schema.out.find("Age         string      required=true"), std::string::npos) << schema.out;
  EXPECT_EQ(schema.out.find("APC"), std::string::npos);
  ToolResult info = runTool(kTool, {"info"});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("description:     Tallivant 2020-21"), std::string::npos) << info.out;
}

}  // namespace
}  // namespace marrowby
