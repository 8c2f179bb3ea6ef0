"""Bad input is refused with a ValueError (or TypeError) naming what and where; doubtful columns
warn; preparation problems raise PreparationError or TableLoadError with the plug-in's message."""

import datetime
import shutil
import subprocess
import warnings
from pathlib import Path

import pandas as pd
import pytest

import marrowby
from conftest import BUILD, DEMO_TABLES, SOURCE, TOOL, run_python


def em_frame(**columns):
    base = {"SpellId": ["S1", "S2"], "Id": ["1", "1"], "Age": ["34", "40"], "AEPatGroup": ["10", "10"]}
    base.update(columns)
    return pd.DataFrame(base)


BAD_FRAMES = [
    ("no SpellId", em_frame().drop(columns="SpellId"), {"mode": "EM"}, "no SpellId column"),
    ("unknown mode", em_frame(), {"mode": "XYZ"}, "unknown mode 'XYZ': the plug-in knows APC"),
    ("no mode", em_frame(), {}, "no Group column: name the mode"),
    ("unknown Group", em_frame(Group=["EM", "RENAL"]), {},
     r"unknown mode 'RENAL' in the Group column on row 1: the plug-in knows"),
    ("empty Group", em_frame(Group=["EM", None]), {}, r"no mode for row 1"),
    ("missing SpellId", em_frame(SpellId=["S1", None]), {"mode": "EM"}, r"SpellId is missing on row 1"),
    ("bool column", em_frame(Invest=[True, False]), {"mode": "EM"},
     "column Invest holds True/False values"),
    ("bool value", em_frame(Age=["34", True]), {"mode": "EM"},
     "column Age, row 1: True/False cannot be sent"),
    ("list in a text field", em_frame(Age=[["34"], "40"]), {"mode": "EM"},
     "column Age, row 0: holds a list, but Age is not a list field"),
    ("list and numbered columns", em_frame(Invest=[["01"], None], Invest_1=[None, "02"]),
     {"mode": "EM"}, "column Invest holds lists, and the frame also has a column Invest_1"),
    ("durations", em_frame(Age=pd.to_timedelta([1, 2], unit="D")), {"mode": "EM"},
     "column Age holds durations"),
    ("an object of another kind", em_frame(Age=[datetime.time(1, 2), "40"]), {"mode": "EM"},
     "column Age, row 0: a time cannot be sent"),
    ("infinite number", em_frame(Age=[float("inf"), 1.0]), {"mode": "EM"},
     "column Age, row 0: an infinite number cannot be sent"),
    ("column named by a number", em_frame().rename(columns={"Age": 5}), {"mode": "EM"},
     "column 2 is named 5"),
    ("duplicate columns", pd.concat([em_frame(), em_frame()[["Age"]]], axis=1), {"mode": "EM"},
     "more than one column named Age"),
    ("no jobs", em_frame(), {"mode": "EM", "jobs": 0}, "jobs must be a number of threads from 1"),
    ("too many jobs", em_frame(), {"mode": "EM", "jobs": 5000}, "from 1 to 1024, not 5000"),
]


@pytest.mark.parametrize("frame,arguments,message", [case[1:] for case in BAD_FRAMES],
                         ids=[case[0] for case in BAD_FRAMES])
def test_bad_frames_are_refused_naming_the_problem(grouper, frame, arguments, message):
    with pytest.raises(ValueError, match=message):
        grouper.group_frame(frame, **arguments)


def test_rows_are_named_by_their_index_label(grouper):
    frame = em_frame(Age=["34", True])
    frame.index = ["first", "second"]
    with pytest.raises(ValueError, match="column Age, row 'second'"):
        grouper.group_frame(frame, mode="em")


def test_not_a_frame_is_a_type_error(grouper):
    with pytest.raises(TypeError, match="takes a pandas DataFrame, not list"):
        grouper.group_frame([{"SpellId": "S1"}], mode="EM")
    with pytest.raises(TypeError, match="a request is a dict or JSON text"):
        grouper.group(42)


