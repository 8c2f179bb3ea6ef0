"""group_frame(keep=[...]): the frame's own columns carried into the answers."""

import warnings

import pandas as pd
import pytest

EM = pd.DataFrame({"SpellId": ["E1", "E1", "E2", "E1"], "Id": ["1", "2", "1", "1"],
                   "Ward": ["W1", "W2", "W3", "W4"], "Patient": [7, 7, 8, 9],
                   "Age": ["34"] * 4, "AEPatGroup": ["10"] * 4, "Invest": ["05"] * 4,
                   "Treat": ["05"] * 4},
                  index=["a", "b", "c", "d"])


def group(grouper, frame, **arguments):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # Ward and Patient are no input fields
        return grouper.group_frame(frame, "EM", **arguments)


def test_kept_columns_follow_spell_id_and_id_and_spells_take_their_first_row(grouper):
    # The third spell is E1 come back: a spell of its own, keeping its own first row.
    result = group(grouper, EM, keep=["patient", "Ward"])
    episodes = result.episodes
    assert list(episodes.columns[:5]) == ["SpellId", "Id", "Patient", "Ward", "Success"]
    assert list(episodes.index) == ["a", "b", "c", "d"]
    assert episodes["Patient"].tolist() == [7, 7, 8, 9]  # as they are, not as text
    assert episodes["Ward"].tolist() == ["W1", "W2", "W3", "W4"]
    spells = result.spells
    assert list(spells.columns[:4]) == ["SpellId", "Patient", "Ward", "Success"]
    assert spells[["SpellId", "Patient", "Ward"]].values.tolist() == [
        ["E1", 7, "W1"], ["E2", 8, "W3"], ["E1", 9, "W4"]]
    # A kept column draws no warning; a column neither read nor kept does.
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        grouper.group_frame(EM, "EM", keep=["ward"])
    assert [str(w.message) for w in caught if "column" in str(w.message)] == [
        "column Patient is not an input field of EM"]
    # Without keep the answers are as they were.
    assert list(group(grouper, EM).episodes.columns) == ["SpellId", "Id", "Success", "HRG",
                                                          "Errors", "SpellErrors"]


@pytest.mark.parametrize("keep,error,message", [
    (["Bed"], ValueError, "the frame has no column Bed to keep"),
    (["Ward", "ward"], ValueError, "the column Ward is named twice in keep"),
    (["Id"], ValueError, "the column Id is kept, but the answers have a column Id of their own"),
    ("Ward", TypeError, "keep is a list of column names"),
])
def test_keep_refuses_what_it_cannot_copy(grouper, keep, error, message):
    with pytest.raises(error) as raised:
        group(grouper, EM, keep=keep)
    assert str(raised.value) == message
