#!/usr/bin/env python3
"""Runs the Windows test program under Wine with pads behind its COM ports.

Each pad is a pseudo-terminal whose device Wine reaches through a link
$WINEPREFIX/dosdevices/com<n> -> /dev/pts/<k>; this script plays the pad on the master side.
The port numbers and what each pad does are shared with tests/win32/wine_pads.h.

  run_under_wine.py --prefix out/wine-i686 build/bin/orveka_win_tests.exe [gtest arguments]

The prefix is created afresh (wineboot -i) unless --keep-prefix is given and it exists.
Windows are shown on a virtual X server (Xvfb) with a window manager (openbox) that the script
starts for the run and stops afterwards; --no-display runs without one (the window tests then skip).
Exit status: the test program's, or 1 when a pad saw something it must not.
"""

import argparse
import heapq
import os
import random
import select
import shutil
import subprocess
import sys
import termios
import threading
import time
import tty

STX, ETX = 0x02, 0x03
ACK, NAK, ESC = 0x06, 0x15, 0x1B
DEVICE_CHECK = bytes([0xA0, 0x39, 0x39])


def frame(payload, corrupt=False):
    length = len(payload) + 1
    body = bytes([length >> 8, length & 0xFF]) + bytes(payload) + bytes([ETX])
    check = 0
    for b in body:
        check ^= b
    if corrupt:
        check ^= 0x5A
    return bytes([STX]) + body + bytes([check])


class FrameReader:
    """Splits the bytes from the library into frames; None stands for a malformed one."""

    def __init__(self):
        self.buffer = bytearray()

    def feed(self, data):
        self.buffer += data
        frames = []
        while True:
            start = self.buffer.find(STX)
            if start < 0:
                self.buffer.clear()
                return frames
            del self.buffer[:start]
            if len(self.buffer) < 3:
                return frames
            length = (self.buffer[1] << 8) | self.buffer[2]
            total = 3 + length + 1
            if length == 0 or length > 2100:
                del self.buffer[:1]
                frames.append(None)
                continue
            if len(self.buffer) < total:
                return frames
            raw = bytes(self.buffer[:total])
            del self.buffer[:total]
            check = 0
            for b in raw[1:-1]:
                check ^= b
            good = raw[-2] == ETX and check == raw[-1]
            frames.append(raw[3:-2] if good else None)


SPEEDS = {getattr(termios, "B%d" % s): s for s in (1200, 2400, 4800, 9600, 19200, 38400,
                                                   57600, 115200)}


def line_text(fd):
    iflag, _, cflag, _, _, ospeed, _ = termios.tcgetattr(fd)
    bits = {termios.CS5: "5", termios.CS6: "6", termios.CS7: "7", termios.CS8: "8"}
    parity = "N"
    if cflag & termios.PARENB:
        parity = "O" if cflag & termios.PARODD else "E"
    stop = "2" if cflag & termios.CSTOPB else "1"
    flow = []
    if cflag & termios.CRTSCTS:
        flow.append("rtscts")
    if iflag & (termios.IXON | termios.IXOFF):
        flow.append("xonxoff")
    return "%s %s%s%s %s" % (SPEEDS.get(ospeed, ospeed), bits.get(cflag & termios.CSIZE, "?"),
                              parity, stop, "+".join(flow) or "noflow")


def hex_text(data):
    return " ".join("%02X" % b for b in data)


def frame_label(data):
    # What a log line says the pad sent: the payload of a frame, "pen" for pen frames.
    if len(data) >= 4 and data[0] == STX and ((data[1] << 8) | data[2]) == len(data) - 4:
        return hex_text(data[3:-2])
    return "pen"


