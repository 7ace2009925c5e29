#!/usr/bin/env python3
"""Throughput of the Python package, as ratios measured in one run on the same rows:
tessel.group_frame on one core against `tessel group --csv --jobs 1`, and tessel.dask on a
local distributed cluster of 1, 2 and 4 worker processes against `tessel group --csv --jobs N`.

    bench/python_bench.py BUILD_DIR [--spells N]

Run with the python3 that has pandas, dask and distributed (Debian's /usr/bin/python3).
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[1]
sys.path[:0] = [str(SOURCE / "python"), str(SOURCE / "python" / "tests")]

import pandas  # noqa: E402

import tessel  # noqa: E402
import tessel.dask  # noqa: E402
from workload import generate, read_example  # noqa: E402


def best_of(runs, work):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--spells", type=int, default=100000)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    build = Path(args.build).resolve()
    plugin, data, command = str(build / "libtessel.so"), str(build / "sample") + "/", build / "tessel"
    frame = generate(read_example(SOURCE, "apc"), "PROVSPNO", args.spells, 3)
    options = dict(spell_key="PROVSPNO", episode_order="EPIORDER")
    with tempfile.TemporaryDirectory() as scratch:
        extract = Path(scratch) / "apc.csv"
        frame.to_csv(extract, index=False)

        def csv_path(jobs):
            subprocess.run([str(command), "group", "--csv", "--method", "APC", "--spell-key",
                            "PROVSPNO", "--episode-order", "EPIORDER", "--out",
                            str(Path(scratch) / "out"), "--jobs", str(jobs), "--quiet",
                            "--data", data, str(extract)], check=True)

        grouper = tessel.Grouper(data=data, plugin=plugin)
        rows = len(frame)
        print("%d admitted spells, %d episode rows; best of %d runs" % (args.spells, rows,
                                                                       args.runs))
        one = best_of(args.runs, lambda: tessel.group_frame(frame, "APC", grouper=grouper,
                                                              **options))
        cli = best_of(args.runs, lambda: csv_path(1))
        print("group_frame, one core:      %6.2f s   %5.2f x the time of tessel group --csv "
              "--jobs 1 (%.2f s)" % (one, one / cli, cli))

        import distributed
        for workers in (1, 2, 4):
            with distributed.LocalCluster(n_workers=workers, threads_per_worker=1,
                                          processes=True, host="127.0.0.1",
                                          dashboard_address=None, silence_logs=50) as cluster:
                with distributed.Client(cluster) as client:
                    ddf = tessel.dask.from_pandas(frame, "PROVSPNO", 4 * workers).persist()
                    distributed.wait(ddf)
                    run = lambda: tessel.dask.group_frame(ddf, "APC", data=data, plugin=plugin,
                                                          client=client, **options)
                    run()  # workers load and prepare the plug-in once
                    dask_time = best_of(args.runs, run)
            cli_n = best_of(args.runs, lambda: csv_path(workers))
            print("dask, %d worker process%s:  %6.2f s   %5.2f x the time of tessel group --csv "
                  "--jobs %d (%.2f s)" % (workers, "es" if workers > 1 else "  ", dask_time,
                                          dask_time / cli_n, workers, cli_n))
    print("load average at the end: %.1f %.1f %.1f" % os.getloadavg())


if __name__ == "__main__":
    main()
