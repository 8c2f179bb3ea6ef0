"""Groupers of other tables live side by side in one process, each answering with its own tables,
also from several threads at once; a failed preparation is tried again on a fresh instance;
close() and the with block let go of an instance, unloaded once nobody holds it; the Dask front
takes several table sets."""

import decimal
import hashlib
import threading
import warnings

import dask.dataframe as dd
import pandas as pd
import pytest

import marrowby
import marrowby.dask
from conftest import DEMO_REQUESTS, DEMO_TABLES, SOURCE
from test_dask import client, comparable  # noqa: F401 (the fixture)
from test_errors import encipher

GASTRITIS = "Core1,ICD,K297,Always,FD05B,"


@pytest.fixture(scope="module")
def release(tmp_path_factory):
    """The demo tables with the gastritis row giving FD05Z: the APC answers with FD05B change."""
    work = tmp_path_factory.mktemp("release")
    tables = work / "csv"
    tables.mkdir()
    for table in ("ValidationLists", "Lists", "RuleDefs", "TriggerAndRulesToHrg", "Combination", "Code"):
        text = (SOURCE / "data" / "demo" / f"{table}.csv").read_text()
        if table == "TriggerAndRulesToHrg":
            assert GASTRITIS in text
            text = text.replace(GASTRITIS, "Core1,ICD,K297,Always,FD05Z,")
        (tables / f"{table}.csv").write_text(text)
    encipher(tables, work / "2021")
    return work / "2021"


def apc():
    return marrowby.read_csv(DEMO_REQUESTS / "apc.csv")


def loaded_instances():
    """The private copies of the plug-in this process has loaded (each removed once loaded)."""
    with open("/proc/self/maps") as maps:
        return len({line.split()[-2] if line.rstrip().endswith("(deleted)") else line.split()[-1]
                    for line in maps if "/marrowby-plugin-" in line})


def test_two_table_sets_answer_side_by_side_as_each_does_alone(release):
    with marrowby.Grouper(DEMO_TABLES) as alone:
        demo_alone = alone.group_frame(apc()).episodes
    with marrowby.Grouper(release) as alone:
        release_alone = alone.group_frame(apc()).episodes
    moved = demo_alone["HRG"] != release_alone["HRG"]
    assert moved.any()
    assert set(demo_alone["HRG"][moved]) == {"FD05B"} and set(release_alone["HRG"][moved]) == {"FD05Z"}

    demo, other = marrowby.Grouper(DEMO_TABLES), marrowby.Grouper(release)
    results = {}

    def run(name, grouper, rounds):
        results[name] = [grouper.group_frame(apc(), jobs=2).episodes for _ in range(rounds)]

    threads = [threading.Thread(target=run, args=(f"{which}{t}", grouper, 3))
               for t in range(3) for which, grouper in (("demo", demo), ("release", other))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for name, frames in results.items():
        for frame in frames:
            pd.testing.assert_frame_equal(frame, demo_alone if name.startswith("demo") else release_alone)
    request = {"Group": "EM", "Spell": {"Id": "S", "Episodes": [{"Id": "1", "Age": "34", "AEPatGroup": "10"}]}}
    assert demo.group(request) == other.group(request)
    demo_sums = hashlib.sha256((DEMO_TABLES / "SHA256SUMS").read_bytes()).hexdigest()
    assert demo.tables() == {"name": "demo", "folder": str(DEMO_TABLES) + "/", "sha256sums": demo_sums}
    assert other.tables()["name"] == "2021"
    assert demo.group_frame(apc()).summary["tables"] == demo.tables()
    demo.close()
    other.close()


def test_a_wrong_key_then_the_right_one_in_one_process(tmp_path):
    key = tmp_path / "key"
    key.write_text("the key of these tables\n")
    encipher(SOURCE / "data" / "demo", tmp_path / "keyed", key_file=key)
    wrong = tmp_path / "wrong"
    wrong.write_text("not the key\n")
    for _ in range(2):
        with pytest.raises(marrowby.PreparationError) as raised:
            marrowby.Grouper(tmp_path / "keyed", key_file=wrong)
        assert "the table key may be wrong" in str(raised.value)
        assert "new process" not in str(raised.value)
    with marrowby.Grouper(tmp_path / "keyed", key_file=key) as grouper:
        assert grouper.group_frame(apc()).summary["episodes"]["grouped"] > 0


def test_close_lets_go_and_the_last_holder_unloads(release):
    before = loaded_instances()
    first = marrowby.Grouper(release)
    second = marrowby.Grouper(release)
    assert loaded_instances() == before + 1  # the same tables share one instance
    first.close()
    first.close()
    assert first.closed and not second.closed
    with pytest.raises(ValueError, match="the Grouper is closed"):
        first.group_frame(apc())
    assert len(second.group_frame(apc()).episodes) == len(apc())
    with second:
        pass
    assert second.closed
    assert loaded_instances() == before
    # A fresh Grouper of the same tables loads them again.
    with marrowby.Grouper(release) as again:
        assert loaded_instances() == before + 1
        assert len(again.group_frame(apc()).episodes) == len(apc())


def test_dask_groups_under_several_table_sets(client, release):  # noqa: F811
    frame = apc()
    ddf = dd.from_pandas(frame, npartitions=4)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        results = marrowby.dask.group(ddf, data=[DEMO_TABLES, release])
        named = marrowby.dask.group(ddf, data={"old": DEMO_TABLES, "new": release})
    assert list(results) == ["demo", "2021"] and list(named) == ["old", "new"]
    for name, folder in (("demo", DEMO_TABLES), ("2021", release)):
        with marrowby.Grouper(folder) as grouper:
            expected = grouper.group_frame(frame).episodes
        pd.testing.assert_frame_equal(comparable(results[name].episodes.compute()), comparable(expected))
    pd.testing.assert_frame_equal(comparable(named["new"].episodes.compute()),
                                  comparable(results["2021"].episodes.compute()))
    with pytest.raises(ValueError, match="share the name demo"):
        marrowby.dask.group(ddf, data=[DEMO_TABLES, str(DEMO_TABLES) + "/"])


def test_a_grouper_closed_while_it_groups_finishes_that_frame(release, monkeypatch):
    frame = pd.DataFrame({"SpellId": [f"S{i}" for i in range(200)], "Id": "1",
                          "Age": [decimal.Decimal(30 + i % 40) for i in range(200)], "AEPatGroup": "10"})
    with marrowby.Grouper(release) as grouper:
        expected = grouper.group_frame(frame, mode="EM").episodes
    before = loaded_instances()
    grouper = marrowby.Grouper(release)
    assert loaded_instances() == before + 1
    convert = marrowby._values.convert_other
    calls = []

    def closing(value):
        # Called while the frame's values are read, after the run took hold of the instance.
        calls.append(value)
        grouper.close()
        return convert(value)

    monkeypatch.setattr(marrowby._values, "convert_other", closing)
    result = grouper.group_frame(frame, mode="EM").episodes
    pd.testing.assert_frame_equal(result, expected)
    assert calls
    # The run let go of it at its end: nothing holds it now.
    assert grouper.closed and loaded_instances() == before
