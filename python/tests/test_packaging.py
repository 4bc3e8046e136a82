"""The package installs with pip from the source folder alone, without a
network, and finds a library placed beside it."""

import os
import shutil
import subprocess
import sys

import pytest

PACKAGE = os.path.normpath(os.path.join(os.path.dirname(__file__), ".."))


def test_pip_installs_without_network_and_finds_the_library_beside_itself(tmp_path):
    pytest.importorskip("pip", reason="pip is needed to install the package")
    # A copy, so that the build leaves nothing in the source folder.
    source = tmp_path / "src"
    shutil.copytree(PACKAGE, source, ignore=shutil.ignore_patterns("tests", "__pycache__", "build",
                                                                  "*.egg-info"))
    target = tmp_path / "site"
    subprocess.run([sys.executable, "-m", "pip", "install", "--quiet", "--no-index",
                    "--no-build-isolation", "--no-deps", "--disable-pip-version-check",
                    "--target", str(target), str(source)],
                   check=True, timeout=120, capture_output=True)
    library = os.environ["VANTREL_LIBRARY"]
    shutil.copy(library, target / "vantrel" / "libvantrel.so.1")
    env = {k: v for k, v in os.environ.items()
           if k not in ("VANTREL_LIBRARY", "LD_LIBRARY_PATH", "PYTHONPATH")}
    env["PYTHONPATH"] = str(target)
    probe = ("import vantrel, vantrel._library as l; l.load();"
             "print(l._library._name, vantrel.raw.KQ_DeviceCount())")
    out = subprocess.run([sys.executable, "-c", probe], env=env, check=True, timeout=30,
                         capture_output=True, text=True, cwd=tmp_path).stdout.split()
    assert out == [str(target / "vantrel" / "libvantrel.so.1"), "0"]
