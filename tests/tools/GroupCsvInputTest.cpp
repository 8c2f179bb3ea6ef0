// CSV input of "marrowby group", run as the built program on the demo tables: every row is either
// grouped as meant or named on standard error. Quotes as spreadsheet programs write them, a quote
// left open, the header checked against the mode, SpellIds that come back, other delimiters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GroupToolSupport.h"
#include "marrowby/protocol.h"
#include "support/TableFixture.h"

namespace marrowby {
namespace {

using testing::group;
using testing::kRequests;
using testing::readFile;
using testing::TempFolder;
using testing::ToolResult;
using testing::writeFile;

const std::string kEmHeader = "SpellId,Id,Group,Age,AEPatGroup,Invest,Treat\n";
const std::string kOutHeader = "SpellId,Id,Success,HRG,Errors,SpellErrors\n";

struct CsvCase {
  std::string name;
  std::vector<std::string> options;  // before the input file
  std::string input;
  int exitCode;
  std::string output;                // the whole standard output
  std::vector<std::string> messages;  // each must appear on standard error
  std::string fileName = "in.csv";
  std::string columnMap = "";        // when given, written to map.csv and named by --columns
};

const std::vector<CsvCase> kCsvCases = {
    {"a quote inside an unquoted field is an ordinary character",
     {},
     kEmHeader + "E1,1,EM,34,10,01,cut 2\" long\nE2,1,EM,34,10,05,05\n",
     0,
     kOutHeader + "E1,1,false,UZ01Z,\"Treat[0]: is invalid (cut 2\"\" long)\",\nE2,1,true,VE04A,,\n",
     {}},
    {"a quoted field runs over lines, keeps its line ends and ends the record",
     {},
     kEmHeader + "E1,1,EM,34,10,\"0\r\n1\",01\nE2,1,EM,34,10,05,05\n",
     0,
     kOutHeader + "E1,1,false,UZ01Z,\"Invest[0]: is invalid (0\r\n1)\",\nE2,1,true,VE04A,,\n",
     {}},
    {"a quote opened and never closed takes the rest of the input, and says so",
     {},
     kEmHeader + "E1,1,EM,34,10,05,05\nE2,1,EM,34,10,\"05,05\nE3,1,EM,34,10,05,05\n",
     3,
     kOutHeader + "E1,1,true,VE04A,,\n",
     {"in.csv, line 3: a quoted field opened on line 3 is never closed; the record (lines 3 to 4 at "
      "the end of the input, 2 lines) is not sent",
      "malformed: 1 records not sent"}},
    {"a Group the plug-in knows not keeps its SpellId, and is counted under no mode",
     {},
     kEmHeader + "S1,1,XX,34,10,05,05\nE2,1,EM,34,10,05,05\n",
     0,
     kOutHeader + "S1,1,false,,,\"PLUGIN: " MARROWBY_UNKNOWN_MODE_MESSAGE "\"\nE2,1,true,VE04A,,\n",
     {"in.csv, line 2: the plug-in knows no mode \"XX\" (its modes: APC, NAC, EM, ACC, NCC, PCC, NRD)\n",
      "  unknown mode: 1 records (see above)\n  by mode:",
      // The by-mode table lists EM alone.
      "spells with a failed episode\n"
      "    EM            1         1         0                     0                      0                              0\n"
      "  most frequent HRGs:"}},
    {"header names are trimmed of surrounding spaces",
     {},
     "SpellId, Id , Group,Age,  AEPatGroup,Invest,Treat\nE1,1,EM,34,10,05,05\n",
     0,
     kOutHeader + "E1,1,true,VE04A,,\n",
     {}},
    {"names in another case are read as the fields, each named once; numbered ones too",
     {},
     "spellid,ID, group ,AGE,aepatgroup,INVEST_01,treat\nE1,1,EM,34,10,05,05\n",
     0,
     kOutHeader + "E1,1,true,VE04A,,\n",
     {"in.csv: column spellid is read as SpellId\n", "in.csv: column ID is read as Id\n",
      "in.csv: column group is read as Group\n", "in.csv: column AGE is read as Age\n",
      "in.csv: column aepatgroup is read as AEPatGroup\n",
      "in.csv: column INVEST_01 is read as Invest_1\n",
      "in.csv: column treat is read as Treat\nGrouped"}},
    {"the exact name wins over one in another case, which is then unknown",
     {},
     "SpellId,Id,Group,Age,AGE,AEPatGroup,Invest,Treat,Note\nE1,1,EM,34,3,10,05,05,x\n",
     0,
     kOutHeader + "E1,1,true,VE04A,,\n",
     {"in.csv: column AGE is not an input field of EM; did you mean Age?\n",
      "in.csv: column Note is not an input field of EM\n"}},
    {"two columns in other cases of one field are refused",
     {},
     "SpellId,Id,Group,age,AGE,AEPatGroup,Invest,Treat\nE1,1,EM,34,3,10,05,05\n",
     1,
     "",
     {"in.csv names the column \"Age\" twice in its header (as age and AGE)"}},
    {"a required field without a column is named",
     {},
     "SpellId,Id,Group,AEPatGroup,Invest,Treat\nE1,1,EM,10,05,05\n",
     4,  // its one record fails
     kOutHeader + "E1,1,false,UZ01Z,Age: is blank,\n",
     {"in.csv: the header has no column for the required field Age of EM; it is "
      "missing in every row\n"}},
    {"--strict stops at a header warning before anything is grouped",
     {"--strict"},
     "SpellId,Id,Group,Age,AEPatGroup,Invest,Treat,Note\nE1,1,EM,34,10,05,05,x\n",
     2,
     "",
     {"in.csv: column Note is not an input field of EM",
      "nothing was grouped (--strict)"}},
    {"--columns renames by name and by numbered pattern, leading zeros dropped",
     {"--mode", "EM"},
     "KEY,EPI,AGE_YRS,AEPatGroup,INV_01,INV_002,TRT_1\nE1,1,34,10,05,12,05\n",
     0,
     kOutHeader + "E1,1,true,VE03Z,,\n",
     {},
     "in.csv",
     "# extract names\nKEY,SpellId\nepi,Id\n\nAGE_YRS,Age\r\nINV_{n},Invest_{n}\nTRT_{n},treat_{n}\n"},
    {"--columns: a target that is no field is refused with its line",
     {"--mode", "EM"},
     "KEY,Id\nE1,1\n",
     2,
     "",
     {"marrowby: the column map ", "map.csv, line 2: Agee is no field of any mode (nor SpellId, Id or Group)\n"},
     "in.csv",
     "KEY,SpellId\nX,Agee\n"},
    {"--columns: a name mapped twice is refused",
     {"--mode", "EM"},
     "KEY,Id\nE1,1\n",
     2,
     "",
     {"map.csv, line 2: key is mapped already (on line 1)\n"},
     "in.csv",
     "KEY,SpellId\nkey,Id\n"},
    {"--columns: two names onto one field are refused",
     {"--mode", "EM"},
     "KEY,Id\nE1,1\n",
     2,
     "",
     {"map.csv, line 2: Spellid is the target of another name already (on line 1)\n"},
     "in.csv",
     "KEY,SpellId\nK2,Spellid\n"},
    {"--columns: a malformed line is refused",
     {"--mode", "EM"},
     "KEY,Id\nE1,1\n",
     2,
     "",
     {"map.csv, line 1: a line is FROM,TO (an extract's column name, a comma, the field), not "
      "\"A,B,C\"\n"},
     "in.csv",
     "A,B,C\n"},
    {"--columns: a pattern onto a name without {n} is refused",
     {"--mode", "EM"},
     "KEY,Id\nE1,1\n",
     2,
     "",
     {"map.csv, line 1: INV_{n} and Invest must both hold {n} once (DIAG_{n},Diagnosis_{n}) or "
      "neither hold it\n"},
     "in.csv",
     "INV_{n},Invest\n"},
    {"--columns: a mapped column that clashes with a column of that name is refused",
     {"--mode", "EM"},
     "KEY,SpellId,Id\nE1,E1,1\n",
     1,
     "",
     {"in.csv names the column \"SpellId\" twice in its header (as KEY and SpellId)"},
     "in.csv",
     "KEY,SpellId\n"},
    {"with --apply-schema a missing required column is filled by its default, and named",
     {"--mode", "NAC", "--apply-schema"},
     "SpellId,Id,Age,SEX,MAINSPEF,TRETSPEF,Procedure\nO1,1,45,2,100,100,s062\n",
     0,
     "SpellId,Id,Success,HRG,GroupingMethodFlag,DGVP,ALT_HRG,UnbundledHRG,Defaulted,Errors,SpellErrors\n"
     "O1,1,true,JC43C,P,S062,WA10Z,,FIRSTATT,,\n",
     {"the header has no column for the required field FIRSTATT of NAC; the default is used for "
      "every row (FIRSTATT 1)"}},
    {"a SpellId that comes back is grouped as a spell of its own and counted",
     {},
     kEmHeader + "E1,1,EM,34,10,05,05\nE2,1,EM,34,10,05,05\nE1,2,EM,34,80,01,\n",
     0,
     kOutHeader + "E1,1,true,VE04A,,\nE2,1,true,VE04A,,\nE1,2,true,VE13Z,,\n",
     {"in.csv, line 4: warning: SpellId E1 comes back after another spell had started (first seen "
      "on line 2); its rows from here are grouped as a spell of their own",
      "spells split: 1 came back"}},
    {"with --strict a SpellId that comes back is not sent",
     {"--strict"},
     kEmHeader + "E1,1,EM,34,10,05,05\nE2,1,EM,34,10,05,05\nE1,2,EM,34,80,01,\nE1,3,EM,34,80,01,\n",
     3,
     kOutHeader + "E1,1,true,VE04A,,\nE2,1,true,VE04A,,\n",
     {"in.csv, line 4: SpellId E1 comes back after another spell had started (first seen on line "
      "2); its rows are not sent (--strict)",
      "malformed: 1 records not sent"}},
    {"a semicolon-separated file is recognised and the option named",
     {},
     "SpellId;Id;Group;Age;AEPatGroup;Invest;Treat\nE1;1;EM;34;10;05;05\n",
     1,
     "",
     {"in.csv looks semicolon-separated (its header holds no comma): name the delimiter "
      "with --delimiter ';'"}},
    {"--delimiter ';' reads and writes semicolons; a ';' list cell is quoted",
     {"--delimiter", ";"},
     "SpellId;Id;Group;Age;AEPatGroup;Invest;Treat\nE1;1;EM;34;10;\"05;12\";05\nE2;1;EM;34;10;0,5;05\n",
     0,
     "SpellId;Id;Success;HRG;Errors;SpellErrors\nE1;1;true;VE03Z;;\n"
     "E2;1;false;UZ01Z;Invest[0]: is invalid (0,5);\n",
     {}},
    {"--delimiter tab",
     {"--delimiter", "tab"},
     "SpellId\tId\tGroup\tAge\tAEPatGroup\tInvest\tTreat\nE1\t1\tEM\t34\t10\t05\t05\n",
     0,
     "SpellId\tId\tSuccess\tHRG\tErrors\tSpellErrors\nE1\t1\ttrue\tVE04A\t\t\n",
     {}},
    {"outpatients' day counts are read, not warned of (--strict would stop), and count the unbundled HRG",
     {"--strict"},
     "SpellId,Id,Group,Age,SEX,MAINSPEF,TRETSPEF,FIRSTATT,Procedure,REHABILITATIONDAYS,SPCDAYS\n"
     "N2010,1,NAC,45,2,300,315,1,,,2\nN2014,1,NAC,45,2,110,110,1,U501,4,\n",
     0,
     "SpellId,Id,Success,HRG,GroupingMethodFlag,DGVP,ALT_HRG,UnbundledHRG,Errors,SpellErrors\n"
     "N2010,1,true,WF01B,O,,WA30Z,SD02A*2,,\nN2014,1,true,WF01B,O,,WA11Z,VC04Z*4,,\n",
     {}},
    {"another admitted-care field in an outpatient file is still named",
     {"--strict"},
     "SpellId,Id,Group,Age,SEX,MAINSPEF,TRETSPEF,FIRSTATT,CRITICALCAREDAYS\nN1,1,NAC,45,2,300,315,1,2\n",
     2,
     "",
     {"in.csv: column CRITICALCAREDAYS is not an input field of NAC\n"}},
    {"an empty file is an extract without activity, with or without a mode",
     {"--mode", "EM"},
     "",
     0,
     kOutHeader,
     {"0 read, 0 grouped, 0 failed"}},
    {"an empty file needs no mode either",
     {"--gather-spells"},
     "",
     0,
     "SpellId,Id,Success,Errors,SpellErrors\n",
     {"0 read, 0 grouped, 0 failed"}},
    {"file names in capitals and a mode in small letters",
     {"--mode", "em"},
     "SpellId,Id,Age,AEPatGroup,Invest,Treat\nE1,1,34,10,05,05\n",
     0,
     kOutHeader + "E1,1,true,VE04A,,\n",
     {},
     "IN.CSV"},
};

TEST(GroupCsvInput, EveryRowIsGroupedAsMeantOrNamed) {
  for (const CsvCase& c : kCsvCases) {
    TempFolder folder;
    writeFile(folder.path() + c.fileName, c.input);
    std::vector<std::string> arguments = c.options;
    if (!c.columnMap.empty()) {
      writeFile(folder.path() + "map.csv", c.columnMap);
      arguments.insert(arguments.end(), {"--columns", folder.path() + "map.csv"});
    }
    arguments.push_back(folder.path() + c.fileName);
    const ToolResult result = group(arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.name << "\n" << result.err;
    EXPECT_EQ(result.out, c.output) << c.name << "\n" << result.err;
    for (const std::string& message : c.messages) {
      EXPECT_NE(result.err.find(message), std::string::npos) << c.name << ": " << message << "\n" << result.err;
    }
  }
}

// A large file, where time and lost rows would show: a stray quote in an unquoted field early on
// and an opening quote that is never closed further down. Reading stays linear (a reader that
// re-split the growing record after each line would take minutes), the open quote takes at most
// its limit of lines, and every other row is grouped.
// Warnings of one kind stop after twenty lines and are counted; problems are listed apart.
TEST(GroupCsvInput, WarningsOfOneKindAreListedTwentyTimesThenCounted) {
  TempFolder folder;
  std::string input = kEmHeader;
  for (int i = 0; i < 1025; ++i) {
    const std::string id = std::to_string(i);
    input += "A" + id + ",1,EM,34,10,05,05\nB" + id + ",1,EM,34,10,05,05\nA" + id + ",2,EM,34,10,05,05\n";
  }
  input += "Q,1,EM,34,10,\"05\n";
  writeFile(folder.path() + "in.csv", input);
  const ToolResult result = group({folder.path() + "in.csv", "-o", folder.path() + "out.csv"});
  EXPECT_EQ(result.exitCode, 3) << result.err;
  EXPECT_EQ(testing::occurrences(result.err, "comes back after another spell"), 20u) << result.err;
  EXPECT_NE(result.err.find("line 3077: a quoted field opened on line 3077 is never closed"), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("\nmarrowby: ... and 1,005 more like it\nGrouped "), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("more problems"), std::string::npos) << result.err;
}

TEST(GroupCsvInput, QuotesInALargeFileCostNoRowsButTheNamedOnes) {
  TempFolder folder;
  constexpr int kRows = 200000;
  constexpr int kOpenQuoteRow = 50000;
  std::string input = kEmHeader;
  input.reserve(static_cast<std::size_t>(kRows) * 40);
  for (int row = 1; row <= kRows; ++row) {
    const std::string id = "E" + std::to_string(row);
    if (row == 2) {
      input += id + ",1,EM,34,10,05,5\" long\n";
    } else if (row == kOpenQuoteRow) {
      input += id + ",1,EM,34,10,\"05,05\n";
    } else {
      input += id + ",1,EM,34,10,05,05\n";
    }
  }
  writeFile(folder.path() + "big.csv", input);
  const ToolResult result = group({"--jobs", "4", folder.path() + "big.csv", "-o", "/dev/null",
                                   "--summary", folder.path() + "summary.json"});
  EXPECT_EQ(result.exitCode, 3) << result.err;
  // The header is line 1, so row N is on line N + 1.
  EXPECT_NE(result.err.find("big.csv, line 50001: a quoted field opened on line 50001 is not closed "
                            "within 10000 lines; the record (lines 50001 to 60000, 10000 lines) is "
                            "not sent, and reading goes on after it"),
            std::string::npos)
      << result.err;
  const std::string summary = readFile(folder.path() + "summary.json");
  EXPECT_NE(summary.find(R"("episodes": {
        "read": 190000,
        "grouped": 189999,
        "failed": 1)"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find(R"("malformedRecords": 1,)"), std::string::npos) << summary;
}

// A CSV file of many batches, whose rows the reader takes into memory that earlier rows used,
// answers as the same spells sent as JSON lines do.
TEST(GroupCsvInput, ALongFileAnswersAsTheSameSpellsInJsonLines) {
  TempFolder folder;
  const std::vector<std::string> csvRows = testing::lines(readFile(kRequests + "apc.csv"));
  const std::vector<std::string> jsonLines = testing::lines(readFile(kRequests + "apc.jsonl"));
  std::string csv = csvRows[0] + "\n";
  std::string json;
  const std::string idLead = R"("Spell":{"Id":")";
  for (int copy = 0; copy < 100; ++copy) {
    const std::string suffix = "x" + std::to_string(copy);
    for (std::size_t row = 1; row < csvRows.size(); ++row) {
      const std::string& text = csvRows[row];
      const std::size_t comma = text.find(',');
      // Every fifth copy has a long first cell, held outside the text's own storage.
      const std::string id = text.substr(0, comma) + suffix + (copy % 5 == 0 ? std::string(40, 'L') : "");
      csv += id + text.substr(comma) + "\n";
    }
    for (const std::string& line : jsonLines) {
      std::string request = line;
      const std::size_t at = request.find(idLead) + idLead.size();
      request.insert(request.find('"', at), suffix + (copy % 5 == 0 ? std::string(40, 'L') : ""));
      json += request + "\n";
    }
  }
  writeFile(folder.path() + "long.csv", csv);
  writeFile(folder.path() + "long.jsonl", json);
  const ToolResult fromCsv = group({"--jobs", "1", "--output-format", "jsonl", folder.path() + "long.csv"});
  const ToolResult fromJson = group({"--jobs", "4", folder.path() + "long.jsonl"});
  ASSERT_EQ(fromCsv.exitCode, 0) << fromCsv.err;
  ASSERT_EQ(fromJson.exitCode, 0) << fromJson.err;
  EXPECT_EQ(testing::lines(fromCsv.out).size(), jsonLines.size() * 100);
  EXPECT_EQ(fromCsv.out, fromJson.out);
}

// JSON lines of several modes written as CSV: the columns are the output fields of the modes of
// the first batch, with a Group column when they are several, and a later mode whose fields have
// no column is named.
TEST(GroupCsvInput, MixedModesWrittenAsCsvKeepEveryField) {
  TempFolder folder;
  const std::string em = testing::lines(readFile(kRequests + "em.jsonl"))[0];
  const std::string nac = testing::lines(readFile(kRequests + "nac.jsonl"))[1];
  const std::string acc = testing::lines(readFile(kRequests + "acc.jsonl"))[0];
  writeFile(folder.path() + "mixed.jsonl", em + "\n" + nac + "\n");
  // Several modes: each row says its mode, and compare reads it from there.
  const ToolResult mixed = group({folder.path() + "mixed.jsonl", "-o", folder.path() + "mixed.csv",
                                  "--spells", folder.path() + "mixed-spells.csv"});
  ASSERT_EQ(mixed.exitCode, 0) << mixed.err;
  EXPECT_EQ(readFile(folder.path() + "mixed.csv"),
            "SpellId,Id,Group,Success,HRG,GroupingMethodFlag,DGVP,ALT_HRG,UnbundledHRG,Errors,SpellErrors\n"
            "E3001,1,EM,true,VE11Z,,,,,,\n"
            "N2002,1,NAC,true,WF02B,O,X622,WA30Z,,,\n");
  EXPECT_EQ(readFile(folder.path() + "mixed-spells.csv"),
            "SpellId,Group,Success,Errors\n"
            "E3001,EM,true,\n"
            "N2002,NAC,true,\n");
  for (const char* file : {"mixed.csv", "mixed-spells.csv"}) {
    const ToolResult compared = testing::runTool(testing::kTool, {"compare", folder.path() + file, folder.path() + file});
    EXPECT_EQ(compared.exitCode, 0) << compared.err;
    EXPECT_NE(compared.out.find("\nNAC\n  records in both:            1\n"), std::string::npos) << compared.out;
    EXPECT_NE(compared.out.find("\nEM\n  records in both:            1\n"), std::string::npos) << compared.out;
  }
  // --mode names the columns: those of one mode, without a Group column.
  const ToolResult named = group({folder.path() + "mixed.jsonl", "--output-format", "csv", "--mode", "em"});
  EXPECT_EQ(named.exitCode, 0) << named.err;
  EXPECT_EQ(named.out,
            "SpellId,Id,Success,HRG,Errors,SpellErrors\n"
            "E3001,1,true,VE11Z,,\n"
            "N2002,1,true,WF02B,,\n");

  std::string late;
  for (int i = 0; i < 1100; ++i) late += em + "\n";
  late += acc + "\n";
  writeFile(folder.path() + "late.jsonl", late);
  const ToolResult lateMode = group({folder.path() + "late.jsonl", "--output-format", "csv"});
  EXPECT_EQ(lateMode.exitCode, 0) << lateMode.err;
  // The modes of the first records choose the columns: one, so no Group column.
  EXPECT_EQ(lateMode.out.substr(0, lateMode.out.find('\n')), "SpellId,Id,Success,HRG,Errors,SpellErrors");
  EXPECT_NE(lateMode.err.find("late.jsonl, line 1101: ACC records have output fields that the CSV "
                           "columns lack (Calc_CC_Days, Flag); they are not written"),
            std::string::npos)
      << lateMode.err;
}

}  // namespace
}  // namespace marrowby
