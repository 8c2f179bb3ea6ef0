"""Marrowby from Python: group activity held in pandas DataFrames (and Dask DataFrames, with
``marrowby.dask``) with the Marrowby plug-in, which this package loads and drives through its
exports, as any host does.

    import pandas as pd, marrowby
    grouper = marrowby.Grouper()                 # the demo tables; Grouper("/path/to/tables")
    episodes = marrowby.read_csv("apc.csv")      # every cell a text, as marrowby group reads it
    result = grouper.group_frame(episodes)
    result.episodes["HRG"].value_counts()

``marrowby.__version__`` is the version of this package (the text ``marrowby --version`` starts
with); ``marrowby.plugin_identity()`` gives the identity of the plug-in it drives.
"""

from . import _locations, _marrowby
from ._reading import read_csv
from ._version import VERSION as __version__
from .errors import DataWarning, MarrowbyError, PreparationError, TableLoadError
from .grouper import Grouper, GroupResult, _Loaded

__all__ = ["DataWarning", "Grouper", "GroupResult", "MarrowbyError", "PreparationError",
           "TableLoadError", "plugin_identity", "read_csv"]


def plugin_identity():
    """The identity of the plug-in this package drives, as a dict: ``name``, ``version_major``,
    ``version_minor``, ``description``, ``version`` (its interface version, GetVersion),
    ``protocol_format``, ``kind`` and ``plugin`` (its file). The plug-in is the file that this
    process's last Grouper loaded; before any, the one of this package's build or install tree.
    No tables are prepared."""
    with _Loaded.lock:
        path = _Loaded.plugin
    if path is None:
        found, looked = _locations.find_plugin()
        if found is None:
            raise PreparationError(f"cannot find the plug-in {_locations.PLUGIN_FILE} (looked at "
                                   + ", ".join(map(str, looked)) + ")")
        path = str(found)
    try:
        return _marrowby.file_identity(path)
    except RuntimeError as error:
        raise PreparationError(str(error)) from None


def __getattr__(name):
    # marrowby.dask imports Dask, which takes a while; only when it is asked for.
    if name == "dask":
        import importlib

        return importlib.import_module(".dask", __name__)
    raise AttributeError(f"module 'marrowby' has no attribute {name!r}")
