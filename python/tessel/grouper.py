"""`Grouper`: one prepared plug-in for this process, and the requests answered through it.

The plug-in keeps a single processor per process and serves one caller at a time, so every
Grouper of a process shares one binding of the library and one lock: calls from several
threads are answered one after another, never at once. A Grouper prepares the plug-in with its
table folder before each call when another Grouper of the process prepared it with another.
For parallel grouping use processes (tessel.dask, or `tessel group --jobs N`).
"""

import json
import warnings

from . import _library


class PreparationError(RuntimeError):
    """The tables did not load, or loaded damaged; the message is the plug-in's own."""


class DegradedPreparationWarning(UserWarning):
    """The tables loaded but some grouping methods did not prepare; they answer as unknown."""


_prepared_with = {}  # library path -> the folder the plug-in was last prepared with


class Grouper:
    """Groups requests with the plug-in at `plugin` and the tables in `data` (both found as
    tessel._library says when left out). Raises PreparationError when the tables cannot be
    used, and warns with DegradedPreparationWarning when only some methods prepared.
    `allow_damaged_tables` groups on with a table set the plug-in reports as damaged."""

    def __init__(self, data=None, plugin=None, allow_damaged_tables=False):
        self.plugin = _library.find_plugin(plugin)
        self.data = _library.find_data(data)
        self.allow_damaged_tables = allow_damaged_tables
        self._library = _library.load_library(self.plugin)
        with self._library.lock:
            self._prepare()

    def _prepare(self):
        library = self._library
        prepared = library.prepare(self.data)
        report_text = library.prepare_report()
        _prepared_with[library.path] = self.data
        if report_text is None:
            if not prepared:
                warnings.warn("not every grouping method prepared with the tables in " +
                              self.data, DegradedPreparationWarning, stacklevel=3)
            return
        report = json.loads(report_text)
        if not report.get("Loaded", False):
            raise PreparationError("the tables in %s cannot be used: %s" %
                                   (self.data, report.get("Error", "")))
        damage = report.get("Damage", [])
        if damage and not self.allow_damaged_tables:
            raise PreparationError("the tables in %s are damaged: %s (pass "
                                   "allow_damaged_tables=True to group with them anyway)" %
                                   (self.data, "; ".join(damage)))
        unprepared = [m for m in report.get("Methods", []) if not m.get("Prepared", False)]
        if unprepared:
            warnings.warn("not every grouping method prepared with the tables in %s: %s" % (
                self.data, "; ".join("%s: %s" % (m.get("Group", "?"), m.get("Reason", ""))
                                     for m in unprepared)),
                DegradedPreparationWarning, stacklevel=3)

    def _ensure_prepared(self):
        # Another Grouper of this process may have prepared the one processor with other tables.
        if _prepared_with.get(self._library.path) != self.data:
            self._prepare()

    @property
    def info(self):
        """The plug-in's identity: name, protocol, description, version, interface."""
        return self._library.identity()

    @property
    def schema(self):
        """The methods, their fields and hints, parsed from the plug-in's schema."""
        with self._library.lock:
            self._ensure_prepared()
            return json.loads(self._library.schema())

    def group_text(self, request):
        """One request as JSON text (str or bytes) in, its answer as JSON text (str) out."""
        data = request.encode("utf-8") if isinstance(request, str) else bytes(request)
        # JSON text holds no NUL; the plug-in would read only up to one.
        if b"\0" in data:
            return "{}"
        with self._library.lock:
            self._ensure_prepared()
            return self._library.process(data).decode("utf-8", "surrogateescape")

    def group(self, request):
        """One request (a dict, or JSON text) in, its answer as a dict out."""
        if isinstance(request, dict):
            request = json.dumps(request, ensure_ascii=False, separators=(",", ":"))
        return json.loads(self.group_text(request))

    def group_lines(self, lines):
        """JSON Lines in (an iterable of str or bytes, line ends allowed), one answer line (str,
        no line end) out for each, in order. A blank line or one that is not a request is
        answered "{}", as `tessel group` does."""
        for line in lines:
            if isinstance(line, bytes):
                line = line.rstrip(b"\r\n")
            else:
                line = line.rstrip("\r\n")
            yield self.group_text(line)
