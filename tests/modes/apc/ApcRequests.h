#pragma once
// Whole-mode tests of admitted patient care: a small set of reference rows that binds every step of
// the mode, a builder of request texts, and a reader of response fields.
//
// The rows, by what they make the mode do:
//   validation SEX 1 or 2, CLASSPAT 1 to 3, EpiDur 0 to 3, 5 or 12; other fields unchecked
//   diagnoses  A01 -> DA01A (DiagHier 5, PBC "01A"), B01 -> DB01B and C01 -> DC01C (DiagHier 7),
//              D01 -> DD01D (no DiagHier), N01 -> DN01N (a "PNCO" code), U01 -> "UZ01Z" with UZ01,
//              T01 trauma -> TT01T (refined by the "MTPH" procedure M1 to TM01M),
//              X01 global exception -> GX01X
//   procedures P2 -> PP02P (ProcHier 2), P3 -> PP03P (ProcHier 3), P5 -> PP05P (ProcHier 5),
//              PX -> "UZ01Z" with UZ06 (ProcHier 1); Y1 is an approach code
//   unbundling U1 -> UA01A (Uassess), U2 -> UC02A (UChem1) and UR02A (URad), R1 -> VC01Z (Urehab,
//              counted), B1 -> UB01B (URadiot1), UX -> "UZ01Z" with UZ05 (Uassess);
//              TRETSPEF 199 -> UN01N (UNPCC); TRETSPEF 315 -> SD01A (USPC1); SPCDAYS 5 -> SD03A
//              (USPC3)
//   combination P3 followed by C3 becomes P5
//   BP         HRG PP03P -> "BP03", HRG DA01A -> "BPA1"
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "support/ProcessorHarness.h"

