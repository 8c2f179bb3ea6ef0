// Dates of CSV input as extracts write them, run as the built program on the demo tables: the
// date fields' cells written year-month-day (with or without a time of day) are sent as eight
// digits, slashed ones with --date-format only, each column named once; anything else is sent as
// written and named by the plug-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GroupToolSupport.h"
#include "support/TableFixture.h"

namespace marrowby {
namespace {

using testing::group;
using testing::occurrences;
using testing::TempFolder;
using testing::ToolResult;
using testing::writeFile;

const std::string kPccHeader = "SpellId,Id,PROCODET,CCDate,DISDATE,DISMETH,PCC_CCUF,CCAC,Procedure,Diagnosis\n";
const std::string kOutHeader = "SpellId,Id,Success,HRG,Errors,SpellErrors\n";
// Two days of one spell written as a database exports them, and a spell with slashes.
const std::string kPccRows = kPccHeader +
                             "P1,1,RX1,2020-04-01,20200420,1,04,41,E851,J181\n"
                             "P1,2,RX1,2020-04-02 00:00:00,2020-04-20T00:00:00,1,04,41,,J181\n"
                             "P2,1,RX1,02/04/2020,4/20/2020,1,04,41,,J181\n";

struct DateCase {
  std::string name;
  std::vector<std::string> options;
  std::string input;
  int exitCode;
  std::string output;
  std::vector<std::string> messages;  // each once on standard error
  std::vector<std::string> absent;    // none of these on standard error
};

const std::vector<DateCase> kDateCases = {
    {"dashed dates are sent as eight digits; slashed ones are named with the option and sent as written",
     {"--mode", "PCC"},
     kPccRows,
     0,
     kOutHeader +
         "P1,1,true,XB01A,,\nP1,2,true,XB01B,,\n"
         "P2,1,false,UZ01Z,CCDate: is invalid (02/04/2020); DISDATE: is invalid (4/20/2020),\n",
     {"in.csv: column CCDate holds dates written year-month-day (2020-04-01, line 2): they are "
      "sent as eight digits (20200401)",
      "in.csv: column DISDATE holds dates written year-month-day (2020-04-20T00:00:00, line 3): "
      "they are sent as eight digits (20200420)",
      "in.csv: column CCDate holds dates written with slashes (02/04/2020, line 4): name "
      "their order with --date-format dmy or mdy; they are sent as written",
      "in.csv: column DISDATE holds dates written with slashes (4/20/2020, line 4)"},
     {}},
    {"day first reads 02/04/2020 as 2 April; a month 20 is no date and is left to the plug-in",
     {"--mode", "PCC", "--date-format", "dmy"},
     kPccRows,
     0,
     kOutHeader + "P1,1,true,XB01A,,\nP1,2,true,XB01B,,\nP2,1,false,UZ01Z,DISDATE: is invalid (4/20/2020),\n",
     {"column CCDate holds dates written day/month/year (02/04/2020, line 4): they are sent as eight digits "
      "(20200402)",
      "in.csv: column DISDATE holds dates that are not day/month/year (4/20/2020, line 4): they are sent as "
      "written; are they month/day/year (--date-format mdy)?"},
     {"--date-format dmy or mdy"}},
    {"month first reads both slashed dates",
     {"--mode", "PCC", "--date-format", "mdy"},
     kPccRows,
     0,
     kOutHeader + "P1,1,true,XB01A,,\nP1,2,true,XB01B,,\nP2,1,true,XB01B,,\n",
     {"column DISDATE holds dates written month/day/year (4/20/2020, line 4): they are sent as eight digits "
      "(20200420)"},
     {}},
    {"slashed dates without their order stop a strict run before anything is grouped",
     {"--mode", "PCC", "--strict"},
     kPccRows,
     2,
     "",
     {"column CCDate holds dates written with slashes (02/04/2020, line 4)", "nothing was grouped (--strict)"},
     {}},
    {"only the accepted shapes are rewritten, and only in date fields",
     {"--mode", "PCC"},
     kPccHeader +
         "P1,1,RX1,2020-13-01,2020-04-20 12:30,1,04,41,E851,J181\n"
         "P2,1,RX1,20200401,20200420,1,04,41,,2020-04-01\n",
     4,
     kOutHeader +
         "P1,1,false,UZ01Z,CCDate: is invalid (2020-13-01); DISDATE: is invalid (2020-04-20 12:30),\n"
         "P2,1,false,UZ01Z,Diagnosis[0]: is invalid (2020-04-01),\n",
     {},
     {"holds dates"}},
    {"the critical-care period's dates of adult critical care are dates too",
     {"--mode", "ACC"},
     "SpellId,Id,ACC_CCUF,BCSD,ACSD,BRSD,ARSD,RSD,NSD,DSD,LSD,CCL2D,CCL3D,CC_Start_Date,CC_Discharge_Date\n"
     "C1,1,01,0,3,1,2,0,0,0,0,4,6,2020-04-01,2020-04-10 00:00:00\n",
     0,
     "SpellId,Id,Success,HRG,Calc_CC_Days,Flag,Errors,SpellErrors\nC1,1,true,XC03Z,10,,,\n",
     {"column CC_Start_Date holds dates written year-month-day (2020-04-01, line 2)",
      "column CC_Discharge_Date holds dates written year-month-day (2020-04-10 00:00:00, line 2)"},
     {}},
};

TEST(GroupDates, DateCellsAreSentAsEightDigitsOrNamed) {
  for (const DateCase& c : kDateCases) {
    TempFolder folder;
    writeFile(folder.path() + "in.csv", c.input);
    std::vector<std::string> arguments = c.options;
    arguments.push_back(folder.path() + "in.csv");
    const ToolResult result = group(arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.name << "\n" << result.err;
    EXPECT_EQ(result.out, c.output) << c.name << "\n" << result.err;
    for (const std::string& message : c.messages) {
      EXPECT_EQ(occurrences(result.err, message), 1u) << c.name << ": " << message << "\n" << result.err;
    }
    for (const std::string& message : c.absent) {
      EXPECT_EQ(result.err.find(message), std::string::npos) << c.name << ": " << message << "\n" << result.err;
    }
  }
}

TEST(GroupDates, AWrongDateFormatIsACommandLineError) {
  TempFolder folder;
  writeFile(folder.path() + "in.csv", kPccRows);
  const ToolResult result = group({"--mode", "PCC", "--date-format", "ymd", folder.path() + "in.csv"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.err.find("--date-format takes dmy (01/04/2020 is 1 April) or mdy (April 1), not 'ymd'"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace marrowby
