"""Mode names as a caller writes them ("apc", " APC") and as the plug-in spells them ("APC")."""

import pandas as pd

from ._printable import printable


def mode_code(mode, modes):
    """The plug-in's spelling of ``mode`` (any case, surrounding spaces ignored) among the schema's
    ``modes`` entries; TypeError or ValueError naming the modes known when it is none of them."""
    if not isinstance(mode, str):
        raise TypeError(f"mode must be a text such as \"APC\", not {type(mode).__name__}")
    for entry in modes:
        if entry["Name"] == mode.strip().upper():
            return entry["Name"]
    raise ValueError(f"unknown mode '{printable(mode)}': the plug-in knows "
                     + ", ".join(entry["Name"] for entry in modes))


def canonical_groups(series, names):
    """A Group column whose mode names are written in any case, with the plug-in's spelling of
    each known mode (other values stay as they are, so that an unknown one is refused as given),
    and the set of the known modes it names. The column itself when nothing needs rewriting."""
    if pd.api.types.is_numeric_dtype(series.dtype):
        return series, set()
    values = series.to_numpy(dtype=object)
    renames, met = {}, set()
    for value in pd.unique(values):
        if isinstance(value, str):
            code = value.strip().upper()
            if code in names:
                met.add(code)
                if code != value:
                    renames[value] = code
    if not renames:
        return series, met
    return pd.Series(values, index=series.index, name=series.name).replace(renames), met
