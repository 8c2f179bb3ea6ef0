"""The summaries of several parts of one input (the partitions of a Dask frame) made into the
summary of the whole, as ``group_frame`` gives it for one frame."""

import copy

# Facts of the run rather than counts: the grouping time is the sum over the parts, the rates are
# worked out again from it, and the threads are those of one part.
_RUN_FACTS = {"seconds", "episodesPerSecond", "spellsPerSecond", "threads", "input", "dataFolder", "tables"}


def merged_summary(summaries, input_name):
    """The summary of all of ``summaries`` (dicts as group_frame gives them): counts added, the
    ranked lists ("hrgs", "errors") merged by their entries and ranked again, most frequent first
    and equal counts in text order, as the tool ranks them."""
    summaries = list(summaries)
    if not summaries:
        return {}
    merged = copy.deepcopy(summaries[0])
    for summary in summaries[1:]:
        _add(merged, summary)
    merged["modes"] = dict(sorted(merged.get("modes", {}).items()))
    merged["input"] = input_name
    seconds = sum(summary.get("seconds", 0.0) for summary in summaries)
    merged["seconds"] = seconds
    for rate, counted in (("episodesPerSecond", "episodes"), ("spellsPerSecond", "spells")):
        if rate in merged:
            merged[rate] = merged[counted]["read"] / seconds if seconds > 0 else 0.0
    if "threads" in merged:
        merged["threads"] = max(summary.get("threads", 1) for summary in summaries)
    return merged


def _add(into, other, top=True):
    for key, value in other.items():
        if top and key in _RUN_FACTS:
            continue
        if key not in into:
            into[key] = copy.deepcopy(value)
        elif isinstance(value, bool):
            continue
        elif isinstance(value, int):
            into[key] += value
        elif isinstance(value, dict):
            _add(into[key], value, top=False)
        elif isinstance(value, list) and all(isinstance(entry, dict) and "count" in entry
                                             for entry in into[key] + value):
            into[key] = _ranked(into[key] + value)


def _ranked(entries):
    counts = {}
    for entry in entries:
        key = tuple((name, text) for name, text in entry.items() if name != "count")
        counts[key] = counts.get(key, 0) + entry["count"]
    ordered = sorted(counts.items(), key=lambda item: (-item[1], [text for _, text in item[0]]))
    return [dict(key, count=count) for key, count in ordered]
