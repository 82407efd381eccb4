"""What the package adds around the library: argument checks before any call, timeout=, Ctrl-C,
the error for a missing library, and python -m orveka_signpad."""
import os
import pathlib
import signal
import subprocess
import sys
import textwrap
import time

import pytest

import orveka_signpad as pad
from orveka_signpad import _library
from conftest import PORT

# Where the package under test lives, for the child processes (the wheel's or the tree's).
PACKAGE_PARENT = str(pathlib.Path(pad.__file__).resolve().parents[1])

PAYMENT = ("001", "가" * 10, "1", "5000", "0123456789", "20240101123000")


def _payment(**changed):
    names = ("field3", "field20", "field1", "amount", "field10", "field14")
    values = dict(zip(names, PAYMENT), **changed)
    return lambda: pad.eb_trans_app(PORT, *(values[n] for n in names))


BAD_CALLS = [
    # (id, the call, the exception, words of its message)
    ("amount-letters", lambda: pad.rf_call(PORT, "12a4"), ValueError, "1 to 10 digits"),
    ("amount-empty", lambda: pad.rf_call(PORT, ""), ValueError, "1 to 10 digits"),
    ("amount-sign", lambda: pad.eb_trans_can(PORT, "text", "-100"), ValueError, "digits"),
    ("amount-eleven-digits", lambda: pad.rf_call_a(PORT, "12345678901"), ValueError, "digits"),
    ("amount-negative-int", lambda: pad.rf_call(PORT, -1), ValueError, "from 0"),
    ("amount-float", lambda: pad.rf_call(PORT, 10.5), TypeError, "amount"),
    ("amount-payment", _payment(amount="5,000"), ValueError, "digits"),
    ("sign-amount-too-long", lambda: pad.sign_call(PORT, "12345678901", "x.bmp"), ValueError,
     "at most 10 bytes"),
    ("sign-amount-korean-too-long", lambda: pad.sign_call(PORT, "금액금액금액", "x.bmp"),
     ValueError, "at most 10 bytes"),
    ("sign-amount-bytes-nul", lambda: pad.sign_call(PORT, b"50\x0000", "x.bmp"), ValueError,
     "NUL"),
    ("sign-file-none", lambda: pad.sign_call(PORT, "5000", None), TypeError, "bmp_file"),
    ("sign-file-empty", lambda: pad.sign_call(PORT, "5000", ""), ValueError, "bmp_file"),
    ("model-unknown", lambda: pad.set_signpad("PDX-9999"), ValueError, "PDX-5000"),
    ("model-unknown-a", lambda: pad.set_signpad_a(b"PDX"), ValueError, "PDX-IMG"),
    ("model-int", lambda: pad.set_signpad(5020), TypeError, "model"),
    ("sign-test-model", lambda: pad.sign_test(PORT, "PDX-5021"), ValueError, "model"),
    ("port-zero", lambda: pad.keypad_call(0), ValueError, "1 to 255"),
    ("port-256", lambda: pad.keypad_call(256), ValueError, "1 to 255"),
    ("port-text", lambda: pad.keypad_call("COM5"), TypeError, "port"),
    ("port-bool", lambda: pad.keypadpin_call(True), TypeError, "port"),
    ("speed-unknown", lambda: pad.keypad_call(PORT, 115200), ValueError, "38400"),
    ("pin-request-int", lambda: pad.pin_call(1234, PORT), TypeError, "request_text"),
    ("pin-request-not-cp949", lambda: pad.pin_call("PIN \u20ac\U0001F600", PORT), ValueError,
     "code page 949"),
    ("trans-con-type", lambda: pad.res_eb_trans_con(PORT, "02", "text"), ValueError, "'00'"),
    ("cash-ic-nine", lambda: pad.cash_ic(PORT, ["1"] * 9, "00"), ValueError, "ten"),
    ("cash-ic-text", lambda: pad.cash_ic(PORT, "0123456789", "00"), TypeError, "sequence"),
    ("payment-field3", _payment(field3="01"), ValueError, "3 bytes"),
    ("timeout-negative", lambda: pad.keypad_call(PORT, timeout=-1), ValueError, "timeout"),
    ("timeout-text", lambda: pad.keypad_call(PORT, timeout="5"), TypeError, "timeout"),
    ("timeout-and-wait-limit", lambda: pad.keypad_call(PORT, timeout=1, wait_limit=2), TypeError,
     "one of them"),
    ("on-event-not-callable", lambda: pad.keypad_call(PORT, on_event="print"), TypeError,
     "on_event"),
]


@pytest.mark.parametrize("call, error, words", [pytest.param(*c[1:], id=c[0]) for c in BAD_CALLS])
def test_a_bad_argument_raises_before_the_library_is_called(simulated_pad, call, error, words):
    # A configured model and a pad that would answer: only the check stands between the call
    # and the pad. The library sends CALL_STARTED for every call it takes: none may come.
    simulated_pad("--entry", "4321")
    events = []
    pad.set_event_handler(events.append)
    try:
        with pytest.raises(error, match=words):
            call()
    finally:
        pad.set_event_handler(None)
    assert events == []


def test_a_good_amount_as_an_int_or_digits_reaches_the_library(settings):
    for amount in (5000, "0", "0000005000", 9_999_999_999):
        with pytest.raises(pad.NotConfigured):
            pad.rf_call(PORT, amount)


def test_timeout_is_the_wait_limit_of_one_call(simulated_pad):
    simulated_pad("--idle-customer")
    started = time.monotonic()
    with pytest.raises(pad.Cancelled):
        pad.keypad_call(PORT, timeout=0.3)
    print(f"keypad_call with timeout=0.3 ended after {time.monotonic() - started:.3f} s")
    assert "did not act within 0.3 s" in pad.last_error()
    assert pad.set_wait_limit(0) == 0


