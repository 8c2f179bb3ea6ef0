"""Grouping a Dask DataFrame: every partition is grouped on the worker that holds it, by a plug-in
instance of that worker's process (prepared once per process and table set, with tables and key
file that every worker must be able to read). A spell whose rows lie in two or more partitions is moved whole into
the partition where it begins, so that it is grouped as one spell, its episodes in input order.
Mode names (``mode=`` and the Group values) are taken in any case, as group_frame takes them."""

import os
import threading
import warnings
from operator import itemgetter
from typing import NamedTuple

import dask
import dask.dataframe as dd
import pandas as pd
from dask.delayed import Delayed

from . import _dates, _marrowby, _modes, _summaries, _values
from ._printable import printable
from .grouper import Grouper, _kept_columns


class _DaskFrames(NamedTuple):
    episodes: dd.DataFrame
    spells: dd.DataFrame


class DaskGroupResult(_DaskFrames):
    """The answers as Dask DataFrames: ``episodes`` (one row per input row, in input order, with
    the input's index) and ``spells`` (one row per spell), which the result unpacks to as a pair,
    and ``summary``, a Dask Delayed whose result is the summary dict of group_frame for the whole
    frame (the partitions' summaries merged). All three are lazy: ``dask.compute(result.episodes,
    result.summary)`` groups each partition once for both, where ``result.summary.compute()``
    alone groups the frame again."""

    def __new__(cls, episodes, spells, summary):
        result = super().__new__(cls, episodes, spells)
        result.summary = summary
        return result


# The Groupers of this worker process, kept for the tasks that follow: a Grouper dropped at the end
# of a task would unload its plug-in instance, and the next task would load and prepare it again.
_GROUPERS = {}
_GROUPERS_LOCK = threading.Lock()


def _grouper(data, key_file, plugin):
    key = (None if data is None else os.fspath(data), None if key_file is None else os.fspath(key_file),
           None if plugin is None else os.fspath(plugin))
    with _GROUPERS_LOCK:
        grouper = _GROUPERS.get(key)
        if grouper is None or grouper.closed:
            grouper = _GROUPERS[key] = Grouper(data, key_file=key_file, plugin=plugin)
        return grouper


def _edges(frame, mode, names, date_fields, date_format):
    """A partition's rows, the spell (SpellId and mode, as texts) of its first row and how many
    leading rows are in it, the spell of its last row, the modes its rows name, read as
    group_frame reads the rows, by the same spell rule; and what its first rows' dates make
    group_frame say."""
    rows = len(frame)
    if rows == 0:
        return (0, None, 0, None, set(), [])
    _, date_messages = _dates.rewrite_dates(frame.head(_dates.ROWS_LOOKED_AT), date_fields, date_format)
    columns = [_values.column_spec(name, frame[name], False) for name in ("SpellId",)]
    if "Group" in frame.columns:
        groups, _ = _modes.canonical_groups(frame["Group"], names)
        columns.append(_values.column_spec("Group", groups, False))
    index = frame.index
    first, lead, last, modes = _marrowby.partition_edges(
        columns, rows, lambda row: repr(index[row]), mode, _values.convert_other, _values.MISSING)
    return (rows, first, lead, last, set(modes), date_messages)


def _plan(edges):
    """Which leading rows of each partition belong to a spell that began in an earlier one: for
    each partition, how many of its leading rows it gives away, and the partitions (with counts)
    whose leading rows it takes."""
    drop = [0] * len(edges)
    take = [[] for _ in edges]
    owner, open_spell = None, None
    for j, (rows, first, lead, last, _, _) in enumerate(edges):
        if rows == 0:
            continue
        if owner is not None and _marrowby.continues_spell(open_spell, first):
            take[owner].append((j, lead))
            drop[j] = lead
            if lead == rows:
                continue
        owner, open_spell = j, last
    return drop, take


def _assemble(frame, drop, heads, counts):
    parts = [frame.iloc[drop:]] + [head.iloc[:count] for head, count in zip(heads, counts)]
    return pd.concat(parts) if len(parts) > 1 else parts[0]


def _group_partition(frame, mode, settings, jobs, modes, data, key_file, plugin):
    # The column warnings are given once, on the client (see _columns).
    result = _grouper(data, key_file, plugin)._group_frame(
        frame, mode, jobs=jobs, output_modes=modes, column_warnings=False, **settings)
    return result.episodes, result.spells, result.summary


def _columns(frame, mode, settings, modes, data, key_file, plugin):
    """The empty answer to an empty frame (the columns and kinds of every partition's answer),
    and the warnings about the frame's columns."""
    import warnings

    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        result = _grouper(data, key_file, plugin)._group_frame(
            frame, mode, jobs=1, output_modes=modes, **settings)
    return (result.episodes, result.spells,
            [(warning.category, str(warning.message)) for warning in caught])


def _naming(names, columns, data, key_file, plugin):
    """The schema, and the names the frame's columns are read as (None: as it is named) with the
    notes that say so, as group_frame names them."""
    grouper = _grouper(data, key_file, plugin)
    read_as, notes = grouper._live().column_names(names, columns)
    return grouper.schema(), read_as, notes


def _table_sets(data):
    """The table sets of a list of folders (named by their last parts) or a dict from names to
    folders, as (name, folder) pairs; None when data names one folder (or none)."""
    if isinstance(data, dict):
        pairs = list(data.items())
        if not all(isinstance(name, str) and name for name, _ in pairs):
            raise TypeError("the names of the table sets in data are texts")
    elif isinstance(data, (list, tuple)):
        pairs = [(os.path.basename(os.path.normpath(os.fspath(folder))), folder) for folder in data]
        names = [name for name, _ in pairs]
        twice = sorted({name for name in names if names.count(name) > 1})
        if twice:
            raise ValueError("the table sets in data share the name " + ", ".join(twice) + " (the last "
                             "part of their folders): name them with a dict, {name: folder}")
    else:
        return None
    if not pairs:
        raise ValueError("data names no table set")
    return pairs


