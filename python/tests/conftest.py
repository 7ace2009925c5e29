"""Where the tests find the build: ctest passes TESSEL_BUILD_DIR and TESSEL_SOURCE_DIR; run by
hand, the build tree beside the package is used."""

import os
import subprocess
from pathlib import Path

import pytest

SOURCE = Path(os.environ.get("TESSEL_SOURCE_DIR", Path(__file__).resolve().parents[2]))
BUILD = Path(os.environ.get("TESSEL_BUILD_DIR", SOURCE / "build"))


@pytest.fixture(scope="session")
def source_dir():
    return SOURCE


@pytest.fixture(scope="session")
def build_dir():
    return BUILD


@pytest.fixture(scope="session")
def plugin_path():
    return str(BUILD / "libtessel.so")


@pytest.fixture(scope="session")
def sample_dir():
    return str(BUILD / "sample") + os.sep


@pytest.fixture(scope="session")
def examples():
    return sorted((SOURCE / "examples").glob("*.jsonl"))


def run_tessel(*args, stdin=None):
    """Runs the tessel command of the build; returns the finished process (text mode)."""
    return subprocess.run([str(BUILD / "tessel"), *map(str, args)], input=stdin,
                          capture_output=True, text=True, check=False)


@pytest.fixture(scope="session")
def tessel_command():
    return run_tessel
