"""Texts of the input shown in warnings and errors, with their control characters written as
``\\x1b`` (C0 controls, DEL and C1 controls), as ``marrowby`` writes them on standard error: a
SpellId holding an escape sequence cannot drive the terminal or the notebook it is shown in."""

import re

_CONTROL = re.compile("[\x00-\x1f\x7f-\x9f]")


def printable(text):
    """``text`` with each control character written as ``\\xNN``."""
    return _CONTROL.sub(lambda match: f"\\x{ord(match.group()):02x}", text)
