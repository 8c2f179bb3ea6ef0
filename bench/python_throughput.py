"""Throughput of the Python package beside marrowby group, side by side in one run, on the
generated activity (bench_generate_activity; one million episodes across the seven modes by
default) written as one CSV file with a Group column:
  - marrowby group on the CSV file, at 1 thread and all cores;
  - Grouper.group_frame on the same rows read with pandas (the DataFrame is built before the
    clock starts), at jobs=1 and all cores;
  - marrowby.dask.group on a LocalCluster of 1, 2, 4 and 8 worker processes (one thread each),
    the frame persisted on the workers before the clock starts.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_throughput.py [EPISODES] [BUILD_FOLDER]
"""

import csv
import json
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
EPISODES = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
BUILD = Path(sys.argv[2]).resolve() if len(sys.argv) > 2 else ROOT / "build"
sys.path.insert(0, str(BUILD / "python"))

import pandas as pd  # noqa: E402

import marrowby  # noqa: E402


def activity_csv(folder):
    """The generated JSON lines as one CSV file: SpellId, Id, Group and every field met, lists as
    numbered columns."""
    jsonl = folder / "activity.jsonl"
    subprocess.run([str(BUILD / "bench" / "bench_generate_activity"), str(EPISODES), str(jsonl),
                    str(ROOT / "data" / "demo" / "requests")], check=True, stdout=subprocess.DEVNULL)
    rows, scalars, lists = [], {}, {}
    with open(jsonl, encoding="utf-8") as lines:
        for line in lines:
            request = json.loads(line)
            spell = request["Spell"]
            for episode in spell["Episodes"]:
                row = {"SpellId": spell["Id"], "Group": request["Group"]}
                for name, value in episode.items():
                    if isinstance(value, list):
                        lists[name] = max(lists.get(name, 0), len(value))
                        for i, element in enumerate(value, 1):
                            row[f"{name}_{i}"] = element
                    else:
                        scalars.setdefault(name, None)
                        row[name] = value
                rows.append(row)
    header = ["SpellId", "Id", "Group"] + [n for n in scalars if n != "Id"]
    header += [f"{name}_{i}" for name, count in lists.items() for i in range(1, count + 1)]
    path = folder / "activity.csv"
    with open(path, "w", newline="", encoding="utf-8") as out:
        writer = csv.DictWriter(out, fieldnames=header)
        writer.writeheader()
        writer.writerows(rows)
    return path, len(rows)


def tool_rate(path, jobs, folder):
    summary = folder / "summary.json"
    start = time.perf_counter()
    subprocess.run([str(BUILD / "tools" / "marrowby" / "marrowby"), "group", "--data",
                    str(BUILD / "data" / "demo"), str(path), "-o", "/dev/null", "--output-format",
                    "csv", "--jobs", str(jobs), "--summary", str(summary)],
                   check=True, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    return json.loads(summary.read_text())["episodesPerSecond"], wall


def main():
    if os.environ.get("MARROWBY_BENCH_CSV"):
        # A CSV file written by an earlier run (kept there), to time without generating.
        keep = Path(os.environ["MARROWBY_BENCH_CSV"])
        if not keep.exists():
            with tempfile.TemporaryDirectory() as work:
                made, _ = activity_csv(Path(work))
                made.rename(keep)
    cores = len(os.sched_getaffinity(0))
    grouper = marrowby.Grouper()
    with tempfile.TemporaryDirectory() as work:
        folder = Path(work)
        path, rows = activity_csv(folder)
        frame = pd.read_csv(path, dtype=str)
        print(f"input: {rows} episodes, {path.stat().st_size >> 20} MiB of CSV, {cores} cores")
        import warnings

        warnings.simplefilter("ignore")
        print(f"{'what':44} {'episodes/s':>12} {'ratio':>7}")
        for jobs in (1, cores):
            tool, wall = tool_rate(path, jobs, folder)
            start = time.perf_counter()
            result = grouper.group_frame(frame, jobs=jobs)
            seconds = time.perf_counter() - start
            assert len(result.episodes) == rows
            frame_rate = rows / seconds
            print(f"{'marrowby group, CSV, --jobs ' + str(jobs):44} {tool:12.0f}")
            print(f"{'group_frame, jobs=' + str(jobs):44} {frame_rate:12.0f} {frame_rate / tool:7.2f}")
            del result

        import dask
        import dask.dataframe as dd
        from distributed import Client, LocalCluster, wait

        from marrowby.dask import group as dask_group

        one = None
        for workers in (1, 2, 4, 8):
            with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                              dashboard_address=None) as cluster, Client(cluster) as client:
                ddf = client.persist(dd.from_pandas(frame, npartitions=4 * workers, sort=False))
                wait(ddf)
                # Every worker prepares its plug-in before the clock starts.
                client.run(lambda: marrowby.Grouper())
                start = time.perf_counter()
                result = dask_group(ddf)
                lengths = [dask.delayed(len)(part) for part in result.episodes.to_delayed()]
                lengths += [dask.delayed(len)(part) for part in result.spells.to_delayed()]
                counted = dask.compute(*lengths)
                seconds = time.perf_counter() - start
                assert sum(counted[:len(counted) // 2]) == rows
                rate = rows / seconds
                one = one or rate
                print(f"{'dask LocalCluster, ' + str(workers) + ' worker processes':44} "
                      f"{rate:12.0f} {rate / one:7.2f}")


if __name__ == "__main__":
    main()
