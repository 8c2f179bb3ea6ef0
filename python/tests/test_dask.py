"""marrowby.dask.group on a LocalCluster of two worker processes answers as group_frame does, also
when spells straddle two or more partitions."""

import warnings

import dask
import dask.dataframe as dd
import pandas as pd
import pytest
from distributed import Client, LocalCluster

import marrowby.dask
from conftest import DEMO_REQUESTS
from test_mode_names import mixed_case

RUN_FACTS = {"input", "seconds", "episodesPerSecond", "spellsPerSecond", "threads"}


@pytest.fixture(scope="module")
def client():
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        with LocalCluster(n_workers=2, threads_per_worker=2, processes=True,
                          dashboard_address=None) as cluster, Client(cluster) as client:
            yield client


def comparable(frame):
    return frame.reset_index(drop=True).astype(str)


def all_modes():
    frames = [pd.read_csv(DEMO_REQUESTS / f"{mode}.csv", dtype=str)
              for mode in ("apc", "nac", "em", "acc", "ncc", "pcc", "nrd")]
    return pd.concat(frames, ignore_index=True)


@pytest.mark.parametrize("partitions", [1, 7, 60])
def test_dask_answers_as_group_frame(client, grouper, partitions):
    # At 60 partitions of two or three rows, spells of several episodes cross two and more.
    frame = pd.read_csv(DEMO_REQUESTS / "apc.csv", dtype=str)
    expected = grouper.group_frame(frame)
    result = marrowby.dask.group(dd.from_pandas(frame, npartitions=partitions, sort=False))
    episodes, spells = result.episodes.compute(), result.spells.compute()
    assert list(episodes.index) == list(frame.index)
    pd.testing.assert_frame_equal(comparable(episodes), comparable(expected.episodes))
    pd.testing.assert_frame_equal(comparable(spells), comparable(expected.spells))


def test_dask_groups_every_mode_with_the_columns_of_all(client, grouper):
    frame = all_modes()
    expected = grouper.group_frame(frame)
    result = marrowby.dask.group(dd.from_pandas(frame, npartitions=9, sort=False))
    episodes, spells, summary = dask.compute(result.episodes, result.spells, result.summary)
    pd.testing.assert_frame_equal(comparable(episodes), comparable(expected.episodes))
    pd.testing.assert_frame_equal(comparable(spells), comparable(expected.spells))
    # The partitions' summaries merged are the whole frame's, rankings included.
    assert {k: v for k, v in summary.items() if k not in RUN_FACTS} == \
        {k: v for k, v in expected.summary.items() if k not in RUN_FACTS}
    assert summary["input"] == "Dask DataFrame"
    assert summary["episodesPerSecond"] > 0


def test_dask_takes_mode_names_in_any_case(client, grouper):
    frame = pd.read_csv(DEMO_REQUESTS / "apc.csv", dtype=str)
    expected = grouper.group_frame(frame)
    result = marrowby.dask.group(dd.from_pandas(mixed_case(frame), npartitions=7, sort=False))
    pd.testing.assert_frame_equal(comparable(result.episodes.compute()),
                                  comparable(expected.episodes))
    pd.testing.assert_frame_equal(comparable(result.spells.compute()), comparable(expected.spells))
    by_mode = marrowby.dask.group(dd.from_pandas(frame.drop(columns="Group"), npartitions=3,
                                                 sort=False), mode="Apc ")
    assert by_mode.summary.compute()["episodes"] == expected.summary["episodes"]


def test_a_spell_across_three_partitions_is_one_spell(client):
    frame = pd.DataFrame({"SpellId": ["P1"] * 6 + ["P2"], "Id": [str(i) for i in range(1, 8)],
                          "PROCODET": "RX1", "CCDate": [f"2020040{i}" for i in range(1, 8)],
                          "DISDATE": "20200420", "DISMETH": "1", "PCC_CCUF": "04", "CCAC": "41"})
    result = marrowby.dask.group(dd.from_pandas(frame, npartitions=4, sort=False), mode="PCC")
    spells = result.spells.compute()
    assert spells["SpellId"].tolist() == ["P1", "P2"]
    episodes = result.episodes.compute()
    assert episodes["Id"].tolist() == frame["Id"].tolist()
    assert episodes["SpellId"].tolist() == frame["SpellId"].tolist()


