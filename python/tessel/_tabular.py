"""The host's tabular layer, reached through its C functions in libtessel_tabular.so.

The layer groups CSV text through the plug-in function it is handed (the plug-in's own
CS_Process, taken from the Grouper's binding), so the plug-in is called from C without a
round trip through Python per spell. The Grouper's lock is held for the whole call.
"""

import ctypes
import json
import os
import threading
from pathlib import Path

_PROCESS = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_int32, ctypes.c_char_p, ctypes.c_void_p,
                            ctypes.c_size_t)

_layer = None
_layer_lock = threading.Lock()


def _find_layer(plugin_path):
    if os.environ.get("TESSEL_TABULAR"):
        return os.environ["TESSEL_TABULAR"]
    folder = Path(plugin_path).resolve().parent
    for name in ["libtessel_tabular.so", "libtessel_tabular.so.1"]:
        if (folder / name).is_file():
            return str(folder / name)
    raise FileNotFoundError("cannot find libtessel_tabular.so beside the plug-in in %s (set "
                            "TESSEL_TABULAR)" % folder)


def _load_layer(plugin_path):
    global _layer
    with _layer_lock:
        if _layer is None:
            dll = ctypes.CDLL(_find_layer(plugin_path), mode=ctypes.RTLD_LOCAL)
            dll.tessel_tabular_table_count.restype = ctypes.c_int32
            dll.tessel_tabular_table_name.argtypes = [ctypes.c_int32]
            dll.tessel_tabular_table_name.restype = ctypes.c_char_p
            dll.tessel_tabular_group.argtypes = [
                ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_size_t,
                ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
            dll.tessel_tabular_group.restype = ctypes.c_void_p
            dll.tessel_tabular_table.argtypes = [ctypes.c_void_p, ctypes.c_int32,
                                                 ctypes.POINTER(ctypes.c_size_t)]
            dll.tessel_tabular_table.restype = ctypes.c_void_p
            dll.tessel_tabular_free.argtypes = [ctypes.c_void_p]
            _layer = dll
        return _layer


def group_csv(grouper, csv_bytes, options):
    """Groups `csv_bytes` as `tessel group --csv` groups a file with these options; returns
    {table name without .csv: bytes} for each table the method writes. Raises ValueError with
    the layer's message when the options or the header do not suit the method."""
    layer = _load_layer(grouper.plugin)
    request = {
        "method": options["method"],
        "spell_key": options.get("spell_key") or "",
        "episode_order": options.get("episode_order") or "",
        "keep": list(options.get("keep") or []),
        "map": [[column, field] for column, field in (options.get("mapping") or {}).items()],
        "delimiter": ",",
        "input": options.get("name") or "frame",
    }
    error = ctypes.create_string_buffer(4096)
    library = grouper._library
    with library.lock:
        grouper._ensure_prepared()
        schema = library.schema()
        process = ctypes.cast(library.process_function(), ctypes.c_void_p)
        tables = layer.tessel_tabular_group(schema, json.dumps(request).encode("utf-8"),
                                            csv_bytes, len(csv_bytes), process, error,
                                            len(error))
    if not tables:
        raise ValueError(error.value.decode("utf-8", "replace"))
    try:
        result = {}
        for index in range(layer.tessel_tabular_table_count()):
            name = layer.tessel_tabular_table_name(index).decode()
            length = ctypes.c_size_t(0)
            data = layer.tessel_tabular_table(tables, index, ctypes.byref(length))
            if data:
                result[name[:-4] if name.endswith(".csv") else name] = ctypes.string_at(
                    data, length.value)
        return result
    finally:
        layer.tessel_tabular_free(tables)
