"""The Grouper: a folder of tables prepared by a plug-in instance of its own, grouping single
requests and whole DataFrames."""

import json
import os
import threading
import warnings
from typing import NamedTuple

import numpy as np
import pandas as pd

from . import _codes, _dates, _locations, _marrowby, _modes, _values
from ._printable import printable
from .errors import DataWarning, PreparationError, TableLoadError


class GroupResult(NamedTuple):
    """The answers to a frame: ``episodes`` (one row per input row, in input order, with the input's
    index), ``spells`` (one row per spell) and ``summary`` (the figures of ``marrowby group
    --summary``)."""

    episodes: pd.DataFrame
    spells: pd.DataFrame
    summary: dict


class _Loaded:
    """The plug-in file that this process's last Grouper loaded, for plugin_identity()."""

    lock = threading.Lock()
    plugin = None


def _path_text(path, what):
    if isinstance(path, (str, os.PathLike)):
        text = os.fspath(path)
        if isinstance(text, str) and text:
            return text
    raise TypeError(f"{what} must be a path (str or pathlib.Path), not {type(path).__name__}")


def _folder_text(path):
    return os.path.realpath(path).rstrip("/") + "/"


class Grouper:
    """Groups activity with the tables of ``data`` (default: the demo tables), prepared by an
    instance of the plug-in of their own. ``key_file`` names a file holding the table key (else
    the MARROWBY_TABLE_KEY setting is used; the demo tables always use their own); ``plugin``
    names the ProcessorMarrowby.so to load (default: the one of this package's build or install
    tree).

    Groupers of other tables live side by side, each answering with its own. Groupers of the same
    folder, key file and plug-in share one instance while those files and the key setting stay as
    they were when it was prepared. A preparation that fails raises, and a later
    Grouper tries again on a fresh instance. ``close()`` (or leaving a ``with`` block) lets go of
    the instance, which is unloaded once no other Grouper holds it; a closed Grouper groups no
    more."""

    def __init__(self, data=None, *, key_file=None, plugin=None):
        self._tables = None
        demo = data is None
        if demo:
            found, looked = _locations.find_demo_tables()
            if found is None:
                raise PreparationError("the demo tables are not there (looked in "
                                       + ", ".join(map(str, looked)) + "); name a data folder")
            folder = _folder_text(found)
        else:
            folder = _folder_text(_path_text(data, "data"))
        key = None if key_file is None else os.path.realpath(_path_text(key_file, "key_file"))
        if plugin is None:
            found, looked = _locations.find_plugin()
            if found is None:
                raise PreparationError(f"cannot find the plug-in {_locations.PLUGIN_FILE} (looked at "
                                       + ", ".join(map(str, looked)) + "); name it with plugin=PATH")
            plugin_path = str(found)
        else:
            plugin_path = os.path.realpath(_path_text(plugin, "plugin"))
            if not os.path.isfile(plugin_path):
                raise PreparationError(f"the plug-in {plugin_path} does not exist")

        outcome = _marrowby.open_tables(plugin_path, folder, key, demo)
        message = outcome["message"]
        if outcome["tables"] is None:
            error_type = TableLoadError if outcome["outcome"] == "table load error" else PreparationError
            raise error_type(message, outcome["plugin_message"])
        if outcome["outcome"] == "some modes unprepared":
            warnings.warn(printable(message), RuntimeWarning, stacklevel=2)
        self._tables = outcome["tables"]
        self._folder = outcome["folder"]
        self._schema = json.loads(self._tables.schema_text())
        with _Loaded.lock:
            _Loaded.plugin = plugin_path

    # -- holding the plug-in -------------------------------------------------------------------

    def close(self):
        """Lets go of the plug-in instance: it is unloaded when no other Grouper holds it (a
        grouping running on another thread keeps it until it ends). Closing again does nothing."""
        if self._tables is not None:
            self._tables.close()

    @property
    def closed(self):
        """True once ``close()`` was called."""
        return self._tables is None or self._tables.closed

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _live(self):
        if self.closed:
            raise ValueError("the Grouper is closed")
        return self._tables

    def tables(self):
        """The table set as every summary names it: ``name`` (the last part of its folder),
        ``folder`` and ``sha256sums``, the SHA-256 digest of the folder's SHA256SUMS file (None
        when it has none)."""
        return self._live().table_set()

    # -- what the plug-in is -------------------------------------------------------------------

    def info(self):
        """The plug-in's identity exports, with its file and the data folder."""
        info = self._live().identity()
        info["data"] = self._folder
        return info

    def _modes(self):
        return self._schema["SpellEpisode"]["Modes"]

    def _mode_code(self, mode):
        return _modes.mode_code(mode, self._modes())

    def schema(self, mode=None):
        """The schema document as dicts; with a mode ("APC", ...) only that mode's entry."""
        if mode is None:
            return json.loads(json.dumps(self._schema))
        code = self._mode_code(mode)
        return json.loads(json.dumps(next(m for m in self._modes() if m["Name"] == code)))

    # -- one request -------------------------------------------------------------------------

    def group(self, request):
        """One request, as a dict or as JSON text, answered as a dict. JSON text is sent exactly as
        given; in a dict, the values of the spell and its episodes are sent as group_frame sends
        a frame's values (34 as "34", a date as eight digits; None is left out)."""
        return json.loads(self._live().process(_request_text(request)) or "{}")

    def explain(self, request):
        """One request (as for ``group``) answered as a dict with its trace: the answer of
        ``group`` with one more key at its end, "Trace", the list of the events of the grouping in
        the order in which they happened (docs/trace-events.md describes them)."""
        return json.loads(self._live().explain(_request_text(request)) or "{}")

    # -- a DataFrame ---------------------------------------------------------------------------

    def group_frame(self, df, mode=None, *, apply_schema=False, jobs=None, columns=None, keep=(),
                    date_format=None, gather_spells=False):
        """Groups a DataFrame with one row per episode (columns as ``marrowby group`` reads CSV:
        SpellId, Id, an optional Group, the input fields, in any case) on ``jobs`` threads
        (default: every CPU this process may use). Consecutive rows of one SpellId form one spell;
        with ``gather_spells``, all the rows of one SpellId (and mode) wherever they stand: the
        spells then come in the order of their first rows, and the episodes in the frame's row
        order, with its index, as always.
        ``columns`` maps the frame's column names to fields as ``marrowby group --columns`` does
        ({"DIAG_{n}": "Diagnosis_{n}"} reads DIAG_01 as Diagnosis_1). ``mode`` and the Group
        values are mode names in any case ("apc" is "APC"). Numeric columns where the field holds
        codes warn with a DataWarning (their leading zeros may be gone). ``keep`` names frame
        columns (exactly, else in any case) copied as they are into the episodes, after SpellId and
        Id, and into the spells from each spell's first row. In the columns of date fields, texts
        written "2020-04-01" (also with a time of day) are sent as "20200401", and "01/04/2020"
        with ``date_format`` "dmy" (day first) or "mdy"; each column so read is named by a
        UserWarning, as is a column of slashed dates without ``date_format``."""
        return self._group_frame(df, mode, apply_schema=apply_schema, jobs=jobs, columns=columns,
                                 keep=keep, date_format=date_format, gather_spells=gather_spells)

    def _group_frame(self, df, mode, *, apply_schema, jobs, output_modes=(), column_warnings=True,
                     columns=None, keep=(), date_format=None, gather_spells=False):
        if not isinstance(df, pd.DataFrame):
            raise TypeError(f"group_frame takes a pandas DataFrame, not {type(df).__name__}")
        kept = _kept_columns(df, keep)
        code = None if mode is None else self._mode_code(mode)
        names = list(df.columns)
        for position, name in enumerate(names):
            if not isinstance(name, str):
                raise ValueError(f"column {position} is named {name!r}: column names must be texts "
                                 "(SpellId, Id, Group and the input fields)")
        duplicated = sorted({name for name in names if names.count(name) > 1})
        if duplicated:
            raise ValueError("the frame has more than one column named " + ", ".join(duplicated))
        if columns is None:
            columns = {}
        if not isinstance(columns, dict) or not all(isinstance(k, str) and isinstance(v, str)
                                                    for k, v in columns.items()):
            raise TypeError("columns is a dict of texts, from the frame's column names to fields")
        tables = self._live()
        read_as, notes = tables.column_names(names, list(columns.items()))
        if column_warnings:
            for message in notes:
                warnings.warn(printable(message), UserWarning, stacklevel=3)
        originals = names
        names = [new or old for new, old in zip(read_as, originals)]
        if "SpellId" not in names:
            raise ValueError("the frame has no SpellId column (the consecutive rows of one SpellId "
                             "form a spell)")
        if code is None and "Group" not in names:
            raise ValueError("the frame has no Group column: name the mode (mode=\"APC\", ...)")
        if jobs is None:
            jobs = len(os.sched_getaffinity(0))
        if not isinstance(jobs, int) or isinstance(jobs, bool) or not 1 <= jobs <= 1024:
            raise ValueError(f"jobs must be a number of threads from 1 to 1024, not {jobs!r}")
        if not isinstance(apply_schema, bool):
            raise TypeError("apply_schema is True or False")
        if date_format is not None and date_format not in _dates.DATE_FORMATS:
            raise ValueError(f"date_format is \"dmy\" (01/04/2020 is 1 April) or \"mdy\" (April 1), "
                             f"not {date_format!r}")

        # The frame's columns under the names they are read as; its data is not copied.
        renamed = df.set_axis(names, axis=1, copy=False) if names != originals else df
        # Mode names in any case; the frame itself is left as it is.
        sent = {}
        modes = {code} if code else set()
        if "Group" in names:
            sent["Group"], met = _modes.canonical_groups(
                renamed["Group"], {entry["Name"] for entry in self._modes()})
            modes |= met
        modes |= set(output_modes)
        if not isinstance(gather_spells, bool):
            raise TypeError("gather_spells is True or False")
        # The frame in the order of its spells' first rows, when that is not its own order; the
        # episodes are put back in the frame's order at the end.
        gathered = _gathered_order(renamed["SpellId"], sent.get("Group")) if gather_spells else None
        if gathered is not None:
            df = df.take(gathered)
            renamed = renamed.take(gathered)
            sent = {name: values.take(gathered) for name, values in sent.items()}
        codes_warning = _codes.numeric_code_columns(
            renamed, [entry for entry in self._modes() if entry["Name"] in modes])
        # The dates are rewritten where the cells are read, as marrowby group rewrites a CSV input's;
        # what the columns hold is told from their first rows, as the command tells it from the
        # first records.
        _, date_messages = _dates.rewrite_dates(renamed.head(_dates.ROWS_LOOKED_AT),
                                                _dates.date_fields(self._modes()), date_format)
        if column_warnings:
            for message in date_messages:
                warnings.warn(printable(message), UserWarning, stacklevel=3)

        list_fields = self._list_fields()
        specs = [_values.column_spec(name, sent.get(name, renamed[name]), name in list_fields)
                 for name in names]
        index = df.index
        answer = tables.group_columns(specs, len(df), lambda row: repr(index[row]), code or "",
                                         apply_schema, jobs, _values.convert_other,
                                         _values.MISSING, list(output_modes), date_format or "",
                                         [names[originals.index(name)] for name in kept])
        if column_warnings:
            if codes_warning is not None:
                warnings.warn(printable(codes_warning), DataWarning, stacklevel=3)
            for message in answer["column_warnings"]:
                warnings.warn(printable(message), UserWarning, stacklevel=3)
        for message in answer["warnings"]:
            warnings.warn(printable(message), UserWarning, stacklevel=3)
        episodes = _frame(*answer["episodes"], index=df.index, success_at=2)
        spells = _frame(*answer["spells"], index=None, success_at=1)
        summary = json.loads(answer["summary"])
        summary["dataFolder"] = self._folder
        if kept:
            _add_kept(episodes, spells, df, renamed["SpellId"], kept)
        if gathered is not None:
            episodes = episodes.take(np.argsort(gathered, kind="stable"))
        return GroupResult(episodes, spells, summary)

    def _list_fields(self):
        return {field["Name"] for entry in self._modes()
                for key in ("InputEpisodeFields", "OutputEpisodeFields")
                for field in entry[key] if field["Type"] == "stringarray"}


