"""Fixtures: a fresh settings folder per test, and the simulated pad of `signpad sim` on a
pseudo-terminal behind port 5. The library is $ORVEKA_SIGNPAD_LIBRARY (else the installed one),
the command $ORVEKA_SIGNPAD (else signpad on the PATH). The package is the installed one (a
wheel in a virtual environment) where there is one, else the source tree's."""
import importlib.util
import os
import pathlib
import subprocess
import sys
import time

import pytest

if importlib.util.find_spec("orveka_signpad") is None:
    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]))

ROOT = pathlib.Path(__file__).resolve().parents[3]
HEADER = ROOT / "include" / "OrvekaSignPad.h"
SIGNPAD = os.environ.get("ORVEKA_SIGNPAD", "signpad")
PORT = 5
# Test keys of this suite; the simulated pad reads the same values from the settings.
KEYS = {"Sign-Key": b"0123456789ABCDEF", "Sign-MasterKey": b"FEDCBA9876543210",
        "Pin-Key": b"0011223344556677"}


class Settings:
    def __init__(self, root):
        self.folder = root / "Software" / "ORVEKA"

    def set(self, name, value):
        self.folder.mkdir(parents=True, exist_ok=True, mode=0o700)
        (self.folder / name).write_bytes(value)

    def get(self, name):
        path = self.folder / name
        return path.read_bytes() if path.exists() else None


@pytest.fixture
def settings(tmp_path, monkeypatch):
    """An empty settings folder, headless windows."""
    monkeypatch.setenv("ORVEKA_CONFIG_DIR", str(tmp_path / "config"))
    monkeypatch.setenv("ORVEKA_UI", "headless")
    return Settings(tmp_path / "config")


@pytest.fixture
def configured(settings):
    settings.set("Sign-Model", b"PDX-5020\0\0")
    for name, value in KEYS.items():
        settings.set(name, value)
    return settings


@pytest.fixture
def simulated_pad(configured):
    """Starts `signpad sim` with extra arguments on port 5; stopped after the test."""
    running = []

    def start(*arguments):
        process = subprocess.Popen(
            [SIGNPAD, "sim", "--model", "PDX-5020", "--write-setting", f"COM{PORT}", "--quiet",
             *arguments], stdout=subprocess.PIPE, text=True)
        running.append(process)
        device = process.stdout.readline().strip()
        assert device.startswith("/dev/"), "signpad sim printed no device"
        deadline = time.monotonic() + 10
        while configured.get(f"COM{PORT}") is None:
            assert time.monotonic() < deadline, "signpad sim did not write its port setting"
            time.sleep(0.02)
        return device

    yield start
    for process in running:
        process.terminate()
        process.wait(timeout=10)
