"""Columns that hold codes but reached the frame as numbers: pandas reads "01" as 1 unless told
``dtype=str``, and the plug-in then gets "1", which is another code or none.

A column holds codes when it is ``SpellId``, ``Id`` or an input field of a mode grouped (a numbered
column ``Invest_2`` is its list field's), except the fields whose values are numbers or dates: the
ones the field guide (``marrowby schema --describe``) calls decimal texts or eight-digit dates. A
number loses nothing there: 34, 34.0 and "34" are all sent as "34"."""

import re

import pandas as pd

# Ages, day counts, lengths and weights ("a decimal text") and dates ("an eight-digit date").
NUMBER_FIELDS = frozenset({
    "Age", "Age_days", "EpiDur", "CRITICALCAREDAYS", "REHABILITATIONDAYS", "SPCDAYS",
    "BCSD", "ACSD", "BRSD", "ARSD", "RSD", "NSD", "DSD", "LSD", "CCL2D", "CCL3D",
    "GestLen", "PerWt",
})
DATE_FIELDS = frozenset({"CCDate", "DISDATE", "CC_Start_Date", "CC_Discharge_Date"})

_NUMBERED = re.compile(r"(.+)_[0-9]+")


def code_fields(modes):
    """The fields of the schema's ``modes`` entries that hold codes, and those of them that are
    lists (whose numbered columns hold codes as well)."""
    codes, lists = {"SpellId", "Id"}, set()
    for entry in modes:
        for field in entry["InputEpisodeFields"]:
            name = field["Name"]
            if name in NUMBER_FIELDS or name in DATE_FIELDS or field.get("date") == "true":
                continue
            codes.add(name)
            if field["Type"] == "stringarray":
                lists.add(name)
    return codes, lists


def numeric_code_columns(frame, modes):
    """The warning that names the frame's numeric columns holding codes of ``modes`` (schema
    entries), or None when there are none."""
    codes, lists = code_fields(modes)
    named = []
    for name, dtype in frame.dtypes.items():
        if not isinstance(name, str) or pd.api.types.is_bool_dtype(dtype):
            continue
        if not (pd.api.types.is_integer_dtype(dtype) or pd.api.types.is_float_dtype(dtype)):
            continue
        numbered = _NUMBERED.fullmatch(name)
        if name in codes or (numbered is not None and numbered.group(1) in lists):
            named.append(f"{name} ({dtype})")
    if not named:
        return None
    return (("column " if len(named) == 1 else "columns ") + ", ".join(named)
            + (" holds" if len(named) == 1 else " hold")
            + " numbers where the field holds codes: leading zeros may have been lost (\"01\" "
            "read as 1). Read the file with dtype=str, or with marrowby.read_csv")
