#include "host/describe/FieldNotes.h"

namespace marrowby::host {

namespace {

struct Note {
  const char* mode;   // "*": every mode
  const char* side;   // "in", "out", or with the level: "in spell", "out episode", ...
  const char* field;
  const char* text;
};

// Texts in Markdown; a field name in the schema's spelling is in backticks, a value in quotes.
const Note kNotes[] = {
    // Identifiers and errors, in every mode.
    {"*", "in spell", "Id",
     "The spell's identifier, chosen by the host. Not checked; given back as the answer's `Id`."},
    {"APC", "in spell", "Id",
     "The spell's identifier, chosen by the host; required (\"is blank\" for the spell when missing "
     "or empty). Given back as the answer's `Id`."},
    {"*", "in episode", "Id",
     "The episode's identifier, chosen by the host; given back as the episode's `Id`."},
    {"APC", "in episode", "Id",
     "The episode's identifier, chosen by the host (usually its order number in the spell); given "
     "back as the episode's `Id`. Checked against the validation list `EPIORDER` when not blank, and "
     "must be unique within the spell (\"is not unique in the spell\"). A missing or empty `Id` fails "
     "the episode (\"is blank\")."},
    {"*", "out spell", "Id", "The spell's `Id` as sent."},
    {"*", "out episode", "Id", "The episode's `Id` as sent (left out when the request had none)."},
    {"*", "out spell", "Errors",
     "The problems found with the spell as a whole, one error object each (see [Errors](#errors)); "
     "left out when there are none."},
    {"*", "out episode", "Errors",
     "The problems found with this episode, one error object each (see [Errors](#errors)); left out "
     "when there are none."},

    // Admitted patient care: inputs.
    {"APC", "in", "PROCODET",
     "The provider: the code of the organisation that delivered the care. Not checked against a "
     "list; rules of the reference tables may read it."},
    {"*", "in", "Age",
     "The patient's age in whole years, a decimal text. Checked against the validation list `Age`: "
     "\"is blank\" when missing, \"is invalid\" when not listed."},
    {"APC", "in", "Age",
     "The patient's age in whole years at the start of the episode, a decimal text. Checked against "
     "the validation list `Age` (\"is blank\", \"is invalid\"). Across the spell it must not fall "
     "(\"falls in episodes in the spell\") nor rise by more than the episodes' lengths allow (\"rises "
     "by more than expected in the spell\"), and every episode must carry it."},
    {"*", "in", "SEX",
     "The patient's sex, a code of the validation list `SEX`."},
    {"APC", "in", "SEX",
     "The patient's sex, a code of the validation list `SEX`; the same in every episode of a spell "
     "(\"is inconsistent in spell\")."},
    {"APC", "in", "CLASSPAT",
     "The patient classification, a code of the validation list `CLASSPAT`, the same in every "
     "episode. \"1\" is an ordinary admission, \"2\" a day case, \"3\" and \"4\" regular attenders."},
    {"APC", "in", "ADMISORC",
     "The source of admission, a code of the validation list `ADMISORC`; the same in every episode."},
    {"APC", "in", "ADMIMETH",
     "The method of admission, a code of the validation list `ADMIMETH`; the same in every "
     "episode. Codes beginning with \"1\" are elective admissions, with \"2\" emergency ones."},
    {"APC", "in", "DISDEST",
     "The destination on discharge, a code of the validation list `DISDEST`; the spell takes the last "
     "episode's."},
    {"*", "in", "DISMETH",
     "The method of discharge, a code of the validation list `DISMETH`."},
    {"APC", "in", "DISMETH",
     "The method of discharge, a code of the validation list `DISMETH`; the spell takes the last "
     "episode's."},
    {"APC", "in", "EpiDur",
     "The episode's length in days, a decimal text checked against the validation list `EpiDur` "
     "(a refused length counts as 0). Critical care, rehabilitation and specialist palliative care "
     "days are taken off it before grouping."},
    {"*", "in", "MAINSPEF",
     "The main specialty of the consultant, a code of the validation list `MAINSPEF`."},
    {"NAC", "in", "MAINSPEF",
     "The main specialty of the consultant, a code of the validation list `MAINSPEF`; it chooses the "
     "alternative HRG (`ALT_HRG`)."},
    {"APC", "in", "NEOCARE",
     "The level of neonatal care, a code of the validation list `NEOCARE`; may be blank."},
    {"*", "in", "TRETSPEF",
     "The treatment specialty, a code of the validation list `TRETSPEF`. Some treatment specialties "
     "(palliative care, for example) add an unbundled HRG."},
    {"*", "in", "Diagnosis",
     "The diagnoses, a list of ICD codes with the primary diagnosis first. Upper-cased, and checked "
     "against the validation list `ICD` (empty elements after the first are allowed and keep their "
     "positions)."},
    {"APC", "in", "Diagnosis",
     "The diagnoses, a list of ICD codes with the primary diagnosis first; the primary diagnosis is "
     "required (\"is blank\" at index 0 when it is missing or empty). Upper-cased, and checked against "
     "the validation list `ICD` (empty elements after the first are allowed and keep their "
     "positions). When complications are counted, codes that repeat the primary diagnosis (the "
     "same code, or its category with a fourth character \"9\") are left out."},
    {"PCC", "in", "Diagnosis",
     "The diagnoses, a list of ICD codes; upper-cased, checked against the validation list `ICD`, and "
     "read by the rules of the reference tables."},
    {"*", "in", "Procedure",
     "The procedures, a list of OPCS codes in the order performed. Upper-cased, and checked against "
     "the validation list `OPCS`; empty elements are allowed and keep their positions, since rules "
     "look at the code right after another (a laterality or approach code)."},
    {"PCC", "in", "Procedure",
     "The procedures of the day, a list of OPCS codes; upper-cased, checked against the validation "
     "list `OPCS`, and read by the rules that refine the day's HRG."},
    {"APC", "in", "CRITICALCAREDAYS",
     "Days of the episode spent in critical care, a decimal text (validation list `EpiDur`, may be "
     "blank). Taken off `EpiDur`."},
    {"*", "in", "REHABILITATIONDAYS",
     "Days of rehabilitation, a decimal text (validation list `EpiDur`, may be blank). Taken off "
     "`EpiDur`, and the day count of a rehabilitation unbundled HRG (`HRG*days`)."},
    {"*", "in", "SPCDAYS",
     "Days of specialist palliative care, a decimal text (validation list `EpiDur`, may be blank). "
     "Taken off `EpiDur`, and the day count of a palliative-care unbundled HRG (`HRG*days`)."},

    // Admitted patient care: outputs.
    {"APC", "out spell", "HRG",
     "The spell's HRG. For a spell of one episode it is that episode's; for a longer one the spell "
     "is grouped again as a whole from the dominant episode's clinical items, every episode's "
     "diagnoses and the spell's procedures. \"UZ01Z\" when the spell, or any of its episodes, could "
     "not be grouped."},
    {"APC", "out episode", "HRG",
     "The episode's HRG, from the first of the trauma, burn, procedure, exception and diagnosis HRGs "
     "that applies (see `GroupingMethodFlag`); \"UZ01Z\" when it could not be grouped."},
    {"*", "out", "GroupingMethodFlag",
     "How the HRG was reached: one letter, see [Grouping method flags](#grouping-method-flags)."},
    {"APC", "out", "DGVP",
     "The dominant procedure: the procedure ranked highest in the code list `ProcHier` (the earlier "
     "one on a tie); left out when no procedure is ranked. It opened the procedure-driven HRG."},
    {"NAC", "out", "DGVP",
     "The dominant procedure: the procedure ranked highest in the code list `ProcHier`; left out when "
     "no procedure is ranked."},
    {"APC", "out spell", "PDiag",
     "The spell's primary diagnosis: the first diagnosis of the dominant episode."},
    {"APC", "out spell", "SDiag",
     "The spell's secondary diagnosis: the second diagnosis of the dominant episode, when it has one."},
    {"APC", "out spell", "EpiCount", "The number of episodes in the spell, a decimal text."},
    {"APC", "out spell", "EpiDur",
     "The spell's net length in days: the sum of its episodes' net `EpiDur`."},
    {"APC", "out episode", "EpiDur",
     "The episode's net length in days: `EpiDur` less `CRITICALCAREDAYS`, `REHABILITATIONDAYS` and "
     "`SPCDAYS`, never below 0."},
    {"APC", "out spell", "CRITICALCAREDAYS",
     "The spell's critical care days: the sum over its episodes (\"0\" for one episode without any)."},
    {"APC", "out spell", "PBC",
     "The category of the spell's primary diagnosis: \"PBC\" followed by the HRG of its row in the "
     "`PBC1` section of the reference tables, or \"PBC02U1\" when there is no diagnosis or no row."},
    {"APC", "out episode", "PBC",
     "The category of the episode's primary diagnosis: \"PBC\" followed by the HRG of its row in the "
     "`PBC1` section of the reference tables, or \"PBC02U1\" when there is no diagnosis or no row."},
    {"APC", "out spell", "UnbundledHRG",
     "The spell's unbundled HRGs: every episode's, in episode order (see [Unbundled HRGs](#unbundled-hrgs))."},
    {"*", "out", "UnbundledHRG",
     "Activity counted apart from the HRG, one element per unbundled HRG (see "
     "[Unbundled HRGs](#unbundled-hrgs)); left out or empty when there is none."},
    {"APC", "out spell", "SpellSSC",
     "A copy of the spell's `SSC` list when the spell grouped (HRG not \"UZ01Z\"). The plug-in does "
     "not derive these codes; the list holds what the request sent as `SSC`, else it is empty."},
    {"APC", "out episode", "SSC",
     "The episode's `SSC` list as the request sent it; the plug-in does not derive it (an empty list "
     "otherwise)."},
    {"APC", "out spell", "BP",
     "Markers that the `ABP1` rows of the reference tables attach to the spell's HRG when their rules "
     "hold (a day-case marker, for example); left out when there is none or the spell did not group."},
    {"APC", "out episode", "SpellReportFlag",
     "\"1\" on the episode that stands for the spell, \"0\" on the others; see "
     "[Spell report flag](#spell-report-flag)."},

    // Adult critical care.
    {"ACC", "in", "ACC_CCUF",
     "The critical care unit function, a code of the validation list `ACC_CCUF`; it selects the rows "
     "of the `ACC1` section that give the HRG."},
    {"ACC", "in", "BCSD", "Days of basic cardiovascular support, a decimal text (validation list `ACCDays`, may be blank)."},
    {"ACC", "in", "ACSD", "Days of advanced cardiovascular support, a decimal text (validation list `ACCDays`, may be blank)."},
    {"ACC", "in", "BRSD",
     "Days of basic respiratory support, a decimal text (validation list `ACCDays`, may be blank; a "
     "refused value counts as 0). With `ARSD` it must not exceed the period or the level days."},
    {"ACC", "in", "ARSD",
     "Days of advanced respiratory support, a decimal text (validation list `ACCDays`, may be blank; "
     "a refused value counts as 0). With `BRSD` it must not exceed the period or the level days."},
    {"ACC", "in", "RSD", "Days of renal support, a decimal text (validation list `ACCDays`, may be blank)."},
    {"ACC", "in", "NSD", "Days of neurological support, a decimal text (validation list `ACCDays`, may be blank)."},
    {"ACC", "in", "DSD", "Days of dermatological support, a decimal text (validation list `ACCDays`, may be blank)."},
    {"ACC", "in", "LSD", "Days of liver support, a decimal text (validation list `ACCDays`, may be blank)."},
    {"ACC", "in", "CCL2D",
     "Days at critical care level 2, a decimal text (validation list `ACCDays`, may be blank; a "
     "refused value counts as 0). With `CCL3D` it must not exceed the period."},
    {"ACC", "in", "CCL3D",
     "Days at critical care level 3, a decimal text (validation list `ACCDays`, may be blank; a "
     "refused value counts as 0). With `CCL2D` it must not exceed the period."},
    {"ACC", "in", "CC_Start_Date", "The first day of the critical care period, an eight-digit date."},
    {"ACC", "in", "CC_Discharge_Date", "The day of discharge from critical care, an eight-digit date."},
    {"ACC", "out", "Calc_CC_Days",
     "The length of the period in calendar days, counting the first and the last day (a period that "
     "starts and ends on one day is 1); \"-1\" when a date is missing or invalid or discharge comes "
     "before the start."},
    {"ACC", "out", "Flag",
     "\"F\" when the day counts do not fit the period; see [Critical care flag](#critical-care-flag)."},

    // Neonatal and paediatric critical care: one episode per day of care.
    {"*", "in", "CCDate",
     "The day of care this record describes, an eight-digit date; required and checked (\"is blank\", "
     "\"is invalid\")."},
    {"*", "in", "DISDATE",
     "The day of discharge, an eight-digit date; required and checked (\"is blank\", \"is invalid\")."},
    {"NCC", "in", "PROCODET", "The provider's code; not checked, read by rules only."},
    {"PCC", "in", "PROCODET", "The provider's code; not checked, read by rules only."},
    {"NCC", "in", "NCC_CCUF",
     "The neonatal unit function, a code of the validation list `NCC_CCUF`; on unit \"13\" activity "
     "\"03\" also adds activity \"01\"."},
    {"NCC", "in", "Age_days",
     "The baby's age in days, a decimal text (validation list `Age_days`; a refused value counts as 0)."},
    {"NCC", "in", "DISMETH",
     "The method of discharge, a code of the validation list `DISMETH`; \"4\" on the discharge day "
     "adds activity \"01\"."},
    {"NCC", "in", "GestLen",
     "The length of gestation in weeks, a decimal text (validation list `GestLen`; a refused value "
     "counts as 0). A short gestation for the age adds activity \"09\"."},
    {"NCC", "in", "PerWt",
     "The weight in kilograms, a decimal text with at most three digits before and after the point "
     "(\"1.850\"). It is banded as \"0001_2000\" (up to 2 kg) or \"2001_9999\" (above 2 and below "
     "10 kg), and the band is checked against the validation list `PerWtBand`; any other weight is "
     "refused as \"is invalid\"."},
    {"NCC", "in", "CCAC",
     "The day's critical care activity codes, a list of two-character codes (validation list `CCAC`). "
     "The plug-in adds derived codes (\"99\" for a day without any, \"09\", \"01\"); the code ranked "
     "highest in the code list `NCCHier` gives the HRG."},
    {"PCC", "in", "DISMETH",
     "The method of discharge, a code of the validation list `DISMETH`; \"4\" on a day other than the "
     "discharge day is read as \"9\"."},
    {"PCC", "in", "PCC_CCUF", "The paediatric unit function, a code of the validation list `PCC_CCUF`."},
    {"PCC", "in", "CCAC",
     "The day's critical care activity codes, a list of codes (validation list `CCAC`). Code \"13\" "
     "counts on at most seven days of a request; after 90 days grouped as \"XB06Z\", codes \"52\" and "
     "\"53\" become \"57\" and \"58\"; a day without codes gets \"99\". The code ranked highest in the "
     "code list `PCCHier` gives the HRG."},
    {"NCC", "out", "HRG",
     "The day's HRG, from the dominant activity code; \"UZ01Z\" when the day could not be grouped; "
     "left out when no activity code is ranked."},
    {"PCC", "out", "HRG",
     "The day's HRG, from the dominant activity code and refined by its first four characters; "
     "\"UZ01Z\" when the day could not be grouped; left out when no code is ranked above 0, and "
     "empty when the ranked code matched no row."},

    // Non-admitted consultations.
    {"NAC", "in", "FIRSTATT",
     "Whether this is a first or a follow-up attendance, a code of the validation list `FIRSTATT`; "
     "without a procedure-driven or default HRG it chooses the attendance HRG (\"1\", \"3\", \"4\" and "
     "other values give different HRGs)."},
    {"NAC", "out", "HRG",
     "The attendance's HRG: procedure-driven when a procedure drives one, else the default of the "
     "`Core5` rows, else an attendance HRG chosen by `FIRSTATT`; \"UZ01Z\" when it could not be "
     "grouped."},
    {"NAC", "out", "ALT_HRG",
     "An alternative HRG chosen by the main specialty (`MAINSPEF`, section `Core6`); empty when the "
     "attendance could not be grouped or no row applies."},

    // Emergency medicine.
    {"EM", "in", "Age",
     "The patient's age in whole years, a decimal text of the validation list `Age`; required."},
    {"EM", "in", "AEPatGroup",
     "The attendance's patient group, a code of the validation list `AEPatGroup` (may be blank); some "
     "patient groups replace the HRG of the investigations and treatments."},
    {"EM", "in", "Invest",
     "The investigations, a list of codes (validation list `Invest`). Every investigation is paired "
     "with every treatment and the lowest HRG of the pairings wins; with treatments but no "
     "investigation, investigation \"24\" is assumed. Both lists empty: \"is blank\" for each."},
    {"EM", "in", "Treat",
     "The treatments, a list of codes (validation list `Treat`); with investigations but no "
     "treatment, treatment \"99\" is assumed."},
    {"EM", "out", "HRG",
     "The attendance's HRG; \"UZ01Z\" when it has errors or no pairing matched."},

    // Renal.
    {"NRD", "in", "RenalMod",
     "The renal modality, a code of the validation list `RenalMod`; it selects the rows of the "
     "`Renal` section that give the HRG."},
    {"NRD", "in", "RenalSite", "Where the treatment took place, a code of the validation list `RenalSite`."},
    {"NRD", "in", "RenalAccess", "The vascular access, a code of the validation list `RenalAccess`; may be blank."},
    {"NRD", "in", "HBV",
     "The hepatitis B marker, upper-cased and checked against the validation list `RenalBBV`; may be blank."},
    {"NRD", "in", "HCV",
     "The hepatitis C marker, upper-cased and checked against the validation list `RenalBBV`; may be blank."},
    {"NRD", "in", "HIV",
     "The HIV marker, upper-cased and checked against the validation list `RenalBBV`; may be blank."},
    {"NRD", "in", "Age",
     "The patient's age in whole years, a decimal text of the validation list `Age`; required."},

    // The HRG of the modes that give nothing else.
    {"*", "out", "HRG", "The record's HRG; \"UZ01Z\" when it could not be grouped."},
};

bool sideMatches(const char* noteSide, FieldSide side, bool exact) {
  static const char* const kExact[] = {"in spell", "in episode", "out spell", "out episode"};
  const int index = static_cast<int>(side);
  if (exact) return std::string(noteSide) == kExact[index];
  return std::string(noteSide) == (index < 2 ? "in" : "out");
}

}  // namespace

const char* fieldNote(const std::string& mode, FieldSide side, const std::string& field) {
  for (const char* wanted : {mode.c_str(), "*"}) {
    for (const bool exact : {true, false}) {
      for (const Note& note : kNotes) {
        if (field == note.field && std::string(wanted) == note.mode && sideMatches(note.side, side, exact)) {
          return note.text;
        }
      }
    }
  }
  return nullptr;
}

const char* attributeNote(const std::string& attribute) {
  static const std::pair<const char*, const char*> kAttributes[] = {
      {"required", "the host must send the field; without it the record is refused (\"is blank\")"},
      {"requiredLimit", "how many leading elements of a required list must be there (\"1\": the first)"},
      {"default", "the value a host fills in when it has none (the plug-in itself fills nothing in; "
                  "`marrowby group --apply-schema` does for CSV input)"},
      {"uppercase", "the value is upper-cased (the plug-in does so itself where it matters)"},
      {"date", "an eight-digit date, year, month, day (\"20200401\")"},
      {"persistOnCopy", "a host that copies a record to start the next one keeps this value"},
      {"persistOnCopyLimit", "how many leading elements of a list are kept on copy"},
      {"incrementOnCopy", "a host that copies a record steps this value on by the amount given (the "
                          "next day's date, one day older)"},
  };
  for (const auto& [name, text] : kAttributes) {
    if (attribute == name) return text;
  }
  return nullptr;
}

const std::vector<std::pair<std::string, std::string>>& guideSections() {
  static const std::vector<std::pair<std::string, std::string>> kSections = {
      {"Formats",
       "- Every value is a JSON text, also numbers and dates. A number is a decimal text without "
       "leading zeros (\"3\", \"-1\"); a weight has a point (\"3.000\").\n"
       "- A date is eight digits: year, month, day (\"20200401\" is 1 April 2020). Years 1583 to 4999 "
       "of the Gregorian calendar are valid.\n"
       "- A list is a JSON array of texts; in CSV it is one cell of codes joined by `;`, or numbered "
       "columns (`Diagnosis_1`, `Diagnosis_2`, ...). Positions count: an empty element keeps its "
       "place.\n"
       "- Codes are compared exactly, letter case included; the plug-in upper-cases diagnosis and "
       "procedure codes (and the renal virus markers) itself.\n"
       "- A field that is not sent is absent: required fields are then reported \"is blank\"; the "
       "plug-in never fills in a default."},
      {"HRG UZ01Z",
       "\"UZ01Z\" is the HRG of a record that could not be grouped. Its errors say why (a blank or "
       "refused field, a UZ error of the reference tables); a few records get it without an error of "
       "their own: an admitted-care record for which no HRG applies, an outpatient attendance with an "
       "unbundled procedure that cannot be grouped, an emergency attendance whose investigations and "
       "treatments match no row. Its `Success` is then `false`, and in the modes that write "
       "`GroupingMethodFlag` the flag is \"U\"."},
      {"Grouping method flags",
       "`GroupingMethodFlag` (admitted care and outpatients) says how the HRG was reached:\n\n"
       "| letter | meaning |\n|---|---|\n"
       "| \"M\" | a trauma HRG: injuries to several body sites (admitted care) |\n"
       "| \"B\" | a burn HRG (admitted care) |\n"
       "| \"P\" | a procedure-driven HRG, opened by the dominant procedure (`DGVP`) |\n"
       "| \"G\" | a global exception (admitted care) or the default grouping of an attendance (outpatients) |\n"
       "| \"D\" | a diagnosis-driven HRG, opened by the primary diagnosis (admitted care) |\n"
       "| \"O\" | an outpatient attendance HRG, chosen by `FIRSTATT` |\n"
       "| \"U\" | not grouped: the HRG is \"UZ01Z\" |\n\n"
       "In admitted care the first applicable HRG of trauma, burn, procedure, exception and diagnosis "
       "(in that order) is taken."},
      {"Critical care flag",
       "`Flag` (adult critical care) is \"F\" when the day counts do not fit the period, and absent "
       "otherwise:\n\n"
       "- the period has no length (`Calc_CC_Days` is \"-1\"), or\n"
       "- the level days (`CCL2D` + `CCL3D`) exceed the period, or\n"
       "- the respiratory support days (`BRSD` + `ARSD`) exceed the period, or\n"
       "- the respiratory support days exceed the level days.\n\n"
       "It is a warning only: it adds no error and does not change the HRG."},
      {"Spell report flag",
       "`SpellReportFlag` (admitted care) marks the episode that stands for the spell: \"1\" on the "
       "only episode of a one-episode spell, and in a longer spell on the dominant episode (the first "
       "episode when it carries a trauma HRG, else the one holding the procedure ranked highest in "
       "`ProcHier` when its rank is above 2, else the one whose primary diagnosis ranks highest in "
       "`DiagHier`, else the first); \"0\" "
       "on every other episode. Count spells by the episodes flagged \"1\"."},
      {"Unbundled HRGs",
       "`UnbundledHRG` lists activity counted apart from the HRG (imaging, chemotherapy, drugs, "
       "radiotherapy, dialysis, rehabilitation, critical and palliative care). Each element is one of:\n\n"
       "- an HRG (\"RD01A\" in the demo tables): one unit of that activity;\n"
       "- an HRG, `*` and a day count (\"VC04Z*12\"): that many days, for rehabilitation (the count "
       "from `REHABILITATIONDAYS`) and specialist palliative care (from `SPCDAYS`); \"1\" when the "
       "count is missing or \"0\";\n"
       "- \"UZ01Z\": an unbundled procedure that cannot be grouped; the record then fails.\n\n"
       "`marrowby group --unbundled FILE` writes one row per element, the day count in its own "
       "column."},
      {"Errors",
       "An error object has `Field` (the field concerned, or \"PLUGIN\", \"SPELL\", \"EPISODE\"), "
       "`Message`, `Value` (the refused value, may be empty), `Index` (the 0-based position in a list, "
       "else empty) and, when it belongs to the other level, `Section` (\"spell\" or \"episode\"). The "
       "short messages \"is blank\", \"is invalid\", \"is not unique in the spell\", \"is inconsistent "
       "in spell\", \"falls in episodes in the spell\" and \"rises by more than expected in the spell\" "
       "speak of the field named; the messages beginning \"UZ\" come from rows of the reference "
       "tables. CSV output writes each as `Field[Index]: Message (Value)`."},
  };
  return kSections;
}

}  // namespace marrowby::host
