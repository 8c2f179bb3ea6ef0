"""Reading a CSV file into a frame as ``marrowby group`` reads it."""

import pandas as pd


def read_csv(path, **kw):
    """The CSV file at ``path`` as a DataFrame of texts, as ``marrowby group`` reads it: every cell
    a text as written ("01" stays "01", "NA" stays "NA"), an empty cell the empty text (which
    ``group_frame`` sends as an absent field), header names trimmed of surrounding spaces. Further
    keywords go to ``pandas.read_csv`` (``sep=";"``, ``sep="\\t"``, ``usecols=``, ...) and may
    override these settings."""
    options = {"dtype": str, "keep_default_na": False, "na_filter": False}
    options.update(kw)
    frame = pd.read_csv(path, **options)
    frame.columns = [name.strip() if isinstance(name, str) else name for name in frame.columns]
    return frame