def test_dask_refuses_a_frame_without_spells(client):
    frame = dd.from_pandas(pd.DataFrame({"Id": ["1"], "Age": ["3"]}), npartitions=1)
    with pytest.raises(ValueError, match="no SpellId column"):
        marrowby.dask.group(frame, mode="EM")
    with pytest.raises(ValueError, match="unknown mode 'ABC'"):
        marrowby.dask.group(dd.from_pandas(pd.DataFrame({"SpellId": ["1"]}), npartitions=1),
                            mode="ABC")
    with pytest.raises(ValueError, match="the frame has no column Ward to keep"):
        marrowby.dask.group(dd.from_pandas(pd.DataFrame({"SpellId": ["1"]}), npartitions=1),
                            mode="EM", keep=["Ward"])


def test_dask_warns_once_of_codes_read_as_numbers(client):
    frame = pd.read_csv(DEMO_REQUESTS / "nrd.csv")
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        marrowby.dask.group(dd.from_pandas(frame, npartitions=3, sort=False))
    assert [str(w.message) for w in caught if w.category is marrowby.DataWarning] == [
        "column Id (int64) holds numbers where the field holds codes: leading zeros may have been "
        "lost (\"01\" read as 1). Read the file with dtype=str, or with marrowby.read_csv"]


def test_dask_names_columns_as_group_frame_does(client, grouper):
    # Headers in another case and a warehouse's diagnosis names, across partitions; the kept
    # column and the slashed dates are read as group_frame reads them.
    frame = pd.read_csv(DEMO_REQUESTS / "apc.csv", dtype=str)
    expected = grouper.group_frame(frame, keep=["PROCODET"])
    renamed = frame.rename(columns=lambda name: name.replace("Diagnosis_", "DIAG_0")
                           if name.startswith("Diagnosis_") else name.lower())
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        result = marrowby.dask.group(dd.from_pandas(renamed, npartitions=7, sort=False),
                                     columns={"DIAG_{n}": "Diagnosis_{n}"}, keep=["procodet"])
    messages = [str(w.message) for w in caught]
    # Each name read in another case is told once, and no column goes unread.
    assert messages[:2] == ["column spellid is read as SpellId", "column id is read as Id"]
    assert len(messages) == len(frame.columns) - 4
    assert all(" is read as " in message for message in messages)
    pd.testing.assert_frame_equal(comparable(result.episodes.compute()),
                                  comparable(expected.episodes))
    pd.testing.assert_frame_equal(comparable(result.spells.compute()), comparable(expected.spells))

    ncc = pd.DataFrame({"spellid": ["N1", "N1"], "id": ["1", "2"], "PROCODET": "RX1",
                        "CCDate": ["02/04/2020", "03/04/2020"], "DISDATE": "20200420",
                        "DISMETH": "1", "NCC_CCUF": "04", "CCAC": "41"})
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        slashed = marrowby.dask.group(dd.from_pandas(ncc, npartitions=2, sort=False), mode="ncc",
                                      date_format="dmy")
    # The dates are told of once, from the frame's first rows, as group_frame tells them.
    with warnings.catch_warnings(record=True) as by_frame_caught:
        warnings.simplefilter("always")
        grouper.group_frame(ncc, mode="NCC", date_format="dmy")
    date_messages = [str(w.message) for w in by_frame_caught if "holds dates" in str(w.message)]
    assert date_messages == ["column CCDate holds dates written day/month/year (02/04/2020, position 0, "
                             "index 0): they are sent as eight digits (20200402)"]
    assert [str(w.message) for w in caught if "holds dates" in str(w.message)] == date_messages
    by_frame = grouper.group_frame(ncc.rename(columns={"spellid": "SpellId", "id": "Id"}).assign(
        CCDate=["20200402", "20200403"]), mode="NCC")
    pd.testing.assert_frame_equal(comparable(slashed.episodes.compute()),
                                  comparable(by_frame.episodes))
