"""The table key given by key_file stays inside the preparation: no child started while a Grouper
prepares inherits it, and no readable page of the interpreter holds it afterwards."""

import os
import secrets
import string
import subprocess
import sys

from conftest import BUILD, SOURCE
from test_errors import encipher

# The child prepares while another thread starts children that print their environment; then it
# says how many it started and which had the key variable, and waits until told to end.
_CHILD = """
import subprocess, sys, threading
import marrowby
preparing = True
environments = []
def spawn():
    while preparing or not environments:
        environments.append(subprocess.run(["env"], capture_output=True, text=True).stdout)
thread = threading.Thread(target=spawn)
thread.start()
marrowby.Grouper(sys.argv[1], key_file=sys.argv[2])
preparing = False
thread.join()
with_key = sum("MARROWBY_TABLE_KEY=" in environment for environment in environments)
print(len(environments), with_key, flush=True)
sys.stdin.readline()
"""


def places_holding(pid, secret):
    """The mappings of process pid whose readable pages hold secret."""
    places = []
    with open(f"/proc/{pid}/maps") as maps, open(f"/proc/{pid}/mem", "rb", buffering=0) as memory:
        for line in maps:
            fields = line.split()
            start, end = (int(bound, 16) for bound in fields[0].split("-"))
            name = fields[5] if len(fields) > 5 else ""
            if not fields[1].startswith("r") or end - start > 1 << 30 or name.startswith(("[vvar", "[vsyscall")):
                continue
            try:
                if secret in os.pread(memory.fileno(), end - start, start):
                    places.append(line.strip())
            except OSError:
                continue
    return places


def test_a_key_file_reaches_the_plug_in_and_leaves_no_copy(tmp_path):
    key = "".join(secrets.choice(string.ascii_lowercase) for _ in range(14))
    key_file = tmp_path / "key"
    key_file.write_text(key + "\n")
    tables = tmp_path / "tables"
    encipher(SOURCE / "data" / "demo", tables, key_file=key_file)
    environment = {name: value for name, value in os.environ.items() if name != "MARROWBY_TABLE_KEY"}
    environment["PYTHONPATH"] = str(BUILD / "python")
    child = subprocess.Popen([sys.executable, "-c", _CHILD, str(tables), str(key_file)], env=environment,
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        started, with_key = (int(count) for count in child.stdout.readline().split())
        places = places_holding(child.pid, key.encode())
    finally:
        child.stdin.close()
        child.wait(timeout=60)
    assert child.returncode == 0, child.stderr.read()
    assert started > 0 and with_key == 0
    assert places == []