namespace marrowby::testing {

inline TableRows apcRows() {
  TableRows rows;
  rows.validationLists = {"SEX,1",    "SEX,2",    "CLASSPAT,1", "CLASSPAT,2", "CLASSPAT,3",
                          "EpiDur,0", "EpiDur,1", "EpiDur,2",   "EpiDur,3",   "EpiDur,5",
                          "EpiDur,12"};
  rows.lists = {"Approach,Y1,",   "Site,Z1,",       "ProcHier,P2,2",  "ProcHier,P3,3",
                "ProcHier,P5,5",  "ProcHier,PX,1",  "DiagHier,A01,5", "DiagHier,B01,7", "DiagHier,C01,7",
                "PNCO,N01,",      "MTPH,M1,1",      "C3List,C3,",     "SpcDays,5,",
                "ExceptDiag,X01,"};
  rows.rules = {"T,True,,1,1,0,", "HasC3,NextDataItemInList,Procedure,1,1,0,C3List",
                "SpcFive,DataItemInList,SPCDAYS,1,1,0,SpcDays",
                "IsX01,DataItemInList,Diagnosis,1,1,0,ExceptDiag"};
  rows.triggers = {
      "Core1,ICD,A01,T,DA01A,,T,",       "Core1,ICD,B01,T,DB01B,,T,",
      "Core1,ICD,C01,T,DC01C,,T,",       "Core1,ICD,D01,T,DD01D,,T,",
      "Core1,ICD,N01,T,DN01N,,T,",       "Core1,ICD,U01,T,UZ01Z,,T,UZ01",
      "Core1,ICD,T01,T,DT01T,,T,",       "Core1,ICD,X01,T,DX01X,,T,",
      "Core1,OPCS,P2,T,PP02P,,T,",       "Core1,OPCS,P3,T,PP03P,,T,",
      "Core1,OPCS,P5,T,PP05P,,T,",       "Core1,OPCS,PX,T,UZ01Z,,T,UZ06",
      "Core4,ICD,T01,T,TT01T,,T,",       "Core4,OPCS,M1,T,TM01M,,T,",
      "Core7,Default,none,T,JB00B,,T,",  "Core3,HRG6,none,T,JX00X,,T,",
      "Core5,Default,0,IsX01,GX01X,,T,", "PBC1,ICD,A01,T,01A,,T,",
      "ABP1,HRG7,PP03P,T,BP03,,T,",      "ABP1,HRG7,DA01A,T,BPA1,,T,",
      "Uassess,OPCS,U1,T,UA01A,,T,",     "Uassess,OPCS,UX,T,UZ01Z,,T,UZ05",
      "UChem1,OPCS,U2,T,UC02A,,T,",      "UChem2,OPCS,none,T,X,,T,",
      "UDrugs,OPCS,none,T,X,,T,",        "URad,OPCS,U2,T,UR02A,,T,",
      "URadiot1,OPCS,B1,T,UB01B,,T,",    "URadiot2,OPCS,none,T,X,,T,",
      "Urehab,OPCS,R1,T,VC01Z,,T,",      "URenal,OPCS,none,T,X,,T,",
      "UNPCC,TRETSPEF,199,T,UN01N,,T,",  "USPC1,TRETSPEF,315,T,SD01A,,T,",
      "USPC3,SPC,SPC3,SpcFive,SD03A,,T,"};
  rows.combinations = {"P3,HasC3,P5"};
  return rows;
}

// One episode as a JSON object: the valid administrative items of an elective ordinary admission,
// with the given diagnoses and procedures, and further members (JSON text, without braces) that
// may override them.
inline std::string episode(const std::string& id, std::initializer_list<std::string> diagnoses,
                           std::initializer_list<std::string> procedures = {},
                           const std::string& more = "") {
  auto list = [](std::initializer_list<std::string> codes) {
    std::string text = "[";
    for (const std::string& code : codes) {
      if (text.size() > 1) text += ",";
      text += "\"" + code + "\"";
    }
    return text + "]";
  };
  std::string text = "{";
  if (!id.empty()) text += "\"Id\":\"" + id + "\",";
  text += R"("PROCODET":"XXX","Age":"40","SEX":"1","CLASSPAT":"1","ADMISORC":"19",)"
          R"("ADMIMETH":"11","DISDEST":"19","DISMETH":"1","EpiDur":"3","MAINSPEF":"300",)"
          R"("TRETSPEF":"300","Diagnosis":)" +
          list(diagnoses);
  if (procedures.size() > 0) text += ",\"Procedure\":" + list(procedures);
  if (!more.empty()) text += "," + more;
  return text + "}";
}

// A request of group "APC" for a spell "S" holding the episodes. root: further members of the
// request root (JSON text, such as "ExtraSpellItems"); spell: further members of the spell.
inline std::string apcRequest(std::initializer_list<std::string> episodes,
                              const std::string& root = "", const std::string& spell = "") {
  std::string text = R"({"Group":"APC",)" + (root.empty() ? "" : root + ",") +
                     R"("Spell":{"Id":"S",)" + (spell.empty() ? "" : spell + ",") +
                     R"("Episodes":[)";
  bool first = true;
  for (const std::string& e : episodes) {
    if (!first) text += ",";
    first = false;
    text += e;
  }
  return text + "]}}";
}

// Reads members of a response as compact JSON texts.
class Response {
 public:
  explicit Response(const std::string& text) : text_(text) { document_.Parse(text.c_str()); }
  bool ok() const { return !document_.HasParseError() && document_.IsObject(); }
  const std::string& text() const { return text_; }

  // The member of the response root, or "(absent)".
  std::string spell(const char* name) const { return member(document_, name); }
  // The member of the episode at index, or "(absent)".
  std::string episode(std::size_t index, const char* name) const {
    const auto& episodes = document_["Episodes"];
    if (index >= episodes.Size()) return "(no episode)";
    return member(episodes[static_cast<rapidjson::SizeType>(index)], name);
  }

  static std::string compact(const rapidjson::Value& value) {
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    value.Accept(writer);
    return text.GetString();
  }

 private:
  static std::string member(const rapidjson::Value& object, const char* name) {
    if (!object.IsObject() || !object.HasMember(name)) return "(absent)";
    return compact(object[name]);
  }

  std::string text_;
  rapidjson::Document document_;
};

}  // namespace marrowby::testing