class Pad:
    """One pseudo-terminal and how it answers each frame (None: it stays silent).

    With a log folder, every frame the pad receives and everything it sends is a line of
    <log>/<name>.log: "<CLOCK_REALTIME ns> rx|tx <payload in hex>" ("tx pen-up" for the end of
    a stroke, "rx bad" for a malformed frame). The tests read the order from it; the benchmark
    the times (the same clock as GetSystemTimePreciseAsFileTime under Wine)."""

    def __init__(self, name, ports, answer=None, reads=True, must_stay_unused=False, rng=None):
        self.name = name
        self.rng = rng or random.Random(0)
        self.ports = ports
        self.answer = answer
        self.reads = reads
        self.must_stay_unused = must_stay_unused
        self.received = 0
        self.frames = 0
        self.log_path = None
        self.log_lock = threading.Lock()
        self.lock = threading.Lock()
        self.links = []  # the dosdevices links that point at this pad's line
        # (due, order, bytes): what the pad sends later, written by the serving loop.
        self.outgoing = []
        self.sent_order = 0
        self.outgoing_lock = threading.Lock()
        self.open_line()

    def open_line(self):
        self.master, self.slave = os.openpty()
        # Raw from the start: no echo or line editing before Wine configures the line.
        tty.setraw(self.slave)
        os.set_blocking(self.master, False)
        self.reader = FrameReader()

    def replace_line(self):
        # Both ends of the old pseudo-terminal are closed (the library's side hangs up), then a
        # new one is linked behind the same ports.
        with self.lock:
            os.close(self.slave)
            os.close(self.master)
            self.open_line()
            for link in self.links:
                os.unlink(link)
                os.symlink(os.ttyname(self.slave), link)

    def note(self, direction, text, at=None):
        if not self.log_path:
            return
        with self.log_lock, open(self.log_path, "a") as log:
            log.write("%d %s %s\n" % (at or time.time_ns(), direction, text))

    def write(self, data, label=None):
        at = time.time_ns()
        try:
            os.write(self.master, data)
        except OSError:
            pass
        self.note("tx", label or frame_label(data), at)

    def send_later(self, delay, data):
        with self.outgoing_lock:
            self.sent_order += 1
            heapq.heappush(self.outgoing, (time.monotonic() + delay, self.sent_order, data))

    def send_due(self):
        """Writes what is due; returns the seconds until the next write (None: nothing left)."""
        with self.outgoing_lock:
            now = time.monotonic()
            while self.outgoing and self.outgoing[0][0] <= now:
                self.write(heapq.heappop(self.outgoing)[2])
            return self.outgoing[0][0] - now if self.outgoing else None

    def on_bytes(self, data):
        self.received += len(data)
        for payload in self.reader.feed(data):
            self.frames += 1
            self.note("rx", hex_text(payload) if payload is not None else "bad")
            reply = self.answer(self, payload) if self.answer else None
            if reply:
                self.write(reply)


def ack_device_check(pad, payload):
    return frame([ACK] if payload == DEVICE_CHECK else [NAK])


def esc_always(pad, payload):
    return frame([ESC])


def retry_cycle(pad, payload):
    # Per device check: NAK, an ACK with a wrong check byte, then ACK.
    step = (pad.frames - 1) % 3
    return [frame([NAK]), frame([ACK], corrupt=True), frame([ACK])][step]


def report_line(pad, payload):
    return frame([ACK] + list(line_text(pad.master).encode()))


ENTRY_REQUEST = 0xA3
ENTRY_ANSWER = 0xB3


def customer_waits(pad, payload):
    # A customer who never finishes: the entry request is taken silently, as the pad does.
    return frame([ACK]) if payload == DEVICE_CHECK else None


PIN_REQUEST = 0xA4
CARD_REQUEST = 0xC1
ACCOUNT_REQUEST = 0xC3
PAYMENT_REQUEST = 0xE5
# Keep in step with tests/win32/wine_pads.h. The number and the password entry (both 0xA3) get
# "12345"; the PIN field is a test stand-in.
CUSTOMER_ANSWERS = {
    ENTRY_REQUEST: bytes([ENTRY_ANSWER]) + b"05" + b"12345",
    PIN_REQUEST: bytes([0xB4]) + b"16" + b"00" + b"1234FFFFFFFFFFFF",
    CARD_REQUEST: bytes([0xD1]) + b"16" + b"0" + b"9410123456789012",
    ACCOUNT_REQUEST: bytes([0xD3]) + b"1002000011112222",
    PAYMENT_REQUEST: bytes([0xF5]) + bytes(ord("0") + i % 10 for i in range(345)),
}


def later(seconds, action, *args):
    timer = threading.Timer(seconds, action, args=args)
    timer.daemon = True
    timer.start()


