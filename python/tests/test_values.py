"""The values of a DataFrame reach the plug-in as the texts a request would carry: each frame of
the table is answered exactly as the request written beside it by hand."""

import datetime
import json

import numpy as np
import pandas as pd
import pytest

# The small frames leave out fields that the modes require; their warnings are not the point.
# Numbers where codes belong (test_codes.py) are sent as numbers here on purpose.
pytestmark = [pytest.mark.filterwarnings("ignore:the header has no column for the required field"),
              pytest.mark.filterwarnings("ignore::marrowby.DataWarning")]

NAN = float("nan")


def em(**episode):
    return {"Group": "EM", "Spell": {"Id": "S1", "Episodes": [dict(Id="1", **episode)]}}


def one_row(mode, **columns):
    return pd.DataFrame({"SpellId": ["S1"], "Id": ["1"], "Group": [mode],
                         **{name: [value] for name, value in columns.items()}})


CASES = {
    # A number as a DataFrame holds it is its decimal text.
    "int": (one_row("EM", Age=34, AEPatGroup=10), em(Age="34", AEPatGroup="10")),
    "integral float": (one_row("EM", Age=34.0, AEPatGroup="10"), em(Age="34", AEPatGroup="10")),
    "other float": (one_row("EM", Age=34.5, AEPatGroup="10"), em(Age="34.5", AEPatGroup="10")),
    "float among objects": (one_row("EM", AEPatGroup="10").assign(Age=pd.Series([35.0], dtype=object)),
                            em(AEPatGroup="10", Age="35")),
    "numpy int": (one_row("EM", Age=np.int32(7), AEPatGroup="10"), em(Age="7", AEPatGroup="10")),
    "nullable int": (one_row("EM", AEPatGroup="10").assign(Age=pd.array([34], dtype="Int64")),
                     em(AEPatGroup="10", Age="34")),
    # Missing values are absent fields (the plug-in says what is blank).
    "NaN": (one_row("EM", Age=NAN, AEPatGroup="10"), em(AEPatGroup="10")),
    "None": (one_row("EM", Age=None, AEPatGroup="10"), em(AEPatGroup="10")),
    "NA": (one_row("EM", AEPatGroup="10").assign(Age=pd.array([pd.NA], dtype="Int64")),
           em(AEPatGroup="10")),
    "empty text": (one_row("EM", Age="", AEPatGroup="10"), em(AEPatGroup="10")),
    # Texts are sent as they are: no trimming, no upper-casing.
    "text": (one_row("EM", Age=" 34", AEPatGroup="x10"), em(Age=" 34", AEPatGroup="x10")),
    # Lists: a column of lists, numbered columns, or one ';'-joined text.
    "list column": (one_row("EM", Age="34", AEPatGroup="10", Invest=["01", "05"]),
                    em(Age="34", AEPatGroup="10", Invest=["01", "05"])),
    "list with a gap": (one_row("EM", Age="34", AEPatGroup="10", Invest=["01", None, "05", None]),
                        em(Age="34", AEPatGroup="10", Invest=["01", "", "05"])),
    "list of numbers": (one_row("EM", Age="34", AEPatGroup="10", Invest=[1, 5.0]),
                        em(Age="34", AEPatGroup="10", Invest=["1", "5"])),
    "empty list": (one_row("EM", Age="34", AEPatGroup="10", Invest=[]),
                   em(Age="34", AEPatGroup="10")),
    "numbered columns": (one_row("EM", Age="34", AEPatGroup="10", Invest_1="01", Invest_3="05"),
                         em(Age="34", AEPatGroup="10", Invest=["01", "", "05"])),
    "joined text": (one_row("EM", Age="34", AEPatGroup="10", Invest="01;05"),
                    em(Age="34", AEPatGroup="10", Invest=["01", "05"])),
    # Dates are eight digits, from datetime64 columns and from date objects alike.
    "datetime64": (one_row("ACC", ACC_CCUF="01", CCL2D=2, CCL3D=1,
                           CC_Start_Date=pd.Timestamp("2020-04-01"),
                           CC_Discharge_Date=pd.Timestamp("2020-04-10 13:45")),
                   {"Group": "ACC", "Spell": {"Id": "S1", "Episodes": [
                       {"Id": "1", "ACC_CCUF": "01", "CCL2D": "2", "CCL3D": "1",
                        "CC_Start_Date": "20200401", "CC_Discharge_Date": "20200410"}]}}),
    "date objects": (one_row("ACC", ACC_CCUF="01", CC_Start_Date=datetime.date(2020, 4, 1),
                             CC_Discharge_Date=datetime.datetime(2020, 4, 3, 8, 0)),
                     {"Group": "ACC", "Spell": {"Id": "S1", "Episodes": [
                         {"Id": "1", "ACC_CCUF": "01", "CC_Start_Date": "20200401",
                          "CC_Discharge_Date": "20200403"}]}}),
    "missing date": (one_row("ACC", ACC_CCUF="01", CC_Start_Date=pd.NaT,
                             CC_Discharge_Date=pd.Timestamp("2020-04-03")),
                     {"Group": "ACC", "Spell": {"Id": "S1", "Episodes": [
                         {"Id": "1", "ACC_CCUF": "01", "CC_Discharge_Date": "20200403"}]}}),
    # A spell of several rows, its numbers and lists read per row.
    "spell": (pd.DataFrame({"SpellId": [7, 7], "Id": [1, 2], "Group": "APC", "Age": [54, 54],
                            "EpiDur": [3.0, NAN], "Diagnosis": [["K297", "N179"], "J181"],
                            "Procedure_1": [None, "X622"]}),
              {"Group": "APC", "Spell": {"Id": "7", "Episodes": [
                  {"Id": "1", "Age": "54", "EpiDur": "3", "Diagnosis": ["K297", "N179"]},
                  {"Id": "2", "Age": "54", "Diagnosis": ["J181"], "Procedure": ["X622"]}]}}),
}


