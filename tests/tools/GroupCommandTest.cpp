// "marrowby group", run as the built program on the demo reference data: hand-checked answers per
// mode, CSV and JSON lines agreeing, bad input reported by line while the rest is grouped, and the
// errors a user meets first (missing files, wrong key, inconsistent tables).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "GroupToolSupport.h"
#include "marrowby/protocol.h"
#include "support/TableFixture.h"

namespace marrowby {
namespace {

using testing::group;
using testing::kDemoData;
using testing::kRequests;
using testing::kTool;
using testing::lines;
using testing::readFile;
using testing::runTool;
using testing::TempFolder;
using testing::ToolResult;
using testing::writeFile;

struct Case {
  std::string request;
  std::string response;
  std::string why;
};

// One admitted-care episode with every field the mode checks; extra members go last.
std::string apcEpisode(const std::string& id, const std::string& diagnoses,
                       const std::string& procedures, const std::string& extra = "") {
  std::string episode = R"({"Id":")" + id +
                        R"(","PROCODET":"RX1","Age":"54","SEX":"1","CLASSPAT":"1","ADMISORC":"19",)"
                        R"("ADMIMETH":"11","DISDEST":"19","DISMETH":"1","EpiDur":"3","MAINSPEF":"300",)"
                        R"("NEOCARE":"8","TRETSPEF":"300","CRITICALCAREDAYS":"0","REHABILITATIONDAYS":"0",)"
                        R"("SPCDAYS":"0","Diagnosis":[)" + diagnoses + "]";
  if (!procedures.empty()) episode += R"(,"Procedure":[)" + procedures + "]";
  return episode + extra + "}";
}

std::string apcRequest(const std::string& id, const std::string& episodes) {
  return R"({"Group":"APC","Spell":{"Id":")" + id + R"(","Episodes":[)" + episodes + "]}}";
}