def customer_answers(pad, payload):
    # The customer keys "12345" or a PIN, holds a card, chooses an account or pays a while after
    # the request, once the PC window is up; the pad takes each request silently, as it does.
    if payload == DEVICE_CHECK:
        return frame([ACK])
    if payload and payload[0] in CUSTOMER_ANSWERS:
        later(1.5, pad.write, frame(CUSTOMER_ANSWERS[payload[0]]))
    return None


SIGN_STARTS = (0xA1, 0xA7)
SIGN_DATA_REQUEST = 0xA2
PEN, PEN_ALT = 0xB1, 0xB7
PEN_UP = (0xEF, 0xEF)
# Two short strokes on the 128 x 64 pad, each closed by a pen-up; tests/win32/sign_call_wintest.cpp
# draws the same points.
SIGNATURE = [[(10, 10), (40, 20), (60, 12)], [(80, 40), (100, 52)]]


def pen_frame(code, x, y):
    return bytes([STX, code, x, y, ETX, code ^ x ^ y ^ ETX])


# The 0xB2 answer of the signing pads: serial, sign data and trailer as tests/win32/wine_pads.h
# expects them (the sign data is passed through unread: the library returns it as it came).
PAD_SERIAL = b"SNWINEPAD0000016"
PAD_SIGN_DATA = bytes(range(0x10, 0x10 + 24))
PAD_TRAILER = bytes(range(0x40, 0x40 + 32))
SIGN_DATA_ANSWER = (bytes([0xB2]) + PAD_SERIAL + bytes([0, len(PAD_SIGN_DATA)]) + PAD_SIGN_DATA +
                    bytes([0x1C]) + PAD_TRAILER)


def sign_strokes(pad, doubled):
    # Each stroke goes out as one write, its pen-up last; "pen-up" lines mark the stroke ends.
    # A PDX-5020 or PDX-IMG sends each point twice, first with the alternate code.
    for stroke in SIGNATURE:
        data = b""
        for x, y in stroke + [PEN_UP]:
            data += (pen_frame(PEN_ALT, x, y) if doubled else b"") + pen_frame(PEN, x, y)
        pad.write(data, "pen-up")


def signer(doubled):
    def signs(pad, payload):
        # The sign start is taken silently; the customer signs a moment later, then lifts the
        # pen; the sign data request is answered with the pad's sign data.
        if payload == DEVICE_CHECK:
            return frame([ACK])
        if payload and payload[0] in SIGN_STARTS:
            later(0.5, sign_strokes, pad, doubled)
        if payload == bytes([SIGN_DATA_REQUEST]):
            return frame(SIGN_DATA_ANSWER)
        return None
    return signs


# The answer each request of the library awaits: code and the bytes after it (random content of
# the documented size; the library passes them through unread).
CHAOS_ANSWERS = {
    0xA3: lambda rng: [0xB3] + list(b"%02d" % 8) + list(b"12345678"),
    0xA4: lambda rng: [0xB4] + list(b"16xy") + list(b"0123456789ABCDEF"),
    0xC1: lambda rng: [0xD1] + list(b"16x") + list(b"9410123456789012") + [ETX],
    0xC3: lambda rng: [0xD3] + list(b"1234567890123"),
    0xE1: lambda rng: [0xF1] + random_bytes(rng, 59),
    0xE2: lambda rng: [0xF2] + random_bytes(rng, 39),
    0xE3: lambda rng: [0xF3] + random_bytes(rng, 58),
    0xE4: lambda rng: [0xF4] + random_bytes(rng, 68),
    0xE5: lambda rng: [0xF5] + random_bytes(rng, 345),
    0xE6: lambda rng: [0xF6] + random_bytes(rng, 221),
    0xE7: lambda rng: [0x7E] + list(rng.choice([b"00", b"01", b"02"])) + random_bytes(rng, 345),
    0xE8: lambda rng: [0xF8] + random_bytes(rng, 74),
    0x6F: lambda rng: [rng.choice([0xF0, 0xF7, ACK])] + random_bytes(rng, 227),
}
TEXT_DELIVERIES = {0x1F, 0x2F, 0x3F, 0x4F, 0x7F, 0x0F}
SIGN_DATA_ANSWER_CODE = 0xB2


