"""Finds and binds the plug-in's exports with ctypes, as any host would.

The plug-in holds one processor per process and serves one caller at a time, so a process
binds the library once (`load_library`) and every caller goes through the lock that comes with
it. Nothing here knows about grouping; it only calls the exports and grows answer buffers.
"""

import ctypes
import os
import threading
from pathlib import Path

# The plug-in answers nothing into a buffer below this, which would look like an empty answer.
MINIMUM_CAPACITY = 256

_ANSWER_FUNCTION = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_char_p, ctypes.c_size_t)


def _candidates(explicit, variable, build_relative, installed):
    if explicit:
        yield Path(explicit)
        return
    if os.environ.get(variable):
        yield Path(os.environ[variable])
        return
    here = Path(__file__).resolve().parent
    for folder in [here.parent.parent / "build", here.parent / "build"]:
        yield folder / build_relative
    for prefix in ["/usr/local", "/usr"]:
        for item in installed:
            yield Path(prefix) / item


def find_plugin(plugin=None):
    """The path of libtessel.so: `plugin`, else $TESSEL_PLUGIN, else a build tree beside the
    package, else the installed library folder."""
    installed = ["lib/libtessel.so.1", "lib/x86_64-linux-gnu/libtessel.so.1",
                 "lib/aarch64-linux-gnu/libtessel.so.1", "lib/libtessel.so"]
    tried = []
    for path in _candidates(plugin, "TESSEL_PLUGIN", "libtessel.so", installed):
        tried.append(str(path))
        if path.is_file():
            return str(path)
    raise FileNotFoundError("cannot find the Tessel plug-in; tried " + ", ".join(tried) +
                            " (pass plugin= or set TESSEL_PLUGIN)")


def find_data(data=None):
    """The table folder, ending with a separator: `data`, else $TESSEL_DATA, else the build
    tree's sample tables, else the installed sample tables."""
    tried = []
    for path in _candidates(data, "TESSEL_DATA", "sample",
                            ["share/tessel/sample"]):
        tried.append(str(path))
        if path.is_dir():
            text = str(path)
            return text if text.endswith(os.sep) else text + os.sep
    raise FileNotFoundError("cannot find a Tessel table folder; tried " + ", ".join(tried) +
                            " (pass data= or set TESSEL_DATA)")


class Library:
    """The bound exports of one loaded plug-in, with the lock that serialises its callers."""

    def __init__(self, path):
        self.path = path
        self.lock = threading.RLock()
        self._dll = ctypes.CDLL(path, mode=ctypes.RTLD_LOCAL)
        dll = self._dll
        dll.CS_Prepare.argtypes = [ctypes.c_char_p]
        dll.CS_Prepare.restype = ctypes.c_bool
        dll.CS_GetSchema.argtypes = [ctypes.c_char_p, ctypes.c_size_t]
        dll.CS_GetSchema.restype = ctypes.c_int32
        dll.CS_Process.argtypes = [ctypes.c_int32, ctypes.c_char_p, ctypes.c_char_p,
                                   ctypes.c_size_t]
        dll.CS_Process.restype = ctypes.c_int32
        for name in ["CS_PluginName", "CS_ProtocolFormat", "CS_Description"]:
            getattr(dll, name).restype = ctypes.c_char_p
        for name in ["CS_VersionMjr", "CS_VersionMnr", "GetVersion"]:
            getattr(dll, name).restype = ctypes.c_int32
        # An older plug-in has no preparation report; hosts then go by CS_Prepare alone.
        self._report = getattr(dll, "CS_PrepareReport", None)
        if self._report is not None:
            self._report.argtypes = [ctypes.c_char_p, ctypes.c_size_t]
            self._report.restype = ctypes.c_int32
        self._buffer = ctypes.create_string_buffer(64 * 1024)

    def call_growing(self, call):
        """Calls an export that follows the buffer contract, growing the buffer until the whole
        text fits; returns the text as bytes. The caller holds the lock."""
        while True:
            capacity = len(self._buffer)
            count = call(self._buffer, capacity)
            if count <= 0:
                return b""
            # A count equal to the capacity may be a text cut by one byte: ask again.
            if count < capacity:
                return ctypes.string_at(self._buffer, count - 1)
            self._buffer = ctypes.create_string_buffer(count + 2)

    def identity(self):
        dll = self._dll
        text = lambda value: (value or b"").decode("utf-8", "replace")
        return {
            "name": text(dll.CS_PluginName()),
            "protocol": text(dll.CS_ProtocolFormat()),
            "description": text(dll.CS_Description()),
            "version": "%d.%d" % (dll.CS_VersionMjr(), dll.CS_VersionMnr()),
            "interface": dll.GetVersion(),
        }

    def prepare(self, folder):
        return bool(self._dll.CS_Prepare(folder.encode()))

    def prepare_report(self):
        if self._report is None:
            return None
        return self.call_growing(self._report)

    def schema(self):
        return self.call_growing(self._dll.CS_GetSchema)

    def process_function(self):
        """The plug-in's CS_Process itself, for C code that groups without calling back here."""
        return self._dll.CS_Process

    def process(self, request):
        """`request` is bytes without NUL; answers bytes."""
        return self.call_growing(
            lambda buffer, capacity: self._dll.CS_Process(0, request, buffer, capacity))


_libraries = {}
_libraries_lock = threading.Lock()


def load_library(path):
    """The one Library of this process for `path` (the plug-in keeps one processor per
    process, so two bindings of it would only share that processor without sharing a lock)."""
    real = os.path.realpath(path)
    with _libraries_lock:
        if real not in _libraries:
            _libraries[real] = Library(real)
        return _libraries[real]
