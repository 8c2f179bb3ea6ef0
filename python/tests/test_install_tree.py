"""The package installed into a throwaway prefix and moved: it finds the installed plug-in and demo
tables relative to itself, not in the build tree."""

import os
import shutil
import subprocess
import sys

from conftest import BUILD


def test_installed_package_finds_its_plugin_and_demo_tables(tmp_path):
    prefix = tmp_path / "installed"
    subprocess.run(["cmake", "--install", str(BUILD), "--prefix", str(prefix)], check=True,
                   capture_output=True)
    moved = tmp_path / "moved"
    shutil.move(str(prefix), str(moved))
    package = moved / "lib" / "python3" / "dist-packages"
    code = ("import marrowby, pandas as pd\n"
            "grouper = marrowby.Grouper()\n"
            "info = grouper.info()\n"
            "print(info['plugin']); print(info['data'])\n"
            "frame = pd.read_csv(info['data'] + 'requests/em.csv', dtype=str)\n"
            "print(grouper.group_frame(frame).summary['episodes']['read'])\n"
            "print(marrowby.__file__)\n")
    run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                         env=dict(os.environ, PYTHONPATH=str(package)), cwd=tmp_path, timeout=120)
    assert run.returncode == 0, run.stderr
    plugin, data, episodes, module = run.stdout.split("\n")[:4]
    assert plugin == str(moved / "lib" / "marrowby" / "ProcessorMarrowby.so")
    assert data == str(moved / "share" / "marrowby" / "demo") + "/"
    assert int(episodes) > 0
    assert module.startswith(str(package / "marrowby"))
