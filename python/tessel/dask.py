"""Grouping a Dask DataFrame on a `distributed` cluster.

Each partition is grouped by `tessel.group_frame` inside a worker process, with a Grouper that
the process makes once and keeps for all its partitions (the tables are read once a process).
Every node needs the plug-in and the same table folder at the same path.

A spell must lie whole inside one partition: its episodes are grouped together, so a spell cut
by a partition boundary would be grouped as two. `group_frame` checks that before it groups
and refuses a frame where a spell key is found in more than one partition. `from_pandas` cuts a
pandas frame into partitions at spell boundaries; frames read from files are whole when each
file holds whole spells (for example `dd.read_csv(files, blocksize=None)`, a partition a file).
"""

import pandas

from . import frame as _frame
from .grouper import Grouper

_groupers = {}  # (data, plugin, allow_damaged_tables) -> Grouper of this process


def _grouper(data, plugin, allow_damaged_tables):
    key = (data, plugin, allow_damaged_tables)
    if key not in _groupers:
        _groupers[key] = Grouper(data=data, plugin=plugin,
                                 allow_damaged_tables=allow_damaged_tables)
    return _groupers[key]


def preparations():
    """How many Groupers this process has made (one per table folder): for checking that a
    worker prepared the plug-in once."""
    return len(_groupers)


def from_pandas(frame, spell_key, npartitions):
    """`frame` as a Dask DataFrame of about `npartitions` parts, each cut at a change of
    `spell_key`, so that no spell straddles two partitions. Rows keep their order."""
    import dask.dataframe as dd

    keys = frame[spell_key].to_numpy()
    n = len(frame)
    cuts = [0]
    for k in range(1, npartitions):
        at = max(cuts[-1] + 1, (n * k) // npartitions)
        while 0 < at < n and keys[at] == keys[at - 1]:
            at += 1
        if at >= n:
            break
        cuts.append(at)
    cuts.append(n)
    parts = [frame.iloc[a:b] for a, b in zip(cuts, cuts[1:]) if b > a] or [frame]
    return dd.concat([dd.from_pandas(p, npartitions=1, sort=False) for p in parts],
                     interleave_partitions=False)


def check_spells_whole(ddf, spell_key):
    """Raises ValueError naming a spell key found in more than one partition."""
    import dask

    parts = ddf.to_delayed()
    keys = dask.compute(*[dask.delayed(_distinct_keys)(p, spell_key) for p in parts])
    _check_keys(keys)


def _check_keys(keys):
    seen = {}
    for number, part_keys in enumerate(keys):
        for key in part_keys:
            if key in seen:
                raise ValueError(
                    "spell %r lies in partitions %d and %d: a spell must lie whole in one "
                    "partition (cut the frame at spell boundaries, for example with "
                    "tessel.dask.from_pandas)" % (key, seen[key], number))
            seen[key] = number


def _distinct_keys(part, spell_key):
    if spell_key not in part.columns:
        return []  # group_frame names the missing column
    return [k for k in pandas.unique(part[spell_key]) if not pandas.isna(k)]


def _survey(part, spell_key):
    """A partition's distinct spell keys and the lines its rows take as CSV text."""
    keys = _distinct_keys(part, spell_key) if spell_key is not None else []
    return keys, int(_frame.row_lines(part).sum()) if len(part) else 0


def _group_partition(part, method, options, first_line, data, plugin, allow_damaged_tables):
    grouper = _grouper(data, plugin, allow_damaged_tables)
    return _frame.group_frame(part, method, grouper=grouper, first_line=first_line, **options)


def group_frame(ddf, method, spell_key=None, episode_order=None, mapping=None, keep=None,
                data=None, plugin=None, allow_damaged_tables=False, client=None, name="frame"):
    """Groups the Dask DataFrame `ddf` partition by partition on the cluster of `client` (or
    Dask's current scheduler) and returns a tessel.GroupResult of pandas frames whose tables
    equal those of `tessel.group_frame(ddf.compute(), ...)`. `data` and `plugin` are paths as
    every worker sees them (found on the worker as tessel.Grouper finds them when left out)."""
    import dask

    parts = ddf.to_delayed()
    surveys = [dask.delayed(_survey)(part, spell_key) for part in parts]
    surveys = client.gather(client.compute(surveys)) if client else dask.compute(*surveys)
    if spell_key is not None:
        _check_keys([keys for keys, _ in surveys])
    # Each partition's errors give the lines its rows would have in one CSV file of the frame.
    first_lines, line = [], 2
    for _, lines in surveys:
        first_lines.append(line)
        line += lines
    options = {"spell_key": spell_key, "episode_order": episode_order, "mapping": mapping,
               "keep": keep, "name": name}
    tasks = [dask.delayed(_group_partition)(part, method, options, first, data, plugin,
                                            allow_damaged_tables)
             for part, first in zip(parts, first_lines)]
    if client is not None:
        results = client.gather(client.compute(tasks))
    else:
        results = dask.compute(*tasks)
    return _frame.GroupResult.concat(results)
