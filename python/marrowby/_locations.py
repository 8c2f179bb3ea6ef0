"""Where the plug-in and the demo tables lie, relative to this package: in the build tree
(build/python/marrowby/ beside build/ProcessorMarrowby.so and build/data/demo/) or in an install
tree (lib/python3/dist-packages/marrowby/ beside lib/marrowby/ and share/marrowby/demo/)."""

from pathlib import Path

PLUGIN_FILE = "ProcessorMarrowby.so"
_HERE = Path(__file__).resolve().parent


def plugin_candidates():
    return [_HERE.parent.parent / PLUGIN_FILE,
            _HERE.parent.parent.parent / "marrowby" / PLUGIN_FILE]


def demo_candidates():
    return [_HERE.parent.parent / "data" / "demo",
            _HERE.parent.parent.parent.parent / "share" / "marrowby" / "demo"]


def find_plugin():
    """The plug-in file, or None; and the paths looked at."""
    candidates = plugin_candidates()
    for candidate in candidates:
        if candidate.is_file():
            return candidate, candidates
    return None, candidates


def find_demo_tables():
    """The folder of the enciphered demo tables, or None; and the paths looked at."""
    candidates = demo_candidates()
    for candidate in candidates:
        if (candidate / "ValidationLists.csv.enc").is_file():
            return candidate, candidates
    return None, candidates

