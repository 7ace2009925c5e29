"""Tessel from Python: group casemix records with the Tessel plug-in.

    grouper = tessel.Grouper()                 # the plug-in and tables found as documented
    answer = grouper.group({"Group": "NRD", "Spell": {...}})
    result = tessel.group_frame(frame, "APC", spell_key="PROVSPNO", episode_order="EPIORDER")
    result.episodes, result.spells, result.unbundled, result.errors

The plug-in serves one caller at a time: each process holds one binding of it, guarded by a
lock. tessel.dask spreads frames over the worker processes of a distributed cluster.
"""

from .frame import GroupResult, group_frame
from .grouper import DegradedPreparationWarning, Grouper, PreparationError

__all__ = ["Grouper", "PreparationError", "DegradedPreparationWarning", "GroupResult",
           "group_frame"]