def random_bytes(rng, count):
    return [rng.randrange(256) for _ in range(count)]


def stray(rng):
    """Something no exchange asked for: a reply, a pen point, or line noise."""
    kind = rng.randrange(5)
    if kind == 0:
        return frame([rng.choice([ACK, NAK, ESC, 0x04])])
    if kind == 1:
        return pen_frame(rng.choice([PEN, PEN_ALT]), rng.randrange(128), rng.randrange(64))
    if kind == 2:
        return frame([rng.choice([0xB3, 0xD1, 0xF5, 0xD3])] + random_bytes(rng, 20), corrupt=True)
    return bytes(random_bytes(rng, rng.randrange(1, 24)))


def deliver(pad, delay, data):
    """Sends `data` after `delay` s: whole, a byte at a time, or in two parts."""
    style = pad.rng.random()
    if style < 0.8 or len(data) < 2:
        pad.send_later(delay, data)
    elif style < 0.9:
        gap = pad.rng.uniform(0.0005, 0.004)
        for i, byte in enumerate(data):
            pad.send_later(delay + i * gap, bytes([byte]))
    else:
        cut = pad.rng.randrange(1, len(data))
        pad.send_later(delay, data[:cut])
        pad.send_later(delay + pad.rng.uniform(0.02, 0.2), data[cut:])


def chaos(pad, payload):
    """A pad with random timing: mostly well-behaved, sometimes slow, wrong, silent or noisy."""
    rng = pad.rng
    if payload is None or not payload:
        return None
    code = payload[0]
    roll = rng.random()
    if rng.random() < 0.06:
        pad.send_later(rng.uniform(0, 2.0), stray(rng))
    if payload == DEVICE_CHECK:
        reply = ([ACK], 0.85), ([NAK], 0.05), (None, 0.04), ([ESC], 0.01), ("bad", 0.05)
        for answer, p in reply:
            if roll < p:
                break
            roll -= p
        if answer == "bad":
            deliver(pad, rng.uniform(0, 0.15), frame([ACK], corrupt=True))
        elif answer:
            deliver(pad, rng.uniform(0, 0.15), frame(answer))
        return None
    if code in TEXT_DELIVERIES:
        if roll < 0.8:
            deliver(pad, rng.uniform(0, 0.4), frame([ACK]))
        elif roll < 0.9:
            deliver(pad, rng.uniform(0, 0.4), frame([NAK]))
        return None
    if payload == bytes([SIGN_DATA_REQUEST]):
        length = 8 * rng.randrange(0, 40)
        answer = [SIGN_DATA_ANSWER_CODE] + list(b"SN00000000000042") + [length >> 8, length & 0xFF]
        answer += random_bytes(rng, length) + [0x00] + random_bytes(rng, 32)
        if roll < 0.8:
            deliver(pad, rng.uniform(0, 0.5), frame(answer))
        elif roll < 0.9:
            deliver(pad, rng.uniform(0, 0.5), frame([NAK]))
        else:
            deliver(pad, rng.uniform(0, 0.5), frame(answer, corrupt=True))
        return None
    if code in SIGN_STARTS or code in CHAOS_ANSWERS:
        # The quick check: silence (taken), or an objection.
        if roll < 0.05:
            deliver(pad, rng.uniform(0, 0.08), frame([ESC]))
            return None
        if roll < 0.12:
            deliver(pad, rng.uniform(0, 0.08), frame([NAK]))
        if code in SIGN_STARTS:
            if rng.random() < 0.7:
                strokes = b"".join(pen_frame(PEN, x, y) for stroke in SIGNATURE
                                   for x, y in stroke + [PEN_UP])
                pad.send_later(rng.uniform(0.3, 1.5), strokes)
            return None
        answer = CHAOS_ANSWERS.get(code)
        outcome = rng.random()
        if answer is None or outcome < 0.2:
            return None  # the customer walks away
        if outcome < 0.3:
            deliver(pad, rng.uniform(0.1, 2.0), frame([0x04]))
        elif outcome < 0.4:
            deliver(pad, rng.uniform(0.1, 2.0), frame(answer(rng), corrupt=True))
        else:
            deliver(pad, rng.uniform(0.1, 2.0), frame(answer(rng)))
    return None