// Requests against the demo tables (data/demo/*.csv) with their whole answers, worked out from
// the table rows named in each comment.
const std::vector<Case> kCases = {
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
    // APC: W371 ranks 6 in ProcHier and opens Core1/OPCS; the bilateral site code Z942 right after
    // it makes BilateralOperation (NextDataItemInList) hold: HN11A, flag P. The single episode
    // carries the spell fields; PBC1 lists S720 as 22A1.
    {apcRequest("A1", apcEpisode("1", R"("S720")", R"("W371","Z942")")),
     R"({"Success":true,"Id":"A1","HRG":"HN11A","GroupingMethodFlag":"P","DGVP":"W371","PDiag":"S720","EpiCount":"1","EpiDur":"3","CRITICALCAREDAYS":"0","PBC":"PBC22A1","SpellSSC":[],"Episodes":[{"Id":"1","Success":true,"HRG":"HN11A","GroupingMethodFlag":"P","DGVP":"W371","PBC":"PBC22A1","EpiDur":"3","SpellReportFlag":"1","SSC":[]}]})",
     "bilateral hip replacement"},
    // APC: J183 followed by the laparoscopic approach Y751 (RelDataItemInList) gives GA10B; as a
    // day case (CLASSPAT 2) the ABP1 row for GA10B adds the marker BP02.
    {apcRequest("A2", apcEpisode("1", R"("K800")", R"("J183","Y751")", R"(,"CLASSPAT":"2")")),
     R"({"Success":true,"Id":"A2","HRG":"GA10B","GroupingMethodFlag":"P","DGVP":"J183","PDiag":"K800","EpiCount":"1","EpiDur":"3","CRITICALCAREDAYS":"0","PBC":"PBC13B1","SpellSSC":[],"BP":["BP02"],"Episodes":[{"Id":"1","Success":true,"HRG":"GA10B","GroupingMethodFlag":"P","DGVP":"J183","PBC":"PBC13B1","EpiDur":"3","SpellReportFlag":"1","SSC":[]}]})",
     "laparoscopic day case"},
    // APC, three episodes: W381 ranks 5 (above 2), so the second episode is dominant; the spell
    // groups to HN13C, sums the durations (9) and takes PDiag/SDiag from that episode. The
    // hemiarthroplasty row of ABP1 (AllDataItemInList over the original procedures) adds BP01.
    {apcRequest("A3", apcEpisode("1", R"("K297")", "") + "," +
                          apcEpisode("2", R"("S720","E119")", R"("W381")") + "," +
                          apcEpisode("3", R"("J181")", "")),
     R"({"Success":true,"Id":"A3","HRG":"HN13C","GroupingMethodFlag":"P","DGVP":"W381","PDiag":"S720","SDiag":"E119","EpiCount":"3","EpiDur":"9","CRITICALCAREDAYS":"0","PBC":"PBC22A1","SpellSSC":[],"BP":["BP01"],"Episodes":[{"Id":"1","Success":true,"HRG":"FD05B","GroupingMethodFlag":"D","PBC":"PBC13A1","EpiDur":"3","SpellReportFlag":"0"},{"Id":"2","Success":true,"HRG":"HN13C","GroupingMethodFlag":"P","DGVP":"W381","PBC":"PBC22A1","EpiDur":"3","SpellReportFlag":"1"},{"Id":"3","Success":true,"HRG":"DZ11C","GroupingMethodFlag":"D","PBC":"PBC11A1","EpiDur":"3","SpellReportFlag":"0"}]})",
     "dominant episode by procedure"},
    // APC: SEX changes between the episodes: "is inconsistent in spell" and the spell is UZ01Z,
    // while each episode keeps its own HRG (K800 ranks above K297 in DiagHier: GC01C leads).
    {apcRequest("A4", apcEpisode("1", R"("K297")", "") + "," + apcEpisode("2", R"("K800")", "", R"(,"SEX":"2")")),
     R"({"Success":false,"Errors":[{"Field":"SEX","Message":"is inconsistent in spell","Value":"","Index":"","Section":"episode"}],"Id":"A4","HRG":"UZ01Z","GroupingMethodFlag":"U","PDiag":"K800","EpiCount":"2","EpiDur":"6","CRITICALCAREDAYS":"0","PBC":"PBC13B1","Episodes":[{"Id":"1","Success":true,"HRG":"FD05B","GroupingMethodFlag":"D","PBC":"PBC13A1","EpiDur":"3","SpellReportFlag":"0"},{"Id":"2","Success":true,"HRG":"GC01C","GroupingMethodFlag":"D","PBC":"PBC13B1","EpiDur":"3","SpellReportFlag":"1"}]})",
     "inconsistent spell"},
    // APC: R99X meets the Core5 ChapterUException row: the exception HRG begins with U, so the
    // "EPISODE" error and UZ01Z.
    {apcRequest("A5", apcEpisode("1", R"("R99X")", "")),
     R"({"Success":false,"Id":"A5","HRG":"UZ01Z","GroupingMethodFlag":"U","PDiag":"R99X","EpiCount":"1","EpiDur":"3","CRITICALCAREDAYS":"0","PBC":"PBC02U1","Episodes":[{"Id":"1","Success":false,"Errors":[{"Field":"EPISODE","Message":"Global exception grouped to chaper U","Value":"","Index":""}],"HRG":"UZ01Z","GroupingMethodFlag":"U","PBC":"PBC02U1","EpiDur":"3","SpellReportFlag":"1"}]})",
     "global exception to chapter U"},
};

