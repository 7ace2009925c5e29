"""tessel.dask on a real distributed cluster of worker processes on this machine."""

import os
import signal
import threading
import time

import pandas
import pytest

import tessel
import tessel.dask
from workload import generate, read_example

distributed = pytest.importorskip("distributed")


@pytest.fixture(scope="module")
def cluster():
    with distributed.LocalCluster(n_workers=3, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address=None,
                                  silence_logs=40) as local:
        with distributed.Client(local) as client:
            yield client


@pytest.fixture(scope="module")
def workload(source_dir):
    return generate(read_example(source_dir, "apc"), "PROVSPNO", 3000, 11)


@pytest.fixture(scope="module")
def expected(workload, plugin_path, sample_dir):
    grouper = tessel.Grouper(data=sample_dir, plugin=plugin_path)
    return tessel.group_frame(workload, "APC", spell_key="PROVSPNO", episode_order="EPIORDER",
                              grouper=grouper)


def assert_same_result(result, expected):
    for name in tessel.frame.TABLES:
        pandas.testing.assert_frame_equal(getattr(result, name), getattr(expected, name),
                                          obj=name)


def group_on(client, ddf, plugin_path, sample_dir):
    return tessel.dask.group_frame(ddf, "APC", spell_key="PROVSPNO", episode_order="EPIORDER",
                                   data=sample_dir, plugin=plugin_path, client=client)


def test_a_cluster_gives_the_tables_of_one_process(cluster, workload, expected, plugin_path,
                                                   sample_dir):
    ddf = tessel.dask.from_pandas(workload, "PROVSPNO", 12)
    assert ddf.npartitions > 3
    assert_same_result(group_on(cluster, ddf, plugin_path, sample_dir), expected)
    # Each worker process prepared the plug-in once, however many partitions it grouped.
    assert set(cluster.run(tessel.dask.preparations).values()) <= {0, 1}
    assert_same_result(group_on(cluster, ddf, plugin_path, sample_dir), expected)
    assert set(cluster.run(tessel.dask.preparations).values()) <= {0, 1}


def test_a_frame_with_a_spell_split_across_partitions_is_refused(cluster, workload,
                                                                 plugin_path, sample_dir):
    import dask.dataframe as dd

    keys = workload["PROVSPNO"].tolist()
    inside = next(k for k in range(len(keys) // 2, len(keys)) if keys[k] == keys[k - 1])
    ddf = dd.concat([dd.from_pandas(workload.iloc[:inside], npartitions=1, sort=False),
                     dd.from_pandas(workload.iloc[inside:], npartitions=1, sort=False)])
    with pytest.raises(ValueError) as raised:
        group_on(cluster, ddf, plugin_path, sample_dir)
    assert keys[inside] in str(raised.value) and "partitions 0 and 1" in str(raised.value)


def test_a_worker_killed_during_a_run_loses_and_doubles_nothing(cluster, workload, expected,
                                                                plugin_path, sample_dir):
    ddf = tessel.dask.from_pandas(workload, "PROVSPNO", 60)
    outcome = {}

    def run():
        try:
            outcome["result"] = group_on(cluster, ddf, plugin_path, sample_dir)
        except Exception as error:  # noqa: BLE001 - the error is what the test looks at
            outcome["error"] = error

    runner = threading.Thread(target=run)
    runner.start()
    killed = False
    deadline = time.monotonic() + 60
    while runner.is_alive() and not killed and time.monotonic() < deadline:
        processing = cluster.processing()
        busy = [address for address, keys in processing.items()
                if any("_group_partition" in str(k) for k in keys)]
        if busy:
            pid = cluster.run(os.getpid, workers=[busy[0]])[busy[0]]
            os.kill(pid, signal.SIGKILL)
            killed = True
        else:
            time.sleep(0.005)
    runner.join(120)
    assert killed, "the run ended before a worker could be killed"
    if "error" in outcome:
        assert "worker" in str(outcome["error"]).lower()
    else:
        assert_same_result(outcome["result"], expected)
