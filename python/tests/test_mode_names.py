"""Mode names in any case, in mode= and in the Group column, are the plug-in's modes; an unknown
one is refused as written."""

import pandas as pd
import pytest

from conftest import DEMO_REQUESTS


def mixed_case(frame):
    spellings = ["apc", "Apc", " APC", "APC "]
    return frame.assign(Group=[spellings[row % 4] for row in range(len(frame))])


def test_group_values_and_mode_in_any_case_answer_as_the_plugins_spelling(grouper):
    frame = pd.read_csv(DEMO_REQUESTS / "apc.csv", dtype=str)
    expected = grouper.group_frame(frame)
    given = mixed_case(frame)
    result = grouper.group_frame(given, mode="nrd")
    pd.testing.assert_frame_equal(result.episodes, expected.episodes)
    pd.testing.assert_frame_equal(result.spells, expected.spells)
    assert result.summary["modes"].keys() == {"APC"}
    assert given["Group"].tolist()[:4] == ["apc", "Apc", " APC", "APC "]  # the frame is not changed
    by_mode = grouper.group_frame(frame.drop(columns="Group"), mode=" apc")
    pd.testing.assert_frame_equal(by_mode.episodes, expected.episodes)


def test_an_unknown_mode_is_refused_as_written(grouper):
    frame = pd.DataFrame({"SpellId": ["S1", "S2"], "Id": ["1", "1"], "Group": ["em", "renal"]})
    with pytest.raises(ValueError, match="unknown mode 'renal' in the Group column on row 1: the "
                                         "plug-in knows APC"):
        grouper.group_frame(frame)
    with pytest.raises(ValueError, match="unknown mode 'Renal': the plug-in knows APC"):
        grouper.group_frame(frame, mode="Renal")