# The pads of the stress run (tests/win32/stress/call_stress.cpp).
CHAOS_PORTS = [21, 22]


HANG_UP_DELAY = 0.1


def hangs_up(pad, payload):
    # ACKs a device check; any other frame is followed, a moment later, by the line hanging up
    # (the adapter pulled out); a fresh line then stands behind the same COM port.
    if payload == DEVICE_CHECK:
        return frame([ACK])
    timer = threading.Timer(HANG_UP_DELAY, pad.replace_line)
    timer.daemon = True
    timer.start()
    return None


def make_pads(seed=0):
    # Keep in step with tests/win32/wine_pads.h.
    return [
        Pad("ack", [5, 12], ack_device_check),
        Pad("esc", [6], esc_always),
        Pad("silent", [7]),
        Pad("untouched", [8], must_stay_unused=True),
        Pad("retry", [9], retry_cycle),
        Pad("line", [11], report_line),
        Pad("deaf", [13], reads=False),
        Pad("waits", [14], customer_waits),
        Pad("customer", [15], customer_answers),
        Pad("signs", [16], signer(doubled=True)),
        Pad("signs-5000", [17], signer(doubled=False)),
        Pad("hangs-up", [18], hangs_up),
    ] + [Pad("chaos-%d" % port, [port], chaos, rng=random.Random(seed * 1000 + port))
         for port in CHAOS_PORTS]


def serve(pads, stop):
    readers = [pad for pad in pads if pad.reads]
    while not stop.is_set():
        waits = [w for w in (pad.send_due() for pad in pads) if w is not None]
        # The masters are looked up afresh each round: a pad may have replaced its line.
        by_fd = {}
        for pad in readers:
            with pad.lock:
                by_fd[pad.master] = pad
        try:
            ready, _, _ = select.select(list(by_fd), [], [], min([0.1] + waits))
        except (OSError, ValueError):
            continue
        for fd in ready:
            pad = by_fd[fd]
            with pad.lock:
                if pad.master != fd:
                    continue
                try:
                    data = os.read(fd, 65536)
                except BlockingIOError:
                    continue
                except OSError:
                    data = b""
            if data:
                pad.on_bytes(data)


# Under the prefix's drive C, where the test program reads the pads' logs.
PAD_LOG_FOLDER = "orveka_pads"


def wine_env(prefix, display=None):
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("XAUTHORITY", None)
    env.update(WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
               ORVEKA_WINE_PADS="1", ORVEKA_WINE_PAD_LOGS="C:\\" + PAD_LOG_FOLDER)
    if display:
        env["DISPLAY"] = display
    return env


