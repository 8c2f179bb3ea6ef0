// The CSV reader of "marrowby group" on the public csv-spectrum cases (each CSV with the rows it
// must give), read through a small line buffer so that records straddle its refills.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "GroupToolSupport.h"
#include "host/input/CsvReader.h"
#include "host/input/LineReader.h"

namespace marrowby {
namespace {

namespace fs = std::filesystem;
using host::CsvReader;
using host::LineReader;
using Row = std::map<std::string, std::string>;

const fs::path kSpectrum = fs::path(MARROWBY_SOURCE_DIR) / "tests/data/csv-spectrum";

// The records of a file as rows keyed by its header, or the first problem.
std::vector<Row> readRows(const fs::path& path, std::string& problem) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  EXPECT_NE(file, nullptr) << path;
  if (file == nullptr) return {};
  LineReader lines(file, 7);
  CsvReader csv(lines);
  std::vector<std::string> header;
  std::vector<std::string> fields;
  std::vector<Row> rows;
  if (csv.next(header)) {
    while (csv.next(fields)) {
      if (csv.malformed()) {
        problem = csv.problem();
        break;
      }
      Row row;
      for (std::size_t i = 0; i < header.size() && i < fields.size(); ++i) row[header[i]] = fields[i];
      rows.push_back(std::move(row));
    }
  }
  std::fclose(file);
  return rows;
}

std::vector<Row> expectedRows(const fs::path& path) {
  rapidjson::Document document;
  const std::string text = testing::readFile(path.string());
  document.Parse(text.c_str(), text.size());
  std::vector<Row> rows;
  // One case gives its only row as an object rather than an array of one.
  if (document.IsObject()) {
    rapidjson::Value object(document, document.GetAllocator());
    document.SetArray().PushBack(object, document.GetAllocator());
  }
  for (const rapidjson::Value& object : document.GetArray()) {
    Row row;
    for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member) {
      row[member->name.GetString()] = std::string(member->value.GetString(), member->value.GetStringLength());
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

TEST(CsvReader, ReadsEveryCsvSpectrumCase) {
  std::size_t cases = 0;
  for (const auto& entry : fs::directory_iterator(kSpectrum / "csvs")) {
    const std::string name = entry.path().stem().string();
    std::string problem;
    std::vector<Row> rows = readRows(entry.path(), problem);
    std::vector<Row> expected = expectedRows(kSpectrum / "json" / (name + ".json"));
    if (name == "location_coordinates" && rows.size() == 1 && expected.size() == 1) {
      // The suite's expected row has another phone number than its CSV; the case is about the
      // quotes in the coordinates.
      rows[0].erase("Contact Phone Number");
      expected[0].erase("Contact Phone Number");
    }
    EXPECT_EQ(rows, expected) << name;
    EXPECT_EQ(problem, "") << name;
    ++cases;
  }
  EXPECT_EQ(cases, 12u);
}

// A cell a spreadsheet program would run as a formula is written with a leading ' (unless it is a
// plain number), quoted as any other cell, and read back by unguardCsvField; raw cells as they are.
TEST(CsvFieldWriting, CellsThatLookLikeFormulasAreGuarded) {
  struct Case {
    std::string cell, guarded, raw;
  };
  const Case cases[] = {
      {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"",
       "\"=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
      {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0", "+cmd|' /C calc'!A0"},
      {"-2+3", "'-2+3", "-2+3"},
      {"@SUM(A1)", "'@SUM(A1)", "@SUM(A1)"},
      {"\t=1", "'\t=1", "\t=1"},
      {"\r=1", "\"'\r=1\"", "\"\r=1\""},
      {"=a,b", "\"'=a,b\"", "\"=a,b\""},
      {"-", "'-", "-"},
      {"+", "'+", "+"},
      {"-1e", "'-1e", "-1e"},
      // Plain numbers, codes and other texts stay as they are.
      {"-1", "-1", "-1"},
      {"+2.5", "+2.5", "+2.5"},
      {"-.5", "-.5", "-.5"},
      {"-1e-3", "-1e-3", "-1e-3"},
      {"UZ01Z", "UZ01Z", "UZ01Z"},
      {"a=b", "a=b", "a=b"},
      {"'=x", "''=x", "'=x"},
      {"''@x", "'''@x", "''@x"},
      {"'-1", "'-1", "'-1"},
      {"'", "'", "'"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    std::string guarded, raw;
    host::appendCsvField(guarded, c.cell, ',');
    host::appendCsvField(raw, c.cell, ',', host::CsvCells::Raw);
    EXPECT_EQ(guarded, c.guarded) << c.cell;
    EXPECT_EQ(raw, c.raw) << c.cell;
  }
  // One apostrophe off gives back every cell the guard wrote.
  for (const Case& c : cases) {
    std::string cell = c.guarded;
    if (cell.size() > 1 && cell.front() == '"') cell = cell.substr(1, cell.size() - 2);
    for (std::size_t at; (at = cell.find("\"\"")) != std::string::npos;) cell.replace(at, 2, "\"");
    host::unguardCsvField(cell);
    EXPECT_EQ(cell, c.cell) << c.guarded;
  }
}

}  // namespace
}  // namespace marrowby