TEST(GroupCommand, GivesTheHandCheckedAnswersInInputOrder) {
  TempFolder folder;
  std::string input;
  for (const Case& c : kCases) input += c.request + "\n";
  writeFile(folder.path() + "in.jsonl", input);
  for (const char* jobs : {"1", "4"}) {
    ToolResult result = group({"--jobs", jobs, folder.path() + "in.jsonl"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> answers = lines(result.out);
    ASSERT_EQ(answers.size(), kCases.size());
    for (std::size_t i = 0; i < kCases.size(); ++i) {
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
  // Files saved by spreadsheet programs, with a byte order mark and CRLF line ends, read the same.
  TempFolder folder;
  for (const char* name : {"em.csv", "em.jsonl"}) {
    std::string text = "\xEF\xBB\xBF";
    for (const std::string& line : lines(readFile(kRequests + name))) text += line + "\r\n";
    writeFile(folder.path() + name, text);
    ToolResult plain = group({kRequests + name});
    ToolResult saved = group({folder.path() + name});
    EXPECT_EQ(saved.exitCode, 0) << name << ": " << saved.err;
    EXPECT_EQ(saved.out, plain.out) << name;
  }
}

// Many threads on a long mixed input keep the input order exactly.
TEST(GroupCommandThreads, KeepTheInputOrder) {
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

// Past its first lines, a long JSON-lines input goes to the workers in blocks of lines: its
// answers are those of its pieces grouped one by one, and its problems are named by their line.
TEST(GroupCommandThreads, ALongInputAnswersAsItsPiecesDo) {
  TempFolder folder;
  std::vector<std::string> requests;
  for (const char* mode : {"apc", "nac", "em", "acc", "ncc", "pcc", "nrd"}) {
    for (const std::string& line : lines(readFile(kRequests + mode + ".jsonl"))) requests.push_back(line);
  }
  // Blank lines, carriage returns and problems spread over the whole input, and no last line feed.
  std::string input;
  std::vector<std::string> pieces(1);
  std::vector<std::size_t> malformed;
  std::size_t line = 0;
  for (std::size_t i = 0; i < 6000; ++i) {
    std::string text = requests[i % requests.size()];
    if (i % 997 == 500) text = "{\"Group\":\"EM\",\"Spell\":";
    if (i % 1499 == 900) text = "  \t";
    if (i % 1201 == 700) text = "";
    ++line;
    if (text.rfind("{\"Group\":\"EM\",\"Spell\":", 0) == 0 && text.size() < 30) malformed.push_back(line);
    const std::string end = i == 5999 ? "" : i % 3 == 0 ? "\r\n" : "\n";
    input += text + end;
    pieces.back() += text + "\n";
    if (i % 500 == 499) pieces.emplace_back();
  }
  writeFile(folder.path() + "long.jsonl", input);
  std::string expected;
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    if (pieces[p].empty()) continue;
    writeFile(folder.path() + "piece.jsonl", pieces[p]);
    ToolResult piece = group({"--jobs", "1", folder.path() + "piece.jsonl"});
    expected += piece.out;
  }
  for (const char* jobs : {"1", "8"}) {
    ToolResult result = group({"--jobs", jobs, folder.path() + "long.jsonl"});
    EXPECT_EQ(result.exitCode, 3) << result.err;
    EXPECT_EQ(result.out, expected) << jobs << " threads";
    for (std::size_t at : malformed) {
      EXPECT_NE(result.err.find("long.jsonl, line " + std::to_string(at) + ": not a grouping request"),
                std::string::npos)
          << at << "\n" << result.err;
    }
    EXPECT_NE(result.err.find("malformed: " + std::to_string(malformed.size()) + " records"),
              std::string::npos)
        << result.err;
  }
}

// A line over 64 MiB is named and answered "{}", early in the input and late, and the lines
// around it are grouped.
TEST(GroupCommand, ALineTooLongToReadIsNamedWhereverItIs) {
  TempFolder folder;
  const std::string request = kCases[0].request;
  const std::string tooLong = "{\"Pad\":\"" + std::string(65u << 20, 'x') + "\"}";
  std::string input = tooLong + "\n";
  for (int i = 0; i < 2000; ++i) input += request + "\n";
  input += tooLong + "\n" + request + "\n";
  writeFile(folder.path() + "in.jsonl", input);
  ToolResult result = group({"--jobs", "2", folder.path() + "in.jsonl"});
  EXPECT_EQ(result.exitCode, 3) << result.err;
  std::vector<std::string> expected = {"{}"};
  for (int i = 0; i < 2000; ++i) expected.push_back(kCases[0].response);
  expected.push_back("{}");
  expected.push_back(kCases[0].response);
  EXPECT_EQ(lines(result.out), expected);
  for (const char* line : {"line 1: ", "line 2002: "}) {
    EXPECT_NE(result.err.find(std::string("in.jsonl, ") + line + "the line is longer than 64 MiB"),
              std::string::npos)
        << result.err;
  }
}

TEST(GroupCommand, MalformedLinesAreNamedAndTheRestIsGrouped) {
  TempFolder folder;
  writeFile(folder.path() + "in.jsonl",
            kCases[0].request + "\n{\"Group\":\"EM\",\"Spell\":\n\n" +
                kCases[9].request + "\n{\"Group\":\"XYZ\",\"Spell\":{\"Id\":\"Z\"}}\n");
  ToolResult result = group({folder.path() + "in.jsonl"});
  EXPECT_EQ(result.exitCode, 3);
  // The blank line 3 is skipped; every other line gets its answer line.
  EXPECT_EQ(lines(result.out),
            (std::vector<std::string>{
                kCases[0].response, "{}", kCases[9].response,
                R"({"Success":false,"Errors":[{"Field":"PLUGIN","Message":"Unknown grouping method, please use APC/ACC/PCC/NAC/EM/NCC/RENAL","Value":"","Index":"","Section":"episode"}],"Episodes":[]})"}));
  EXPECT_NE(result.err.find("in.jsonl, line 2: not a grouping request"), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("in.jsonl, line 5: the plug-in knows no mode \"XYZ\" (its modes: APC, NAC, EM, "
                            "ACC, NCC, PCC, NRD)\n"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("malformed: 1 records"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("unknown mode: 1 records"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("    XYZ "), std::string::npos) << result.err;
  // The answer carries no SpellId; the CSV rows get the request's.
  writeFile(folder.path() + "one.jsonl", "{\"Group\":\"XYZ\",\"Spell\":{\"Id\":\"Z\",\"Episodes\":[{\"Id\":\"7\"}]}}\n");
  result = group({folder.path() + "one.jsonl", "--output-format", "csv", "--spells", folder.path() + "spells.csv"});
  EXPECT_EQ(result.out, "SpellId,Id,Success,Errors,SpellErrors\nZ,7,false,,\"PLUGIN: " MARROWBY_UNKNOWN_MODE_MESSAGE "\"\n");
  EXPECT_EQ(readFile(folder.path() + "spells.csv"),
            "SpellId,Success,Errors\nZ,false,\"PLUGIN: " MARROWBY_UNKNOWN_MODE_MESSAGE "\"\n");
}

// A file cut while it is read ends part way through a line: the run fails naming the cut, and
// that line is not named as a fault of the input. The tool is stopped once it has read a little,
// the file cut well past what it has read, and the tool let go on.
TEST(GroupCommand, AnInputCutWhileItIsReadIsNamedAsCutAndItsLastLineIsNot) {
  TempFolder folder;
  const std::string input = folder.path() + "tr.jsonl";
  std::string text;
  while (text.size() < (48u << 20)) text += kCases[0].request + "\n";
  writeFile(input, text);
  const std::string err = folder.path() + "err.txt";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(errFile, 2);
    const std::string out = folder.path() + "out.jsonl";
    execl(kTool.c_str(), kTool.c_str(), "group", "--data", kDemoData.c_str(), "--jobs", "1", input.c_str(), "-o",
          out.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // How far the tool has read its input, or 0 before it opened it.
  const auto readSoFar = [&]() -> std::uint64_t {
    const std::string fds = "/proc/" + std::to_string(child) + "/fd/";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
      std::error_code linkError;
      if (std::filesystem::read_symlink(entry.path(), linkError).string() != input) continue;
      std::string info = readFile("/proc/" + std::to_string(child) + "/fdinfo/" + entry.path().filename().string());
      return std::stoull(info.substr(info.find("pos:") + 4));
    }
    return 0;
  };
  std::uint64_t at = 0;
  for (int i = 0; i < 200000 && (at = readSoFar()) == 0; ++i) usleep(20);
  kill(child, SIGSTOP);
  at = readSoFar();
  // Half way through a line some 8 MB past what was read.
  const std::size_t cut = text.find('\n', at + (8u << 20)) + kCases[0].request.size() / 2;
  ASSERT_GT(at, 0u);
  ASSERT_LT(cut, text.size());
  ASSERT_EQ(truncate(input.c_str(), static_cast<off_t>(cut)), 0);
  kill(child, SIGCONT);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  const std::string messages = readFile(err);
  EXPECT_EQ(WEXITSTATUS(status), 1) << messages;
  EXPECT_EQ(messages, "marrowby: the input " + input + " shrank from " + std::to_string(text.size()) + " to " +
                          std::to_string(cut) + " bytes while it was read; no output file was written\n");
  EXPECT_FALSE(std::filesystem::exists(folder.path() + "out.jsonl"));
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
  EXPECT_NE(result.err.find("line 6: a quoted field opened on line 6 is never closed; the record (line 6 at the end of the input, 1 line) is not sent"), std::string::npos) << result.err;
}

// Quoted cells keep their commas and doubled quotes, CRLF line ends are accepted, and output
// cells that need quotes get them.
TEST(GroupCommand, CsvQuotingWorksBothWays) {
  TempFolder folder;
  writeFile(folder.path() + "in.csv",
            "SpellId,Id,Group,Age,AEPatGroup,Invest,Treat\r\n"
            "\"E,1\",1,EM,34,10,\"0,1\",01\r\n"
            "E2,1,EM,34,10,\"0\"\"5\",05\r\n");
  ToolResult result = group({folder.path() + "in.csv"});
  ASSERT_EQ(result.exitCode, 4) << result.err;  // both fail
  EXPECT_EQ(result.out,
            "SpellId,Id,Success,HRG,Errors,SpellErrors\n"
            "\"E,1\",1,false,UZ01Z,\"Invest[0]: is invalid (0,1)\",\n"
            "E2,1,false,UZ01Z,\"Invest[0]: is invalid (0\"\"5)\",\n");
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
  ASSERT_EQ(plain.exitCode, 4) << plain.err;  // its one record fails
  ASSERT_EQ(applied.exitCode, 0) << applied.err;
  EXPECT_EQ(plain.out,
            "SpellId,Id,Success,HRG,GroupingMethodFlag,DGVP,ALT_HRG,UnbundledHRG,Errors,SpellErrors\n"
            "O1,1,false,UZ01Z,U,S062,,,FIRSTATT: is blank,\n");
  EXPECT_EQ(applied.out,
            "SpellId,Id,Success,HRG,GroupingMethodFlag,DGVP,ALT_HRG,UnbundledHRG,Defaulted,Errors,SpellErrors\n"
            "O1,1,true,JC43C,P,S062,WA10Z,,FIRSTATT,,\n");
  for (const ToolResult* result : {&plain, &applied}) {
    EXPECT_NE(result->err.find("rows missing a required field: 1"), std::string::npos) << result->err;
  }
  // JSON lines are sent as read, and the user is told so.
  ToolResult json = group({"--apply-schema", kRequests + "em.jsonl"});
  EXPECT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.out, group({kRequests + "em.jsonl"}).out);
  EXPECT_NE(json.err.find("--apply-schema changes CSV input only"), std::string::npos) << json.err;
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
  writeFile(folder.path() + "in.jsonl", kCases[0].request + "\n");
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
       "cannot read the input file " + folder.path() + "missing.jsonl: no such file or folder"},
      {{"group", "--data", kDemoData, "--mode", "RENAL", input}, 2, "unknown mode 'RENAL'"},
      {{"group", "--data", kDemoData, folder.path() + "in.txt"}, 2, "use --format csv|jsonl"},
      {{"group", "--data", kDemoData, "--jobs", "0", input}, 2, "--jobs needs a number"},
      {{"group", "--plugin", folder.path() + "none.so", input}, 1, "none.so does not exist"},
      // Outputs that would overwrite each other, or could not be written at the end of a run.
      {{"group", "--data", kDemoData, input, "-o", folder.path() + "out.jsonl", "--summary",
        folder.path() + "./out.jsonl"},
       2, "-o and --summary name the same file"},
      {{"group", "--data", kDemoData, input, "--spells", folder.path() + "s.csv", "--summary",
        folder.path() + "s.csv"},
       2, "--spells and --summary name the same file"},
      {{"group", "--data", kDemoData, input, "--summary", folder.path() + "nowhere/s.json"}, 1,
       "cannot write the summary file"},
      {{"group", "--data", kDemoData, "--key-file", folder.path(), input}, 1,
       "is a folder, not a file"},
      {{"group", "--data", kDemoData, "--key-file", folder.path() + "zero.key", input}, 1,
       "zero.key holds a zero byte"},
      {{"group", "--data", kDemoData, folder.path() + "nospell.csv"}, 1,
       "nospell.csv has no \"SpellId\" column in its header"},
  };
  writeFile(folder.path() + "zero.key", std::string("K_7394\0lantmore", 15));
  writeFile(folder.path() + "nospell.csv", "Id,Group,Age\n1,EM,34\n");
  for (const Expectation& e : expectations) {
    ToolResult result = runTool(kTool, e.arguments);
    EXPECT_EQ(result.exitCode, e.exitCode) << e.message << "\n" << result.err;
    EXPECT_NE(result.err.find(e.message), std::string::npos) << result.err;
    // Nothing is grouped: no answers on standard output, no summary.
    EXPECT_EQ(result.out, "") << e.message;
    EXPECT_EQ(result.err.find("Grouped"), std::string::npos) << result.err;
  }
  // '-' is standard output, as it is standard input.
  ToolResult dash = runTool(kTool, {"group", "--data", kDemoData, input, "-o", "-"});
  EXPECT_EQ(dash.exitCode, 0) << dash.err;
  EXPECT_EQ(dash.out, kCases[0].response + "\n");
  EXPECT_FALSE(std::filesystem::exists("-"));
  // Devices take several outputs.
  ToolResult devices = runTool(kTool, {"group", "--data", kDemoData, input, "-o", "/dev/null",
                                       "--spells", "/dev/null", "--summary", "/dev/null"});
  EXPECT_EQ(devices.exitCode, 0) << devices.err;
  // A folder named without its trailing separator works the same.
  ToolResult bare = runTool(kTool, {"group", "--data", kDemoData.substr(0, kDemoData.size() - 1), input});
  EXPECT_EQ(bare.exitCode, 0) << bare.err;
  EXPECT_EQ(bare.out, kCases[0].response + "\n");
  // The demo folder without --data: said once, and grouped.
  ToolResult demo = runTool(kTool, {"group", input});
  EXPECT_EQ(demo.exitCode, 0) << demo.err;
  EXPECT_NE(demo.err.find("using the demo reference data"), std::string::npos);
  // Another key deciphers the demo tables to nothing usable.
  ToolResult wrongKey = runTool(kTool, {"group", "--data", kDemoData, input},
                                {{"MARROWBY_TABLE_KEY", "Q_0000wrongkey"}});
  EXPECT_EQ(wrongKey.exitCode, 1);
  EXPECT_NE(wrongKey.err.find("the table key may be wrong"), std::string::npos) << wrongKey.err;
  // A key file takes the place of the setting, and its key is never shown.
  writeFile(folder.path() + "good.key", "K_7394lantmore\n");
  writeFile(folder.path() + "bad.key", "Q_0000wrongkey\n");
  ToolResult goodFile = runTool(kTool, {"group", "--data", kDemoData, "--key-file",
                                        folder.path() + "good.key", input},
                                {{"MARROWBY_TABLE_KEY", "Q_0000wrongkey"}});
  EXPECT_EQ(goodFile.exitCode, 0) << goodFile.err;
  ToolResult badFile = runTool(kTool, {"group", "--data", kDemoData, "--key-file",
                                       folder.path() + "bad.key", input});
  EXPECT_EQ(badFile.exitCode, 1);
  EXPECT_NE(badFile.err.find("the table key may be wrong"), std::string::npos) << badFile.err;
  for (const ToolResult* result : {&wrongKey, &goodFile, &badFile}) {
    EXPECT_EQ(result->err.find("wrongkey"), std::string::npos) << result->err;
    EXPECT_EQ(result->err.find("lantmore"), std::string::npos) << result->err;
  }
}

// A run that grouped to its end but gave nothing worth using ends with 4, after the outputs are
// written, and its summary ends with why and the three most frequent errors.
TEST(GroupCommand, ARunWhoseRecordsFailedExitsWithFour) {
  TempFolder folder;
  const std::string header = "SpellId,Id,Group,Age,AEPatGroup,Invest,Treat\n";
  const std::string failing = "E1,1,EM,,10,01,\nE2,1,EM,,10,01,\nE3,1,EM,abc,10,01,\nE4,1,EM,34,99,01,\n"
                              "E5,1,EM,34,10,ZZ,\n";
  const std::string grouped = "G1,1,EM,34,10,05;12,05\n";
  writeFile(folder.path() + "failing.csv", header + failing);
  writeFile(folder.path() + "half.csv", header + "E1,1,EM,,10,01,\n" + grouped);
  writeFile(folder.path() + "malformed.csv", header + failing + "E6,1,EM,34\n");
  writeFile(folder.path() + "unsent.jsonl", "not json\n[1]\n");
  writeFile(folder.path() + "empty.csv", header);
  writeFile(folder.path() + "third.csv", header + "E1,1,EM,,10,01,\n" + grouped + "G2,1,EM,34,10,05,05\n");
  const std::string topThree =
      "  most frequent errors:\n"
      "           2  Age: is blank\n"
      "           1  AEPatGroup: is invalid\n"
      "           1  Age: is invalid\n";
  struct Case {
    std::string input;
    std::vector<std::string> options;
    int exitCode;
    std::string closing;  // the summary after its throughput line
  };
  const Case cases[] = {
      {"failing.csv", {}, 4, "  run failed: no episode was grouped (5 read, 5 failed)\n" + topThree},
      // Failing and malformed: 4 outranks 3.
      {"malformed.csv", {}, 4, "  run failed: no episode was grouped (5 read, 5 failed)\n" + topThree},
      {"unsent.jsonl", {}, 4, "  run failed: no record could be sent (2 malformed, named above)\n"},
      {"half.csv", {}, 0, ""},
      {"half.csv", {"--max-failed", "50"}, 0, ""},
      {"half.csv", {"--max-failed", "49.5%"}, 4,
       "  run failed: 1 of 2 episodes failed (50%), more than the 49.5% allowed\n"
       "  most frequent errors:\n"
       "           1  Age: is blank\n"},
      {"empty.csv", {"--max-failed", "0"}, 0, ""},
      // 33.33% does not read as the 33.3% allowed.
      {"third.csv", {"--max-failed", "33.3"}, 4,
       "  run failed: 1 of 3 episodes failed (33.33%), more than the 33.3% allowed\n"
       "  most frequent errors:\n"
       "           1  Age: is blank\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {folder.path() + c.input, "-o", folder.path() + "out.csv"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const ToolResult result = group(arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.input << "\n" << result.err;
    const std::size_t throughput = result.err.find("  throughput: ");
    ASSERT_NE(throughput, std::string::npos) << result.err;
    EXPECT_EQ(result.err.substr(result.err.find('\n', throughput) + 1), c.closing) << c.input;
    EXPECT_TRUE(std::filesystem::exists(folder.path() + "out.csv")) << c.input;
    std::filesystem::remove(folder.path() + "out.csv");
  }
  for (const char* percent : {"101", "-1", "five", "nan", "5%%"}) {
    const ToolResult result = group({folder.path() + "half.csv", "--max-failed", percent});
    EXPECT_EQ(result.exitCode, 2) << percent;
    EXPECT_EQ(result.err, "marrowby: --max-failed takes a percentage from 0 to 100 (5, 2.5 or 5%), not '" +
                              std::string(percent) + "'\nTry 'marrowby group --help'.\n");
  }
}

TEST(GroupCommand, ATableLoadErrorIsReportedWithItsText) {
  testing::TableRows rows;
  rows.validationLists = {"ICD,K297"};
  rows.lists = {"Approach,Y751,", "Site,Z942,"};
  rows.rules = {"R1,DataItemInList,Diagnosis,1,1,0,NoSuchList"};
  testing::TableFolder tables(rows);
  TempFolder folder;
  writeFile(folder.path() + "in.jsonl", kCases[0].request + "\n");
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

TEST(VersionOption, NamesTheProgramAndThePlugin) {
  const std::string program = std::string("marrowby ") + MARROWBY_VERSION + "\n";
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string out, err;
  };
  const Case cases[] = {
      {{"--version"}, 0, program + "plug-in: Marrowby 1.0 (Tallivant 2020-21), version 11\n", ""},
      {{"--version", "--plugin", "/nowhere/none.so"}, 1, program,
       "marrowby: the plug-in /nowhere/none.so does not exist\n"},
      {{"--version", "--verbose"}, 2, "",
       "marrowby: unexpected argument --verbose\nTry 'marrowby --version --help'.\n"},
  };
  for (const Case& c : cases) {
    const ToolResult result = runTool(kTool, c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments.back();
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
}

}  // namespace
}  // namespace marrowby
