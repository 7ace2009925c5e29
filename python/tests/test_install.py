"""The package as a user installs it: `pip install ./python`, then imported from where pip put
it, not from the source tree."""

import os
import shutil
import subprocess
import sys


def test_pip_installs_a_package_that_groups(tmp_path, source_dir, plugin_path, sample_dir,
                                            examples):
    target = tmp_path / "site"
    # pip builds in the folder it is given; a copy keeps the source tree clean.
    package = tmp_path / "python"
    shutil.copytree(source_dir / "python", package,
                    ignore=shutil.ignore_patterns("tests", "build", "*.egg-info", "__pycache__"))
    # No network here or on a user's build host: the build backend is the installed setuptools.
    done = subprocess.run([sys.executable, "-m", "pip", "install", "--quiet", "--no-deps",
                           "--no-build-isolation", "--no-index", "--target", str(target),
                           str(package)],
                          capture_output=True, text=True, cwd=tmp_path,
                          env={**os.environ, "PIP_DISABLE_PIP_VERSION_CHECK": "1"})
    assert done.returncode == 0, done.stderr
    assert (target / "tessel" / "grouper.py").is_file()
    line = examples[0].read_text().splitlines()[0]
    script = ("import json, sys, tessel\n"
              "assert tessel.__file__.startswith(sys.argv[1]), tessel.__file__\n"
              "print(json.dumps(tessel.Grouper().group(sys.argv[2]), separators=(',', ':')))\n")
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    env.update(PYTHONPATH=str(target), TESSEL_PLUGIN=plugin_path, TESSEL_DATA=sample_dir)
    run = subprocess.run([sys.executable, "-c", script, str(target), line],
                         capture_output=True, text=True, cwd=tmp_path, env=env)
    assert run.returncode == 0, run.stderr
    assert '"Success"' in run.stdout