def test_doubtful_columns_warn_and_are_still_grouped(grouper):
    frame = em_frame(AGE=["1", "2"])
    with pytest.warns(UserWarning) as caught:
        result = grouper.group_frame(frame.drop(columns="Age").rename(columns={"AGE": "Note"}),
                                     mode="EM")
    messages = [str(warning.message) for warning in caught]
    assert ("the header has no column for the required field Age of EM; it is missing in every row"
            in messages)
    assert len(result.episodes) == 2
    # Beside the exact name, a name in another case is no field.
    with pytest.warns(UserWarning) as caught:
        grouper.group_frame(frame, mode="EM")
    assert [str(w.message) for w in caught] == [
        "column AGE is not an input field of EM; did you mean Age?"]


def test_names_in_another_case_and_a_column_map_are_read_as_the_fields(grouper):
    expected = grouper.group_frame(em_frame(Invest=["05", "05"], Treat=["05", "01"]), mode="EM")
    frame = pd.DataFrame({"spellid": ["S1", "S2"], "ID": ["1", "1"], "AGE_YRS": ["34", "40"],
                          "aepatgroup": ["10", "10"], "INV_01": ["05", "05"], "treat": ["05", "01"]})
    with pytest.warns(UserWarning) as caught:
        result = grouper.group_frame(frame, mode="EM",
                                     columns={"AGE_YRS": "Age", "INV_{n}": "Invest_{n}"})
    assert [str(w.message) for w in caught] == [
        "column spellid is read as SpellId", "column ID is read as Id",
        "column aepatgroup is read as AEPatGroup", "column treat is read as Treat"]
    assert result.episodes.equals(expected.episodes)


@pytest.mark.parametrize("columns, message", [
    ({"X": "Agee"}, 'columns: entry "X": Agee is no field of any mode \\(nor SpellId, Id or Group\\)'),
    ({"X": "Age", "Y": "age"}, 'columns: entry "Y": age is the target of another name already '
                               r'\(on entry "X"\)'),
    ({"X_{n}": "Invest"}, "must both hold {n} once"),
])
def test_a_column_map_that_cannot_be_followed_is_refused(grouper, columns, message):
    with pytest.raises(ValueError, match=message):
        grouper.group_frame(em_frame(), mode="EM", columns=columns)


def test_a_spell_whose_rows_are_apart_is_grouped_on_its_own_with_a_warning(grouper):
    # Labels that run against the positions: the message names both.
    frame = pd.DataFrame({"SpellId": ["A", "B", "A"], "Id": ["1", "1", "2"], "Age": "34",
                          "AEPatGroup": "10"}, index=["r9", "r5", "r1"])
    with pytest.warns(UserWarning, match=r"SpellId A comes back at position 2 \(index 'r1'\) after "
                                         r"other spells \(first seen at position 0 \(index 'r9'\)\)"):
        result = grouper.group_frame(frame, mode="EM")
    assert result.spells["SpellId"].tolist() == ["A", "B", "A"]
    assert result.episodes["SpellId"].tolist() == ["A", "B", "A"]


def test_control_characters_of_the_input_are_escaped_in_warnings_and_errors(grouper):
    frame = pd.DataFrame({"SpellId": ["\x1b[2JA", "B", "\x1b[2JA"], "Id": "1", "Age": "34",
                          "AEPatGroup": "10"})
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        result = grouper.group_frame(frame, mode="EM")
    messages = [str(w.message) for w in caught]
    assert any(message.startswith("SpellId \\x1b[2JA comes back") for message in messages), messages
    assert not any("\x1b" in message for message in messages)
    assert result.spells["SpellId"].tolist() == ["\x1b[2JA", "B", "\x1b[2JA"]  # the answers hold it whole
    with pytest.raises(ValueError) as raised:
        grouper.group_frame(frame, mode="E\x1bM")
    assert str(raised.value).startswith("unknown mode 'E\\x1bM'")


