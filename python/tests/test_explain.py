"""Grouper.explain: the answer of group with the trace of the grouping as its last key."""

import json

import pytest

from conftest import DEMO_REQUESTS


def demo_requests(mode):
    with open(DEMO_REQUESTS / f"{mode}.jsonl", encoding="utf-8") as file:
        return [line for line in file if line.strip()]


@pytest.mark.parametrize("mode", ["apc", "em", "nrd"])
def test_without_its_trace_the_answer_is_that_of_group(grouper, mode):
    for request in demo_requests(mode):
        explained = grouper.explain(request)
        assert list(explained)[-1] == "Trace"
        trace = explained.pop("Trace")
        assert explained == grouper.group(request)
        assert trace and all("Event" in event and "Step" in event for event in trace)


def test_a_childs_pneumonia_falls_through_the_adult_gate(grouper):
    # A1004: an 8-year-old with J181. Core1/ICD J181's rows 1-3 are gated by "AdultAge" (Age in
    # "AgeAdult"), which fails; row 4, gate and entry "Always", gives PD14Z.
    request = next(r for r in demo_requests("apc") if '"A1004"' in r)
    trace = grouper.explain(json.loads(request))["Trace"]
    diagnosis = [e for e in trace if e["Step"] == "diagnosis HRG" and e["Record"] == "episode"]
    lookup, gate, *rest = [e for e in diagnosis if e["Event"] != "step"]
    assert (lookup["Section"], lookup["Type"], lookup["Code"], lookup["Rows"]) == ("Core1", "ICD", "J181", 4)
    assert (gate["Rule"], gate["Held"], gate["FirstRow"], gate["LastRow"]) == ("AdultAge", False, 1, 3)
    assert gate["Conditions"][0]["Read"] == "8"
    assert [e["Event"] for e in rest] == ["gate", "row", "chosen"]
    assert (rest[2]["Row"], rest[2]["HRG"]) == (4, "PD14Z")


def test_a_request_that_is_no_request_has_an_empty_trace(grouper):
    assert grouper.explain("not json") == {"Trace": []}
    with pytest.raises(TypeError):
        grouper.explain(42)