def group(ddf, mode=None, *, apply_schema=False, data=None, key_file=None, plugin=None, jobs=1,
          columns=None, keep=(), date_format=None):
    """Groups a Dask DataFrame laid out as for ``Grouper.group_frame`` and returns the episode and
    spell frames as Dask DataFrames. ``data``, ``key_file`` and ``plugin`` are paths that every
    worker opens itself (the key is never sent); by default each worker uses the demo tables of
    its own install. ``jobs`` is the number of grouping threads per partition. ``columns``,
    ``keep`` and ``date_format`` are those of group_frame: the columns are named as group_frame
    names them (in any case, and through ``columns``), once for the whole frame.

    ``data`` may name several table sets: a list of folders, or a dict from names to folders.
    The result is then a dict from each set's name (for a list, the last part of its folder) to
    its own result, as ``group`` gives it for that folder alone; every worker holds one plug-in
    instance per set (``key_file`` is that of all of them).

    The spells at the partition boundaries are found first with one pass over the frame."""
    table_sets = _table_sets(data)
    if table_sets is not None:
        return {name: group(ddf, mode, apply_schema=apply_schema, data=folder, key_file=key_file,
                            plugin=plugin, jobs=jobs, columns=columns, keep=keep, date_format=date_format)
                for name, folder in table_sets}
    if not isinstance(ddf, dd.DataFrame):
        raise TypeError(f"marrowby.dask.group takes a Dask DataFrame, not {type(ddf).__name__}")
    if columns is None:
        columns = {}
    if not isinstance(columns, dict) or not all(isinstance(k, str) and isinstance(v, str)
                                                for k, v in columns.items()):
        raise TypeError("columns is a dict of texts, from the frame's column names to fields")
    if isinstance(keep, str) or not all(isinstance(name, str) for name in keep):
        raise TypeError("keep is a list of column names")
    originals = list(ddf.columns)
    for position, name in enumerate(originals):
        if not isinstance(name, str):
            raise ValueError(f"column {position} is named {name!r}: column names must be texts "
                             "(SpellId, Id, Group and the input fields)")

    # The columns are named, and the mode checked against a worker's schema, before any
    # partition is read.
    schema, read_as, notes = dask.compute(dask.delayed(_naming)(
        originals, list(columns.items()), data, key_file, plugin))[0]
    for message in notes:
        warnings.warn(printable(message), UserWarning, stacklevel=2)
    names = [new or old for new, old in zip(read_as, originals)]
    if names != originals:
        ddf = ddf.rename(columns=dict(zip(originals, names)))
        # A kept column named as the frame names it is found under the name it is read as.
        renamed = dict(zip(originals, names))
        keep = [renamed.get(name, name) for name in keep]
    if "SpellId" not in names:
        raise ValueError("the frame has no SpellId column (the consecutive rows of one SpellId "
                         "form a spell)")
    # Refused here as group_frame refuses them, rather than by every partition's task.
    _kept_columns(ddf._meta, keep)
    if mode is None and "Group" not in names:
        raise ValueError("the frame has no Group column: name the mode (mode=\"APC\", ...)")
    # The partitions' columns are named already.
    settings = {"apply_schema": apply_schema, "keep": list(keep), "date_format": date_format}

    known = {entry["Name"] for entry in schema["SpellEpisode"]["Modes"]}
    mode_text = None if mode is None else _modes.mode_code(mode, schema["SpellEpisode"]["Modes"])

    parts = ddf.to_delayed()
    fields = _dates.date_fields(schema["SpellEpisode"]["Modes"])
    edges = dask.compute(*[dask.delayed(_edges)(part, mode_text or "", known, fields, date_format)
                           for part in parts])
    modes = sorted(set().union(*(edge[4] for edge in edges)) & known)

    # The empty frame's answer gives the columns (and kinds) of every partition's answer.
    empty = ddf._meta
    meta_episodes, meta_spells, messages = dask.compute(
        dask.delayed(_columns)(empty, mode, settings, modes, data, key_file, plugin))[0]
    for category, message in messages:
        warnings.warn(printable(message), category, stacklevel=2)
    # The dates are told of from the frame's first rows, as group_frame tells them.
    for message in next((edge[5] for edge in edges if edge[0] > 0), []):
        warnings.warn(printable(message), UserWarning, stacklevel=2)

    drop, take = _plan(edges)
    grouped = []
    for j, part in enumerate(parts):
        heads = [parts[k] for k, _ in take[j]]
        counts = [count for _, count in take[j]]
        whole = dask.delayed(_assemble)(part, drop[j], heads, counts)
        grouped.append(dask.delayed(_group_partition, nout=3)(
            whole, mode, settings, jobs, modes, data, key_file, plugin))
    episodes = dd.from_delayed([dask.delayed(itemgetter(0))(g) for g in grouped], meta=meta_episodes,
                               verify_meta=False)
    spells = dd.from_delayed([dask.delayed(itemgetter(1))(g) for g in grouped], meta=meta_spells,
                             verify_meta=False)
    summary = dask.delayed(_summaries.merged_summary)(
        [dask.delayed(itemgetter(2))(g) for g in grouped], "Dask DataFrame")
    return DaskGroupResult(episodes, spells, summary)