def test_groupers_of_one_folder_share_it_by_any_spelling(grouper):
    folder = grouper.info()["data"]
    assert folder.endswith("/")
    for same in (folder.rstrip("/"), folder, Path(folder)):
        assert marrowby.Grouper(same).info()["data"] == folder


def test_info_and_schema(grouper):
    info = grouper.info()
    assert (info["name"], info["protocol_format"], info["version"]) == ("Marrowby", "JSON", 11)
    assert [mode["Name"] for mode in grouper.schema()["SpellEpisode"]["Modes"]] == [
        "APC", "NAC", "EM", "ACC", "NCC", "PCC", "NRD"]
    em = grouper.schema("em")
    assert [field["Name"] for field in em["OutputEpisodeFields"]] == ["Id", "Errors", "HRG"]
    with pytest.raises(ValueError, match="unknown mode 'RENAL'"):
        grouper.schema("RENAL")


def test_the_version_is_the_commands_and_the_plugin_identity_needs_no_grouper(grouper, tmp_path):
    tool = subprocess.run([str(TOOL), "--version"], capture_output=True, text=True, check=True)
    assert tool.stdout.split("\n")[0] == "marrowby " + marrowby.__version__
    identity = {"plugin": str(BUILD / "ProcessorMarrowby.so"), "name": "Marrowby",
                "description": "Tallivant 2020-21", "protocol_format": "JSON", "version_major": 1,
                "version_minor": 0, "version": 11, "kind": "Processor"}
    assert marrowby.plugin_identity() == identity
    # In a fresh process, before any Grouper: the plug-in of the build tree, no tables prepared;
    # after a Grouper of another file, that file.
    other = tmp_path / "other.so"
    shutil.copy(BUILD / "ProcessorMarrowby.so", other)
    run = run_python("import marrowby\n"
                     "print(repr(marrowby.plugin_identity()))\n"
                     f"marrowby.Grouper(plugin='{other}')\n"
                     "print(marrowby.plugin_identity()['plugin'])\n")
    assert run.stdout == repr(identity) + "\n" + str(other) + "\n", run.stderr


def encipher(tables, folder, key_file=None):
    """The demo tables (CSV, with edits) enciphered into folder with the marrowby command."""
    folder.mkdir()
    for table in ("ValidationLists", "Lists", "RuleDefs", "TriggerAndRulesToHrg", "Combination", "Code"):
        source = tables / f"{table}.csv"
        command = [str(TOOL), "tables", "encrypt", str(source), str(folder / f"{table}.csv.enc")]
        if key_file:
            command[3:3] = ["--key-file", str(key_file)]
        subprocess.run(command, check=True, capture_output=True)


def preparation_error(folder, key_file=None):
    code = ("import marrowby\n"
            "try:\n"
            f"    marrowby.Grouper({str(folder)!r}, key_file={key_file and str(key_file)!r})\n"
            "except marrowby.MarrowbyError as error:\n"
            "    print(type(error).__name__ + ': ' + str(error))\n"
            "    print('plug-in: ' + error.plugin_message)\n")
    run = run_python(code)
    assert run.returncode == 0, run.stderr
    return run.stdout


