"""Dates of text columns as extracts write them: in the columns of date fields, "2020-04-01" (also
with a time of day) is sent as "20200401", "01/04/2020" with date_format only, each column named
once by a UserWarning; the frame itself is left as it is."""

import warnings

import pandas as pd
import pytest


def _pcc_frame():
    return pd.DataFrame({
        "SpellId": ["P1", "P1", "P2"], "Id": ["1", "2", "1"], "PROCODET": "RX1",
        "CCDate": ["2020-04-01", "2020-04-02 00:00:00", "02/04/2020"],
        "DISDATE": ["20200420", "2020-04-20T00:00:00", "4/20/2020"],
        "DISMETH": "1", "PCC_CCUF": "04", "CCAC": "41", "Procedure": ["E851", None, None],
        "Diagnosis": "J181"}, index=["a", "b", "c"])


_DASHED_NOTES = [
    "column CCDate holds dates written year-month-day (2020-04-01, position 0, index 'a'): they are "
    "sent as eight digits (20200401)",
    "column DISDATE holds dates written year-month-day (2020-04-20T00:00:00, position 1, index 'b'): "
    "they are sent as eight digits (20200420)",
]
_SLASHED_WARNINGS = [
    "column CCDate holds dates written with slashes (02/04/2020, position 2, index 'c'): name their "
    "order with date_format=\"dmy\" or \"mdy\"; they are sent as written",
    "column DISDATE holds dates written with slashes (4/20/2020, position 2, index 'c'): name their "
    "order with date_format=\"dmy\" or \"mdy\"; they are sent as written",
]


@pytest.mark.parametrize("date_format, hrgs, errors, messages", [
    (None, ["XB01A", "XB01B", "UZ01Z"],
     [("CCDate", "02/04/2020"), ("DISDATE", "4/20/2020")],
     [_DASHED_NOTES[0], _SLASHED_WARNINGS[0], _DASHED_NOTES[1], _SLASHED_WARNINGS[1]]),
    ("dmy", ["XB01A", "XB01B", "UZ01Z"], [("DISDATE", "4/20/2020")],
     [_DASHED_NOTES[0],
      "column CCDate holds dates written day/month/year (02/04/2020, position 2, index 'c'): they "
      "are sent as eight digits (20200402)",
      _DASHED_NOTES[1],
      "column DISDATE holds dates that are not day/month/year (4/20/2020, position 2, index 'c'): "
      "they are sent as written; are they month/day/year (date_format=\"mdy\")?"]),
    ("mdy", ["XB01A", "XB01B", "XB01B"], [],
     [_DASHED_NOTES[0],
      "column CCDate holds dates written month/day/year (02/04/2020, position 2, index 'c'): they "
      "are sent as eight digits (20200204)",
      _DASHED_NOTES[1],
      "column DISDATE holds dates written month/day/year (4/20/2020, position 2, index 'c'): they "
      "are sent as eight digits (20200420)"]),
])
def test_date_columns_are_sent_as_eight_digits_or_named(grouper, date_format, hrgs, errors, messages):
    frame = _pcc_frame()
    before = frame.copy()
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        result = grouper.group_frame(frame, mode="pcc", date_format=date_format)
    assert [str(w.message) for w in caught] == messages
    assert all(w.category is UserWarning for w in caught)
    assert result.episodes["HRG"].tolist() == hrgs
    assert [(e["Field"], e["Value"]) for e in result.episodes.loc["c", "Errors"]] == errors
    pd.testing.assert_frame_equal(frame, before)


def test_only_the_accepted_shapes_of_date_fields_are_rewritten(grouper):
    frame = _pcc_frame().iloc[:1].copy()
    frame["CCDate"] = ["2020-13-01"]
    frame["DISDATE"] = ["2020-04-20 12:30"]
    frame["Diagnosis"] = ["2020-04-01"]
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        result = grouper.group_frame(frame, mode="PCC")
    assert [str(w.message) for w in caught] == []
    assert [(e["Field"], e["Value"]) for e in result.episodes["Errors"].iloc[0]] == [
        ("CCDate", "2020-13-01"), ("DISDATE", "2020-04-20 12:30"), ("Diagnosis", "2020-04-01")]


def test_a_wrong_date_format_raises_before_anything_is_sent(grouper):
    with pytest.raises(ValueError, match="date_format is \"dmy\" .* or \"mdy\" .*, not 'ymd'"):
        grouper.group_frame(_pcc_frame(), mode="PCC", date_format="ymd")
