"""The package under test is the one of the build tree (MARROWBY_BUILD_DIR, default build/ of the
checkout): its modules, the plug-in and the demo tables beside it, and the marrowby command."""

import os
import subprocess
import sys
from pathlib import Path

import pytest

SOURCE = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("MARROWBY_BUILD_DIR", SOURCE / "build")).resolve()
sys.path.insert(0, str(BUILD / "python"))

import marrowby  # noqa: E402

TOOL = BUILD / "tools" / "marrowby" / "marrowby"
DEMO_TABLES = BUILD / "data" / "demo"
DEMO_REQUESTS = SOURCE / "data" / "demo" / "requests"


@pytest.fixture(scope="session")
def grouper():
    return marrowby.Grouper()


def run_python(code, **env):
    """Runs code in a fresh interpreter (for what a process starts with: its environment, what it
    has loaded)."""
    environment = dict(os.environ, PYTHONPATH=str(BUILD / "python"), **env)
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          env=environment, timeout=120)