def _gathered_order(spell_ids, groups):
    """The positions of the rows in the order of their spells' first rows (stable within a
    spell), a spell being one SpellId and mode; None when that is the rows' own order."""
    codes, _ = pd.factorize(spell_ids, use_na_sentinel=False)
    if groups is not None:
        mode_codes, modes = pd.factorize(groups, use_na_sentinel=False)
        codes, _ = pd.factorize(codes.astype(np.int64) * max(len(modes), 1) + mode_codes,
                                use_na_sentinel=False)
    order = np.argsort(codes, kind="stable")
    return None if (order == np.arange(len(order))).all() else order


def _kept_columns(df, keep):
    """The frame's names of the columns that keep names, in its order."""
    if isinstance(keep, str) or not all(isinstance(name, str) for name in keep):
        raise TypeError("keep is a list of column names")
    found = []
    for name in keep:
        column = name if name in df.columns else None
        if column is None:
            alike = [c for c in df.columns if isinstance(c, str) and c.lower() == name.lower()]
            column = alike[0] if len(alike) == 1 else None
        if column is None:
            raise ValueError(f"the frame has no column {printable(name)} to keep")
        if column in found:
            raise ValueError(f"the column {printable(column)} is named twice in keep")
        found.append(column)
    return found


def _add_kept(episodes, spells, df, spell_ids, kept):
    """Adds the kept columns of df by position: the episodes are the frame's rows in order, and
    the spells start where the SpellId changes from the row before."""
    for name in kept:
        if name in episodes.columns or name in spells.columns:
            raise ValueError(f"the column {name} is kept, but the answers have a column {name} of "
                             "their own")
    spell_ids = spell_ids.tolist()
    firsts = [row for row in range(len(spell_ids)) if row == 0 or spell_ids[row] != spell_ids[row - 1]]
    at = 2 + ("Group" in episodes.columns)
    spell_at = 1 + ("Group" in spells.columns)
    for offset, name in enumerate(kept):
        values = df[name].to_numpy()
        episodes.insert(at + offset, name, values)
        spells.insert(spell_at + offset, name, values[firsts])


