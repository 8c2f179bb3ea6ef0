"""group_frame(gather_spells=True): the rows of one SpellId (and mode) form one spell wherever
they stand in the frame."""

import warnings

import numpy as np
import pandas as pd
import pytest

import marrowby
from conftest import DEMO_REQUESTS


def group_quietly(grouper, frame, **arguments):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        result = grouper.group_frame(frame, **arguments)
    return result, [str(warning.message) for warning in caught]


def test_a_scattered_frame_answers_as_the_sorted_one_with_its_own_row_order(grouper):
    # The demo APC rows of each five spells dealt out in turn (A1 B1 C1 A2 B2 ...), under labels
    # that are not positions.
    frame = marrowby.read_csv(DEMO_REQUESTS / "apc.csv")
    frame.index = [f"r{row}" for row in range(len(frame))]
    firsts = pd.factorize(frame["SpellId"])[0]
    within = frame.groupby("SpellId", sort=False).cumcount().to_numpy()
    dealt = np.lexsort((firsts, within, firsts // 5))
    scattered = frame.take(dealt)
    assert not scattered["SpellId"].equals(frame["SpellId"])

    sorted_result, _ = group_quietly(grouper, frame, mode="APC")
    result, said = group_quietly(grouper, scattered, mode="APC", gather_spells=True)
    pd.testing.assert_frame_equal(result.spells, sorted_result.spells)
    # The episodes in the frame's own row order, under its index.
    pd.testing.assert_frame_equal(result.episodes, sorted_result.episodes.take(dealt))
    assert result.summary["spells"] == sorted_result.summary["spells"]
    assert not any("comes back" in text for text in said)
    _, split = group_quietly(grouper, scattered, mode="APC")
    assert any("comes back" in text for text in split)


def test_mode_names_in_any_case_are_one_spell_and_kept_columns_follow(grouper):
    frame = pd.DataFrame({"SpellId": ["A", "B", "A", "C", "B"], "Group": ["EM", "EM", "em", "EM", "Em"],
                          "Id": ["1", "1", "2", "1", "2"], "Ward": ["W1", "W2", "W3", "W4", "W5"],
                          "Age": "34", "AEPatGroup": "10", "Invest": "05", "Treat": "05"},
                         index=[50, 40, 30, 20, 10])
    result, said = group_quietly(grouper, frame, gather_spells=True, keep=["Ward"])
    spells = result.spells
    assert spells[["SpellId", "Ward"]].values.tolist() == [["A", "W1"], ["B", "W2"], ["C", "W4"]]
    episodes = result.episodes
    assert list(episodes.index) == [50, 40, 30, 20, 10]
    assert episodes["Ward"].tolist() == ["W1", "W2", "W3", "W4", "W5"]
    assert episodes["Id"].tolist() == ["1", "1", "2", "1", "2"]
    assert episodes["Success"].all()
    assert not any("comes back" in text for text in said)


def test_gather_spells_is_true_or_false(grouper):
    with pytest.raises(TypeError, match="gather_spells is True or False"):
        grouper.group_frame(pd.DataFrame({"SpellId": ["A"], "Id": ["1"]}), mode="EM", gather_spells="yes")
