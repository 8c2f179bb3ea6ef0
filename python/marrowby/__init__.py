"""Marrowby from Python: group activity held in pandas DataFrames (and Dask DataFrames, with
``marrowby.dask``) with the Marrowby plug-in, which this package loads and drives through its
exports, as any host does.

    import pandas as pd, marrowby
    grouper = marrowby.Grouper()                 # the demo tables; Grouper("/path/to/tables")
    episodes = marrowby.read_csv("apc.csv")      # every cell a text, as marrowby group reads it
    result = grouper.group_frame(episodes)
    result.episodes["HRG"].value_counts()
"""

from ._reading import read_csv
from .errors import DataWarning, MarrowbyError, PreparationError, TableLoadError
from .grouper import Grouper, GroupResult

__all__ = ["DataWarning", "Grouper", "GroupResult", "MarrowbyError", "PreparationError",
           "TableLoadError", "read_csv"]


def __getattr__(name):
    # marrowby.dask imports Dask, which takes a while; only when it is asked for.
    if name == "dask":
        import importlib

        return importlib.import_module(".dask", __name__)
    raise AttributeError(f"module 'marrowby' has no attribute {name!r}")
