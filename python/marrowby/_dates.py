"""Dates of text columns as extracts write them, rewritten as the eight digits (year, month, day)
that every date field takes, as ``marrowby group`` rewrites the cells of CSV input: in the columns
of date fields, "2020-04-01", "2020-04-01 00:00:00" and "2020-04-01T00:00:00" always (the time of
day is dropped), "01/04/2020" and "1/4/2020" (also followed by " hh:mm" or " hh:mm:ss") with a
``date_format`` of "dmy" or "mdy". A text of any other shape, or naming a month past 12 or a day
past 31, is sent as it is, for the plug-in to name."""

import pandas as pd

from . import _codes

_DASHED = r"^([0-9]{4})-([0-9]{2})-([0-9]{2})(?:[ T][0-9]{2}:[0-9]{2}:[0-9]{2})?$"
_SLASHED = r"^([0-9]{1,2})/([0-9]{1,2})/([0-9]{4})(?: [0-9]{2}:[0-9]{2}(?::[0-9]{2})?)?$"
DATE_FORMATS = ("dmy", "mdy")
# The rows whose dates are looked at for the messages, as marrowby group looks at its first records.
ROWS_LOOKED_AT = 1024


def date_fields(modes):
    """The input fields of the schema's ``modes`` entries that hold dates."""
    fields = set()
    for entry in modes:
        for field in entry["InputEpisodeFields"]:
            if field["Name"] in _codes.DATE_FIELDS or field.get("date") == "true":
                fields.add(field["Name"])
    return fields


def _eight_digits(year, month, day):
    """The eight digits of the rows whose month and day can be, NaN elsewhere."""
    m, d = pd.to_numeric(month), pd.to_numeric(day)
    fine = m.between(1, 12) & d.between(1, 31)
    return (year + month.str.zfill(2) + day.str.zfill(2)).where(fine)


def rewrite_dates(frame, fields, date_format):
    """Per date column of ``frame`` that holds texts of an accepted shape: the column to send in
    its place, and the messages to warn with (once per column and shape). Columns without such
    texts are left out."""
    rewritten, messages = {}, []
    for name in frame.columns:
        if name not in fields:
            continue
        column = frame[name]
        if not (pd.api.types.is_object_dtype(column.dtype) or pd.api.types.is_string_dtype(column.dtype)):
            continue
        texts = column.where(column.map(type) == str).astype(object)
        dashed = texts.str.extract(_DASHED)
        digits = _eight_digits(dashed[0], dashed[1], dashed[2])
        slashed = texts.str.extract(_SLASHED)
        found_slashed = slashed[0].notna()
        slashed_digits = None
        if date_format is not None:
            day, month = (slashed[0], slashed[1]) if date_format == "dmy" else (slashed[1], slashed[0])
            slashed_digits = _eight_digits(slashed[2], month, day)
            digits = digits.fillna(slashed_digits)

        def where(mask):
            position = int(mask.to_numpy().argmax())
            return position, f"({texts.iloc[position]}, position {position}, index {frame.index[position]!r})"

        for shape, mask in (("year-month-day", digits.notna() & dashed[0].notna()),
                            ("slashed", found_slashed)):
            if not mask.any():
                continue
            if shape == "slashed" and date_format is None:
                messages.append(f"column {name} holds dates written with slashes {where(mask)[1]}: name "
                                "their order with date_format=\"dmy\" or \"mdy\"; they are sent as written")
                continue
            if shape == "slashed":
                named = "day/month/year" if date_format == "dmy" else "month/day/year"
                day, month = (slashed[1], slashed[0]) if date_format == "dmy" else (slashed[0], slashed[1])
                other_way = found_slashed & slashed_digits.isna() & _eight_digits(slashed[2], month, day).notna()
                if other_way.any():
                    other = ("month/day/year (date_format=\"mdy\")" if date_format == "dmy"
                             else "day/month/year (date_format=\"dmy\")")
                    messages.append(f"column {name} holds dates that are not {named} {where(other_way)[1]}: "
                                    f"they are sent as written; are they {other}?")
                mask = slashed_digits.notna()
                if not mask.any():
                    continue
                shape = named
            position, text = where(mask)
            messages.append(f"column {name} holds dates written {shape} {text}: they are sent as eight "
                            f"digits ({digits.iloc[position]})")
        if digits.notna().any():
            rewritten[name] = column.astype(object).where(digits.isna(), digits)
    return rewritten, messages