# ---- Ctrl-C ------------------------------------------------------------------------------------

# Waits in keypad_call for a customer who never acts; says when the window is open, and when the
# KeyboardInterrupt came (time.monotonic is one clock for every process on Linux).
CHILD = textwrap.dedent("""
    import sys, time
    import orveka_signpad as pad

    def on_event(event):
        if event.kind == pad.EventKind.WINDOW_OPENED:
            print("waiting", flush=True)

    try:
        pad.keypad_call(int(sys.argv[1]), on_event=on_event)
        print("returned", flush=True)
    except KeyboardInterrupt as interrupt:
        print("interrupted", time.monotonic(), type(interrupt.__cause__).__name__, flush=True)
        # The library is free again: another call is taken (and refused for want of a model).
        try:
            pad.keypad_call(int(sys.argv[1]), timeout=0.2)
        except pad.OrvekaError as error:
            print("next call:", type(error).__name__, flush=True)
""")


def test_ctrl_c_during_a_keypad_call_cancels_it(simulated_pad):
    simulated_pad("--idle-customer")
    child = subprocess.Popen([sys.executable, "-c", CHILD, str(PORT)], stdout=subprocess.PIPE,
                             text=True, env=dict(os.environ, PYTHONPATH=PACKAGE_PARENT))
    try:
        assert child.stdout.readline().strip() == "waiting"
        time.sleep(0.2)  # well inside the wait
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        line = child.stdout.readline().split()
        assert line[0] == "interrupted", line
        print(f"Ctrl-C to KeyboardInterrupt: {(float(line[1]) - sent) * 1000:.1f} ms "
              "(goal: under 100 ms)")
        assert line[2] == "CancelledByCaller"  # the library ended the call as the caller asked
        # The next call is not cancelled by the cancel of this one: its time-out ends it.
        assert child.stdout.readline().strip() == "next call: CustomerAbsent"
        assert child.wait(timeout=10) == 0
    finally:
        child.kill()
        child.wait()


# ---- A missing library -------------------------------------------------------------------------

def test_a_missing_library_names_every_place_looked_for(monkeypatch):
    monkeypatch.delenv(_library.ENVIRONMENT_VARIABLE, raising=False)
    monkeypatch.setenv("LD_LIBRARY_PATH", "/opt/nothing")
    monkeypatch.setattr(_library, "_file_name", lambda: "libOrvekaSignPad-absent.so.0")
    with pytest.raises(pad.LibraryNotFound) as raised:
        _library.load()
    text = str(raised.value)
    for words in ("$ORVEKA_SIGNPAD_LIBRARY: not set", "libOrvekaSignPad-absent.so.0 through",
                  "LD_LIBRARY_PATH=/opt/nothing", "/usr/local/lib/libOrvekaSignPad-absent.so.0",
                  "use_library(path)"):
        assert words in text
    assert isinstance(raised.value, OSError)

    monkeypatch.setenv(_library.ENVIRONMENT_VARIABLE, "/nonexistent/libOrvekaSignPad.so.0")
    with pytest.raises(pad.LibraryNotFound, match="/nonexistent/libOrvekaSignPad.so.0"):
        _library.load()
    # Another library at the path is refused by name, not taken.
    with pytest.raises(pad.LibraryNotFound, match="not this library, or too old: no sign_call"):
        _library.load("libm.so.6")


# ---- python -m orveka_signpad ------------------------------------------------------------------

def run_module(*arguments, timeout=30):
    return subprocess.run([sys.executable, "-m", "orveka_signpad", *arguments], text=True,
                          capture_output=True, timeout=timeout,
                          env=dict(os.environ, PYTHONPATH=PACKAGE_PARENT))


def test_the_command_line_keypad_sign_and_ports(simulated_pad, tmp_path):
    device = simulated_pad("--entry", "4321")
    done = run_module("keypad", str(PORT))
    assert (done.returncode, done.stdout) == (0, "4321\n"), done.stderr
    done = run_module("sign", str(PORT), "5000", str(tmp_path / "s.bmp"))
    assert done.returncode == 0, done.stderr
    assert "bytes of sign data" in done.stdout
    assert (tmp_path / "s.bmp").stat().st_size == 1086
    done = run_module("ports")
    assert done.returncode == 0, done.stderr
    assert f"COM{PORT}" in done.stdout and device in done.stdout


@pytest.mark.parametrize("arguments, status, words", [
    (("keypad", str(PORT), "--timeout", "0.3"), 3, "did not act within 0.3 s"),
    # A letter in a signature's amount is the caller's to show: the pad is asked, and waits.
    (("sign", str(PORT), "50a0", "x.bmp", "--timeout", "1"), 3, "did not act within 1 s"),
    (("sign", str(PORT), "12345678901", "x.bmp"), 2, "at most 10 bytes"),
    (("keypad", "0"), 2, "1 to 255"),
    (("keypad", str(PORT), "--speed", "115200"), 2, "invalid choice"),
    (("sgin",), 2, "invalid choice"),
    (("--library", "/nonexistent/lib.so", "keypad", str(PORT)), 1, "/nonexistent/lib.so"),
])
def test_the_command_line_statuses(simulated_pad, tmp_path, arguments, status, words):
    simulated_pad("--idle-customer")
    arguments = tuple(str(tmp_path / a) if a.endswith(".bmp") else a for a in arguments)
    done = run_module(*arguments)
    assert done.returncode == status, done.stderr
    assert words in done.stderr
