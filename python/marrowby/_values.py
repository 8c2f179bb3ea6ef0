"""Values as a DataFrame holds them, turned into the texts that the plug-in reads. The common kinds
(texts, Python and numpy integers and floats, dates, missing values) are read by the extension
itself; this module prepares the columns and reads the rare kinds."""

import datetime
import decimal

import numpy as np
import pandas as pd

# Objects that stand for a missing value besides None and NaN.
MISSING = [pd.NA, pd.NaT]

_BOOL_MESSAGE = ("True/False cannot be sent: no field is a truth value (give the code, "
                 "such as \"1\")")


def convert_other(value):
    """A value of a kind the extension does not read itself, as a text (None: missing)."""
    if isinstance(value, (bool, np.bool_)):
        raise ValueError(_BOOL_MESSAGE)
    if isinstance(value, np.integer):
        return str(int(value))
    if isinstance(value, np.floating):
        if np.isnan(value):
            return None
        if np.isinf(value):
            raise ValueError("an infinite number cannot be sent")
        return str(int(value)) if float(value).is_integer() else str(value)
    if isinstance(value, np.datetime64):
        return None if np.isnat(value) else pd.Timestamp(value).strftime("%Y%m%d")
    if isinstance(value, decimal.Decimal):
        if value.is_nan():
            return None
        if not value.is_finite():
            raise ValueError("an infinite number cannot be sent")
        return str(int(value)) if value == value.to_integral_value() else str(value)
    if isinstance(value, (datetime.time, datetime.timedelta, pd.Timedelta)):
        raise TypeError(f"a {type(value).__name__} cannot be sent (dates are sent as eight digits)")
    if isinstance(value, bytes):
        raise TypeError("bytes cannot be sent: decode them into a text first")
    raise TypeError(f"a value of type {type(value).__name__} cannot be sent")


def column_spec(name, series, list_field):
    """The column as the extension reads it: (name, kind, values, mask, list_field)."""
    dtype = series.dtype
    if pd.api.types.is_bool_dtype(dtype):
        raise ValueError(f"column {name} holds True/False values: {_BOOL_MESSAGE}")
    if isinstance(dtype, pd.CategoricalDtype):
        return column_spec(name, series.astype(object), list_field)
    if pd.api.types.is_extension_array_dtype(dtype) and pd.api.types.is_integer_dtype(dtype):
        mask = series.isna().to_numpy()
        kind = "uint" if pd.api.types.is_unsigned_integer_dtype(dtype) else "int"
        values = series.fillna(0).to_numpy(dtype="uint64" if kind == "uint" else "int64")
        return (name, kind, values.view("int64"), mask, list_field)
    if pd.api.types.is_extension_array_dtype(dtype) and pd.api.types.is_float_dtype(dtype):
        return (name, "float", series.to_numpy(dtype="float64", na_value=np.nan), None, list_field)
    if pd.api.types.is_datetime64_any_dtype(dtype):
        if getattr(dtype, "tz", None) is not None:
            series = series.dt.tz_localize(None)
        days = series.to_numpy(dtype="datetime64[ns]").astype("datetime64[D]").view("int64")
        return (name, "date", np.ascontiguousarray(days), None, list_field)
    if pd.api.types.is_timedelta64_dtype(dtype):
        raise ValueError(f"column {name} holds durations, which cannot be sent: give them as "
                         "numbers (days)")
    if pd.api.types.is_complex_dtype(dtype):
        raise ValueError(f"column {name} holds complex numbers, which cannot be sent")
    if pd.api.types.is_unsigned_integer_dtype(dtype):
        values = np.ascontiguousarray(series.to_numpy(dtype="uint64")).view("int64")
        return (name, "uint", values, None, list_field)
    if pd.api.types.is_integer_dtype(dtype):
        return (name, "int", np.ascontiguousarray(series.to_numpy(dtype="int64")), None, list_field)
    if pd.api.types.is_float_dtype(dtype):
        values = series.to_numpy()
        if values.dtype != np.float64:
            # Through its shortest text, so that a float32 0.1 is sent as "0.1".
            values = values.astype(str).astype(np.float64)
        return (name, "float", np.ascontiguousarray(values, dtype=np.float64), None, list_field)
    return (name, "object", np.ascontiguousarray(series.to_numpy(dtype=object)), None, list_field)