class VirtualDisplay:
    """An Xvfb server on a display number of its own choosing, with openbox managing its windows,
    for the length of the run."""

    def __init__(self, timeout=30):
        self.window_manager = None
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        try:
            while not number.endswith(b"\n"):
                ready, _, _ = select.select([read_end], [], [], timeout)
                chunk = os.read(read_end, 16) if ready else b""
                if not chunk:
                    break
                number += chunk
        finally:
            os.close(read_end)
        if not number.strip():
            self.stop()
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number.decode().strip()
        try:
            self.start_window_manager(timeout)
        except Exception:
            self.stop()
            raise

    def start_window_manager(self, timeout):
        # Without a window manager Wine waits 2 s for every window it hides, so every dialog
        # of the library would end 2 s late. Openbox is up once it has set
        # _NET_SUPPORTING_WM_CHECK on the root window.
        env = dict(os.environ, DISPLAY=self.name)
        env.pop("WAYLAND_DISPLAY", None)
        self.window_manager = subprocess.Popen(
            ["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        until = time.monotonic() + timeout
        while time.monotonic() < until:
            if self.window_manager.poll() is not None:
                raise RuntimeError("openbox ended at once")
            check = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                                   capture_output=True, text=True, timeout=10)
            if "window id" in check.stdout:
                return
            time.sleep(0.05)
        raise RuntimeError("openbox did not come up within %d s" % timeout)

    def stop(self):
        if self.window_manager is not None and self.window_manager.poll() is None:
            self.window_manager.terminate()
            try:
                self.window_manager.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.window_manager.kill()
                self.window_manager.wait()
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def prepare_prefix(prefix, keep, timeout, display):
    if not keep and os.path.isdir(prefix):
        shutil.rmtree(prefix)
    if not os.path.isfile(os.path.join(prefix, "system.reg")):
        os.makedirs(os.path.dirname(prefix) or ".", exist_ok=True)
        subprocess.run(["wineboot", "-i"], env=wine_env(prefix, display), timeout=timeout,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The prefix is only complete once its wineserver has written the registry out.
        subprocess.run(["wineserver", "-w"], env=wine_env(prefix, display), timeout=timeout)


def prefix_processes(prefix):
    """The Windows command lines of the processes that run in this prefix (read from /proc, by
    the prefix in their environment: another run's Wine on the machine is not counted)."""
    found = []
    marker = ("WINEPREFIX=" + prefix).encode()
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % pid, "rb") as env:
                if marker not in env.read().split(b"\0"):
                    continue
            with open("/proc/%s/cmdline" % pid, "rb") as cmdline:
                found.append(cmdline.read().replace(b"\0", b" ").decode(errors="replace").strip())
        except OSError:
            continue
    return found


def link_ports(prefix, pads):
    dosdevices = os.path.join(prefix, "dosdevices")
    for pad in pads:
        for port in pad.ports:
            link = os.path.join(dosdevices, "com%d" % port)
            if os.path.lexists(link):
                os.unlink(link)
            os.symlink(os.ttyname(pad.slave), link)
            pad.links.append(link)


def unlink_ports(prefix, pads):
    for pad in pads:
        for port in pad.ports:
            link = os.path.join(prefix, "dosdevices", "com%d" % port)
            if os.path.islink(link):
                os.unlink(link)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--prefix", required=True, help="WINEPREFIX to use (created afresh)")
    parser.add_argument("--keep-prefix", action="store_true", help="reuse an existing prefix")
    parser.add_argument("--timeout", type=int, default=600, help="seconds for the whole run")
    parser.add_argument("--no-display", action="store_true", help="run without an X server")
    parser.add_argument("--seed", type=int, default=0, help="seed of the chaos pads' choices")
    parser.add_argument("program")
    parser.add_argument("args", nargs=argparse.REMAINDER)
    options = parser.parse_args()
    prefix = os.path.abspath(options.prefix)
    program = os.path.abspath(options.program)

    screen = None if options.no_display else VirtualDisplay()
    display = screen.name if screen else None
    pads = []
    stop = threading.Event()
    server = None
    status = 1
    try:
        prepare_prefix(prefix, options.keep_prefix, options.timeout, display)
        pads = make_pads(options.seed)
        logs = os.path.join(prefix, "drive_c", PAD_LOG_FOLDER)
        shutil.rmtree(logs, ignore_errors=True)
        os.makedirs(logs)
        for pad in pads:
            pad.log_path = os.path.join(logs, pad.name + ".log")
        link_ports(prefix, pads)
        server = threading.Thread(target=serve, args=(pads, stop), daemon=True)
        server.start()
        # Run from the program's folder: the DLL is found beside it, as in a POS installation.
        result = subprocess.run(["wine", program] + options.args, env=wine_env(prefix, display),
                                cwd=os.path.dirname(program), timeout=options.timeout)
        status = result.returncode
    except subprocess.TimeoutExpired:
        print("run_under_wine: no result after %d s" % options.timeout, file=sys.stderr)
    finally:
        stop.set()
        if server:
            server.join(timeout=5)
        subprocess.run(["wineserver", "-k"], env=wine_env(prefix, display), timeout=60,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        unlink_ports(prefix, pads)
        if screen:
            screen.stop()

    for pad in pads:
        if pad.must_stay_unused and pad.received:
            print("run_under_wine: pad '%s' (COM%s) received %d bytes; it must receive none"
                  % (pad.name, pad.ports[0], pad.received), file=sys.stderr)
            status = status or 1
    return status


if __name__ == "__main__":
    sys.exit(main())
