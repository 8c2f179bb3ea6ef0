"""Frames as pandas reads files: numeric columns where the field holds codes warn with a
DataWarning, and marrowby.read_csv reads a file as marrowby group does, with the same answers."""

import re
import subprocess
import warnings

import pandas as pd
import pytest

import marrowby
from conftest import DEMO_REQUESTS, DEMO_TABLES, TOOL
from marrowby import _codes
from test_demo_requests import frame_rows, read_rows

ADVICE = (" numbers where the field holds codes: leading zeros may have been lost (\"01\" read as "
          "1). Read the file with dtype=str, or with marrowby.read_csv")


def data_warnings(grouper, frame, **arguments):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        grouper.group_frame(frame, **arguments)
    return [str(w.message) for w in caught if issubclass(w.category, marrowby.DataWarning)]


def test_a_file_read_with_type_inference_warns_naming_its_code_columns(grouper):
    assert issubclass(marrowby.DataWarning, UserWarning)
    source = DEMO_REQUESTS / "apc.csv"
    # Age, EpiDur and the day counts are numbers: they lose nothing.
    assert data_warnings(grouper, pd.read_csv(source)) == [
        "columns Id (float64), SEX (int64), CLASSPAT (int64), ADMISORC (int64), ADMIMETH (int64), "
        "DISDEST (int64), DISMETH (float64), MAINSPEF (int64), NEOCARE (int64), TRETSPEF (int64) "
        "hold" + ADVICE]
    assert data_warnings(grouper, pd.read_csv(source, dtype=str)) == []
    assert data_warnings(grouper, marrowby.read_csv(source)) == []


def em(**columns):
    return pd.DataFrame({"SpellId": ["S1"], "Id": ["1"], "Age": [34], "AEPatGroup": ["10"],
                         **{name: [value] for name, value in columns.items()}})


CASES = [
    ("numbered list column", em(Invest_1=1, Treat_2=1.0), {"mode": "EM"},
     ["columns Invest_1 (int64), Treat_2 (float64) hold" + ADVICE]),
    ("nullable integers", em().assign(AEPatGroup=pd.array([10], dtype="Int64")), {"mode": "em"},
     ["column AEPatGroup (Int64) holds" + ADVICE]),
    # A field of another mode than the one grouped is not read, so nothing of it is lost.
    ("another mode's field", em(RenalSite=1, Invest="01"), {"mode": "EM"}, []),
    ("the modes of the Group column", em(Group="nrd", RenalSite=1, RenalMod="X"), {},
     ["column RenalSite (int64) holds" + ADVICE]),
    ("dates and counts", pd.DataFrame({"SpellId": ["S1"], "Id": ["1"], "CCDate": [20200401],
                                       "DISDATE": [20200402.0], "Age_days": [3], "PerWt": [1.85],
                                       "GestLen": [30], "CCAC": ["01"]}), {"mode": "NCC"}, []),
]


@pytest.mark.parametrize("frame,arguments,expected", [c[1:] for c in CASES],
                         ids=[c[0] for c in CASES])
def test_numeric_columns_warn_only_where_the_field_holds_codes(grouper, frame, arguments, expected):
    assert data_warnings(grouper, frame, **arguments) == expected


def test_the_number_and_date_fields_are_those_of_the_field_guide():
    guide = subprocess.run([str(TOOL), "schema", "--describe", "--data", str(DEMO_TABLES)],
                           capture_output=True, text=True, check=True).stdout
    described, section = set(), None
    for line in guide.splitlines():
        if line.startswith("### "):
            section = line
        elif section and section.endswith("input episode fields") and line.startswith("| `"):
            name, meaning = re.match(r"\| `([^`]+)` \|.*\| ([^|]*) \|$", line).groups()
            if "a decimal text" in meaning or "an eight-digit date" in meaning:
                described.add(name)
    assert described == _codes.NUMBER_FIELDS | _codes.DATE_FIELDS


FILE = (
    " SpellId , Id,Group,Age,AEPatGroup,Invest_1,Invest_2,Treat_1\n"
    "E1,01,EM,34,10,01,05,02\n"
    "E2,1,em,34,10,,01,NA\n"      # a mode in lower case; "NA" is a text like any other
    "E3,1,EM,34,,\"01\",,01\n"    # an empty cell is an absent field
    "E4,1,EM,,10,01,,\n"
)


def test_read_csv_answers_as_the_tool_on_the_same_file(grouper, tmp_path):
    source, answers = tmp_path / "em.csv", tmp_path / "answers.csv"
    source.write_text(FILE.replace("em,34", "EM,34"))
    tool = subprocess.run([str(TOOL), "group", "--data", str(DEMO_TABLES), str(source),
                           "-o", str(answers)], capture_output=True, text=True)
    assert tool.returncode == 0, tool.stderr
    source.write_text(FILE)
    frame = marrowby.read_csv(source)
    assert list(frame.columns) == ["SpellId", "Id", "Group", "Age", "AEPatGroup", "Invest_1",
                                   "Invest_2", "Treat_1"]
    assert frame.iloc[1].tolist() == ["E2", "1", "em", "34", "10", "", "01", "NA"]
    assert frame_rows(grouper.group_frame(frame).episodes) == read_rows(answers)
    # Read with pandas' inference the same file answers otherwise.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        inferred = grouper.group_frame(pd.read_csv(source).rename(columns=str.strip))
    assert frame_rows(inferred.episodes) != read_rows(answers)
