"""group_frame on every demo CSV answers as marrowby group does on the same file: the episode rows,
the spell rows and the summary figures, field by field."""

import csv
import json
import subprocess
import warnings
from pathlib import Path

import pandas as pd
import pytest

from conftest import DEMO_REQUESTS, DEMO_TABLES, TOOL

MODES = ["apc", "nac", "em", "acc", "ncc", "pcc", "nrd"]


def error_text(error):
    """An error as the tool writes it in a CSV cell: "Diagnosis[1]: is invalid (Q999)"."""
    text = error["Field"] + (f"[{error['Index']}]" if error["Index"] else "")
    text += ": " + error["Message"]
    return text + (f" ({error['Value']})" if error["Value"] else "")


def cell(value):
    if value is None:
        return ""
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, list):
        if value and isinstance(value[0], dict):
            return "; ".join(error_text(error) for error in value)
        return ";".join(value)
    return value


def read_rows(path):
    with open(path, newline="", encoding="utf-8") as file:
        return list(csv.DictReader(file))


def frame_rows(frame):
    return [{name: cell(value) for name, value in row.items()}
            for row in frame.to_dict(orient="records")]


def many_spells(tmp_path):
    """The admitted-care sample ten times over with fresh SpellIds: more spells than one run of
    the grouping threads takes, so that the runs must come back in order."""
    frame = pd.read_csv(DEMO_REQUESTS / "apc.csv", dtype=str)
    copies = [frame.assign(SpellId=frame["SpellId"] + f"-{copy}") for copy in range(10)]
    path = tmp_path / "many.csv"
    pd.concat(copies, ignore_index=True).to_csv(path, index=False)
    return path


CASES = [(DEMO_REQUESTS / f"{mode}.csv", [], {}) for mode in MODES] + [
    (DEMO_REQUESTS / "apc.csv", ["--apply-schema"], {"apply_schema": True}),
    (DEMO_REQUESTS / "nac.csv", ["--apply-schema"], {"apply_schema": True}),
    ("many", ["--jobs", "3"], {"jobs": 3}),
    ("many", ["--jobs", "1"], {"jobs": 1}),
]


@pytest.mark.parametrize("source,options,arguments", CASES,
                         ids=[f"{Path(str(c[0])).stem}{''.join(c[1])}" for c in CASES])
def test_group_frame_answers_as_the_tool(grouper, source, options, arguments, tmp_path):
    if source == "many":
        source = many_spells(tmp_path)
    episodes_csv, spells_csv, summary_json = (tmp_path / "episodes.csv", tmp_path / "spells.csv",
                                              tmp_path / "summary.json")
    tool = subprocess.run([str(TOOL), "group", "--data", str(DEMO_TABLES), str(source),
                           "-o", str(episodes_csv), "--spells", str(spells_csv),
                           "--summary", str(summary_json)] + options, capture_output=True, text=True)
    assert tool.returncode == 0, tool.stderr

    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # the columns that a mode does not read, as the tool says
        result = grouper.group_frame(pd.read_csv(source, dtype=str), **arguments)

    expected_episodes = read_rows(episodes_csv)
    assert list(result.episodes.columns) == list(expected_episodes[0].keys())
    assert frame_rows(result.episodes) == expected_episodes
    expected_spells = read_rows(spells_csv)
    assert list(result.spells.columns) == list(expected_spells[0].keys())
    # The tool's spells file says which episodes a spell failed through when the spell has no error
    # of its own; the frame keeps the plug-in's errors only, and the episodes say which failed.
    through = {}
    for spell, episodes in result.episodes.groupby("SpellId", sort=False):
        ids = [episode_id or f"#{position}" for position, (episode_id, success) in
               enumerate(zip(episodes["Id"], episodes["Success"]), 1) if not success]
        through[spell] = "episodes failed: " + ", ".join(ids)
    spells = frame_rows(result.spells)
    for row in spells:
        if row["Success"] == "false" and not row["Errors"] and row["SpellId"] in through:
            row["Errors"] = through[row["SpellId"]]
    assert spells == expected_spells

    summary = json.loads(summary_json.read_text())
    for figure in ("spells", "episodes", "malformedRecords", "rowsMissingRequired", "hrgs", "errors",
                   "modes"):
        assert result.summary[figure] == summary[figure], figure
    assert result.summary["dataFolder"] == summary["dataFolder"]


def test_episodes_keep_the_frames_index_and_types(grouper):
    frame = pd.read_csv(DEMO_REQUESTS / "apc.csv", dtype=str)
    frame.index = [f"row{i}" for i in range(len(frame))]
    episodes = grouper.group_frame(frame).episodes
    assert list(episodes.index) == list(frame.index)
    assert episodes["Success"].dtype == bool
    failed = episodes[~episodes["Success"]].iloc[0]
    assert failed["HRG"] == "UZ01Z"
    assert all(set(error) >= {"Field", "Message", "Value", "Index"} for error in failed["Errors"])
    assert all(isinstance(value, list) for value in episodes["SSC"].dropna())


def test_defaulted_names_the_fields_that_got_a_default_as_the_tool_does(grouper, tmp_path):
    # A blank Age, and a row without SEX either, beside a row that needs no default.
    frame = pd.read_csv(DEMO_REQUESTS / "apc.csv", dtype=str).head(3)
    frame.loc[0, "Age"] = None
    frame.loc[1, ["Age", "SEX"]] = None
    source = tmp_path / "blanks.csv"
    frame.to_csv(source, index=False)
    episodes_csv = tmp_path / "episodes.csv"
    tool = subprocess.run([str(TOOL), "group", "--data", str(DEMO_TABLES), str(source), "-o",
                           str(episodes_csv), "--apply-schema"], capture_output=True, text=True)
    assert tool.returncode == 0, tool.stderr
    expected = [row["Defaulted"] for row in read_rows(episodes_csv)]
    assert expected == ["Age", "Age;SEX", ""]

    episodes = grouper.group_frame(frame, apply_schema=True).episodes
    assert episodes["Defaulted"].tolist() == expected
    assert list(episodes.columns)[-3:] == ["Defaulted", "Errors", "SpellErrors"]
    assert "Defaulted" not in grouper.group_frame(frame).episodes.columns