def test_preparation_problems_raise_with_the_reason(tmp_path):
    missing = tmp_path / "nowhere"
    assert f"PreparationError: the data folder {missing}/ does not exist" in preparation_error(missing)

    partial = tmp_path / "partial"
    shutil.copytree(DEMO_TABLES, partial)
    (partial / "Code.csv.enc").unlink()
    assert f"PreparationError: the data folder {partial}/ lacks Code.csv.enc" in preparation_error(partial)

    # Tables enciphered with another key decipher to nothing usable with the default one.
    key = tmp_path / "key"
    key.write_text("another key\n")
    other_key = tmp_path / "other-key"
    encipher(SOURCE / "data" / "demo", other_key, key_file=key)
    assert preparation_error(other_key).startswith(
        f'TableLoadError: the tables in "{other_key}/" decipher to nothing usable: the table key may be wrong\n')
    assert preparation_error(other_key, key_file=key) == ""  # prepares

    # A trigger row that names a rule which does not exist.
    edited = tmp_path / "edited"
    shutil.copytree(SOURCE / "data" / "demo", edited, ignore=shutil.ignore_patterns("requests"))
    triggers = edited / "TriggerAndRulesToHrg.csv"
    lines = triggers.read_text().splitlines()
    fields = lines[1].split(",")
    fields[3] = "NoSuchRule"  # the entry rule
    triggers.write_text("\n".join([lines[0], ",".join(fields)] + lines[2:]) + "\n")
    encipher(edited, tmp_path / "broken")
    output = preparation_error(tmp_path / "broken")
    assert output.startswith(f'TableLoadError: "{tmp_path}/broken/TriggerAndRulesToHrg.csv.enc" is '
                             "inconsistent: ")
    assert "plug-in: " in output and output.split("plug-in: ")[1].strip()


def test_damaged_tables_raise_table_load_error_naming_the_file(tmp_path):
    # A flipped bit: the checksums beside the tables tell at once; without them, the text does.
    flipped = tmp_path / "flipped"
    shutil.copytree(DEMO_TABLES, flipped)
    table = flipped / "ValidationLists.csv.enc"
    data = bytearray(table.read_bytes())
    data[9000] ^= 0x10
    table.write_bytes(bytes(data))
    assert preparation_error(flipped) == (
        f"TableLoadError: {table} is damaged: its SHA-256 digest differs from the one in "
        f"{flipped}/SHA256SUMS\nplug-in: \n")
    (flipped / "SHA256SUMS").unlink()
    output = preparation_error(flipped)
    assert output.startswith(f'TableLoadError: "{table}" is damaged: line 864 of its text holds bytes that are not '
                             "UTF-8 (byte 0x82); table text is UTF-8 without NUL bytes or control "
                             "characters other than tab, CR and LF\n"), output

    # A file that the checksums list but that is gone is named too.
    gone = tmp_path / "gone"
    shutil.copytree(DEMO_TABLES, gone)
    (gone / "SHA256SUMS").write_text((gone / "SHA256SUMS").read_text() + "0" * 64 + "  Extra.csv.enc\n")
    assert preparation_error(gone) == (f"TableLoadError: {gone}/Extra.csv.enc is missing: {gone}/SHA256SUMS "
                                       "lists it\nplug-in: \n")


def test_a_frame_read_in_parts_finds_the_spells_and_problems_of_one_read(grouper):
    # Enough rows for several parts: one spell runs across whole parts, and a SpellId of the
    # first part comes back in the last.
    rows = 150_000
    ids = [f"S{row // 3}" for row in range(rows)]
    ids[40_000:120_000] = ["LONG"] * 80_000
    ids[-1] = "S0"
    frame = pd.DataFrame({"SpellId": ids, "Id": "1", "Age": "34", "AEPatGroup": "10"})
    answers = []
    for jobs in (1, 4):
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            answers.append((grouper.group_frame(frame, mode="EM", jobs=jobs),
                            [str(warning.message) for warning in caught]))
    (one, said), (parts, said_in_parts) = answers
    pd.testing.assert_frame_equal(parts.spells, one.spells)
    pd.testing.assert_frame_equal(parts.episodes, one.episodes)
    assert said_in_parts == said
    assert len(one.spells) == 13_334 + 1 + 10_000 + 1
    assert any(("SpellId S0 comes back at position 149999 (index 149999) after other spells "
                       "(first seen at position 0 (index 0))") in text
               for text in said)

    frame.loc[[5, 60_000, 100_001, 130_000, 140_000, 149_000, 149_998], "SpellId"] = None
    with pytest.raises(ValueError, match=r"SpellId is missing on rows 5, 60000, 100001, 130000, "
                                         r"140000 and 2 more$"):
        grouper.group_frame(frame, mode="EM", jobs=4)