def _frame(names, block, success, index, success_at):
    """The answer columns as a DataFrame; the block of objects is taken over without a copy."""
    frame = pd.DataFrame(block.T, index=index, columns=names, copy=False)
    frame.insert(success_at, "Success", success)
    return frame


def _request_text(request):
    """The JSON text of a request given as a dict, JSON text or UTF-8 bytes."""
    if isinstance(request, dict):
        request = json.dumps(_request_texts(request), ensure_ascii=False)
    elif isinstance(request, bytes):
        request = request.decode("utf-8")
    elif not isinstance(request, str):
        raise TypeError(f"a request is a dict or JSON text, not {type(request).__name__}")
    if "\0" in request:
        raise ValueError("the request holds a zero character")
    return request


def _request_texts(request):
    """A request dict whose spell and episode values are texts, by the rules of group_frame."""
    def text(value):
        return _marrowby.value_text(value, _values.convert_other, _values.MISSING)

    def record(members):
        if not isinstance(members, dict):
            return members
        converted = {}
        for name, value in members.items():
            if isinstance(name, str) and name.startswith("Episodes") and isinstance(value, list):
                converted[name] = [record(episode) for episode in value]
            elif isinstance(value, str):
                converted[name] = value
            elif isinstance(value, (list, tuple)):
                converted[name] = [element if isinstance(element, str) else text(element) or ""
                                   for element in value]
            elif isinstance(value, dict):
                converted[name] = value
            else:
                value = text(value)
                if value is not None:
                    converted[name] = value
        return converted

    result = dict(request)
    if "Spell" in result:
        result["Spell"] = record(result["Spell"])
    return result
