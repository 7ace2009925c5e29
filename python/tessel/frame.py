"""`group_frame`: a pandas frame of episode rows in, the tables of `tessel group --csv` out.

The column conventions (which column feeds which field, numbered list columns, aliases, the
mapping, spells from a key, the output tables and their columns) live in the host's tabular
layer, in C++; this module only turns the frame into the CSV text that layer reads and reads
its tables back, so that a frame and a CSV extract of the same rows give the same tables.
"""

import io
import math

import pandas

from . import _tabular
from .grouper import Grouper

TABLES = ("episodes", "spells", "unbundled", "lists", "errors")


class GroupResult:
    """The four tables of one grouping run, as pandas frames of text columns (the empty text
    where a value is absent): `episodes` (one row per input row, in input order, indexed as the
    input frame), `spells` (methods that report a spell; empty otherwise), `unbundled`, `lists`
    (the other lists of the answers, one row an element) and `errors`."""

    def __init__(self, episodes, spells, unbundled, lists, errors):
        self.episodes = episodes
        self.spells = spells
        self.unbundled = unbundled
        self.lists = lists
        self.errors = errors

    def tables(self):
        return {name: getattr(self, name) for name in TABLES}

    @staticmethod
    def concat(results):
        results = list(results)
        if not results:
            empty = pandas.DataFrame()
            return GroupResult(*[empty] * len(TABLES))
        # Episodes and errors keep the labels of their input rows; the other tables are
        # numbered afresh, as one run over all the rows would number them.
        return GroupResult(*[pandas.concat([getattr(r, name) for r in results],
                                           ignore_index=name not in ("episodes", "errors"))
                             for name in TABLES])

    def __repr__(self):
        return "GroupResult(%s)" % ", ".join(
            "%s: %d rows" % (name, len(getattr(self, name))) for name in TABLES)


def _cell_text(value):
    """A cell as an extract would carry it: absent values empty, whole floats without a
    fraction (a column of ages with a gap becomes float in pandas; "67.0" is not an age)."""
    if value is None:
        return ""
    if isinstance(value, float):
        if math.isnan(value):
            return ""
        if value.is_integer():
            return str(int(value))
        return repr(value)
    if value is pandas.NA or value is pandas.NaT:
        return ""
    return str(value)


def _column_text(column):
    """A column as text cells, as _cell_text makes them, without a Python call per cell where
    the column's type allows."""
    kind = pandas.api.types.infer_dtype(column, skipna=True)
    if kind in ("string", "empty"):
        return column.where(column.notna(), "")
    if pandas.api.types.is_integer_dtype(column.dtype) and not isinstance(
            column.dtype, pandas.api.extensions.ExtensionDtype):
        return column.astype(str)
    if pandas.api.types.is_float_dtype(column.dtype):
        present = column.notna()
        if ((column[present] % 1) == 0).all():
            return column.astype("Int64").astype(str).where(present, "")
    return column.map(_cell_text)


def _text_frame(frame):
    if not len(frame):
        return frame.astype(str)
    return pandas.DataFrame({c: _column_text(frame[c]) for c in frame.columns},
                            index=frame.index, columns=frame.columns)


def frame_to_csv(frame):
    """The frame's rows as CSV bytes with a header, every cell as text, in row order."""
    buffer = io.StringIO()
    _text_frame(frame).to_csv(buffer, index=False, lineterminator="\n")
    return buffer.getvalue().encode("utf-8", "surrogateescape")


def row_lines(frame):
    """How many lines each row of the frame takes in frame_to_csv's text (more than one where a
    cell holds a line feed, which the CSV quotes)."""
    text = _text_frame(frame)
    lines = pandas.Series(1, index=frame.index)
    for column in text.columns:
        # One join finds out whether a column holds a line feed at all; most never do.
        if "\n" in "".join(text[column].tolist()):
            lines = lines + text[column].str.count("\n")
    return lines


def _read_table(data):
    if not data:
        return pandas.DataFrame()
    return pandas.read_csv(io.BytesIO(data), dtype=str, keep_default_na=False,
                           na_filter=False, encoding="utf-8", encoding_errors="surrogateescape")


def group_frame(frame, method, spell_key=None, episode_order=None, mapping=None, keep=None,
                data=None, plugin=None, grouper=None, name="frame", first_line=2):
    """Groups the episode rows of `frame` by grouping method `method` ("APC", "NAC", ...).

    `spell_key` names the column whose equal values in consecutive rows form one spell;
    `episode_order` the column that orders a spell's episodes (numeric; file order otherwise);
    `mapping` is a dict of column name -> field name for local names; `keep` lists input columns
    to carry into the episodes table. `grouper` (or `data` and `plugin`) says which prepared
    plug-in groups. `name` is what errors.csv's File column calls the frame, and `first_line`
    the line its first row would have in a CSV file of the frame (2: after the header), so that
    the tables equal those of `tessel group --csv` on such a file. The episodes table is indexed
    as `frame`, and the errors table by the label of the row each error's line belongs to.
    Raises ValueError for a frame the columns of which cannot be mapped (a
    required field without a column, a column claimed twice), naming the field and columns."""
    grouper = grouper or Grouper(data=data, plugin=plugin)
    options = {"method": method, "spell_key": spell_key, "episode_order": episode_order,
               "mapping": dict(mapping or {}), "keep": list(keep or []), "name": name}
    tables = _tabular.group_csv(grouper, frame_to_csv(frame), options)
    result = GroupResult(*[_read_table(tables.get(table, b"")) for table in TABLES])
    if len(result.episodes) == len(frame):
        result.episodes.index = frame.index
    _place_errors(result.errors, frame, first_line)
    return result


def _place_errors(errors, frame, first_line):
    """Moves the errors' lines from the text the layer read (rows from line 2) to `first_line`
    and indexes each error by its row's label."""
    if not len(errors) or "Line" not in errors.columns:
        return
    starts = 2 + row_lines(frame).cumsum().shift(1, fill_value=0)
    label_of = dict(zip(starts.tolist(), frame.index.tolist()))
    lines = pandas.to_numeric(errors["Line"], errors="coerce")
    errors.index = pandas.Index([label_of.get(int(l)) if l == l else None for l in lines])
    shift = first_line - 2
    if shift:
        errors["Line"] = [str(int(l) + shift) if l == l else text
                          for l, text in zip(lines, errors["Line"])]