def episode_answers(result):
    """The episodes of a frame's answer as the plug-in's answer lists them: absent fields left
    out, "Errors" only when there are some."""
    answers = []
    for row in result.episodes.to_dict(orient="records"):
        answer = {"Id": row.pop("Id"), "Success": row.pop("Success")}
        errors = row.pop("Errors")
        if errors:
            answer["Errors"] = errors
        row.pop("SpellId"), row.pop("SpellErrors")
        answer.update({name: value for name, value in row.items() if value is not None})
        answers.append(answer)
    return answers


@pytest.mark.parametrize("name", CASES)
def test_frame_values_are_sent_as_the_request_beside_them(grouper, name):
    frame, request = CASES[name]
    answer = grouper.group(json.dumps(request))
    result = grouper.group_frame(frame)
    assert episode_answers(result) == answer["Episodes"]
    assert result.spells["Success"].tolist() == [answer["Success"]]


def test_a_request_dict_takes_values_as_a_frame_does(grouper):
    as_texts = grouper.group(json.dumps(em(Age="34", AEPatGroup="10", Invest=["01", "", "05"])))
    as_values = grouper.group(em(Age=34, AEPatGroup=10.0, Invest=["01", None, "05"], Treat=None))
    assert as_values == as_texts
    assert as_values["Episodes"][0]["HRG"]


def test_ids_come_back_as_plain_texts_of_what_was_sent(grouper):
    class Code(str):
        pass

    frame = pd.DataFrame({"SpellId": [Code("S1"), "Sé", 7], "Id": ["1", Code("2"), "é3"],
                          "Group": "EM", "Age": "34", "AEPatGroup": "10"})
    result = grouper.group_frame(frame)
    plain = [(str, "S1"), (str, "Sé"), (str, "7")]
    assert [(type(id), id) for id in result.episodes["SpellId"]] == plain
    assert [(type(id), id) for id in result.spells["SpellId"]] == plain
    assert [(type(id), id) for id in result.episodes["Id"]] == [(str, "1"), (str, "2"), (str, "é3")]
