"""The errors that preparing the plug-in raises."""


class MarrowbyError(Exception):
    """Base of the errors of this package."""


class PreparationError(MarrowbyError):
    """The plug-in could not be loaded or prepared: the plug-in file, the data folder, one of its
    tables or the key file is missing or unusable, or a table is refused (TableLoadError: damaged,
    deciphering to nothing because the key may be wrong, or inconsistent). The message names what
    and where."""

    def __init__(self, message, plugin_message=""):
        super().__init__(message)
        #: The plug-in's own text, when its preparation ran.
        self.plugin_message = plugin_message


class TableLoadError(PreparationError):
    """A reference table is refused for what it holds: it differs from the folder's SHA256SUMS, its
    deciphered text is damaged (the message names the file and its first damaged row), every table
    deciphers to nothing (the key may be wrong), or it names a rule or list that does not exist;
    ``plugin_message`` holds the plug-in's text, when its preparation ran."""


class DataWarning(UserWarning):
    """A frame's values look damaged on their way in (codes read as numbers, whose leading zeros
    may be gone); the frame is grouped as it is."""
