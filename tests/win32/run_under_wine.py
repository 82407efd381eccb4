#!/usr/bin/env python3
"""Runs the Windows test program under Wine with pads behind its COM ports.

Each pad is a pseudo-terminal whose device Wine reaches through a link
$WINEPREFIX/dosdevices/com<n> -> /dev/pts/<k>; this script plays the pad on the master side.
The port numbers and what each pad does are shared with tests/win32/wine_pads.h.

  run_under_wine.py --prefix out/wine-i686 build/bin/orveka_win_tests.exe [gtest arguments]

The prefix is created afresh (wineboot -i) unless --keep-prefix is given and it exists.
Windows are shown on a virtual X server (Xvfb) that the script starts for the run and stops
afterwards; --no-display runs without one (the window tests then skip).
Exit status: the test program's, or 1 when a pad saw something it must not.
"""

import argparse
import os
import select
import shutil
import subprocess
import sys
import termios
import threading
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


class Pad:
    """One pseudo-terminal and how it answers each frame (None: it stays silent)."""

    def __init__(self, name, ports, answer=None, reads=True, must_stay_unused=False):
        self.name = name
        self.ports = ports
        self.answer = answer
        self.reads = reads
        self.must_stay_unused = must_stay_unused
        self.received = 0
        self.frames = 0
        self.lock = threading.Lock()
        self.links = []  # the dosdevices links that point at this pad's line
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
            old_master, old_slave = self.master, self.slave
            os.close(old_slave)
            os.close(old_master)
            self.open_line()
            for link in self.links:
                os.unlink(link)
                os.symlink(os.ttyname(self.slave), link)

    def write(self, data):
        try:
            os.write(self.master, data)
        except OSError:
            pass

    def on_bytes(self, data):
        self.received += len(data)
        for payload in self.reader.feed(data):
            self.frames += 1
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


def entry_waits(pad, payload):
    # A customer who never finishes: the entry request is taken silently, as the pad does.
    return frame([ACK]) if payload == DEVICE_CHECK else None


def entry_answers(pad, payload):
    # The customer keys "12345" a while after the prompt, once the PC window is up.
    if payload == DEVICE_CHECK:
        return frame([ACK])
    if payload and payload[0] == ENTRY_REQUEST:
        answer = frame([ENTRY_ANSWER] + list(b"05") + list(b"12345"))
        timer = threading.Timer(1.5, pad.write, args=(answer,))
        timer.daemon = True
        timer.start()
    return None


SIGN_START = 0xA1
PEN, PEN_ALT = 0xB1, 0xB7
PEN_UP = (0xEF, 0xEF)
# Two short strokes on the 128 x 64 pad, each closed by a pen-up; tests/win32/sign_call_wintest.cpp
# draws the same points.
SIGNATURE = [[(10, 10), (40, 20), (60, 12)], [(80, 40), (100, 52)]]


def pen_frame(code, x, y):
    return bytes([STX, code, x, y, ETX, code ^ x ^ y ^ ETX])


def signature_frames():
    # This pad sends each point twice, first with the alternate code; the library keeps one.
    data = b""
    for stroke in SIGNATURE:
        for x, y in stroke + [PEN_UP]:
            data += pen_frame(PEN_ALT, x, y) + pen_frame(PEN, x, y)
    return data


def signs(pad, payload):
    # The sign start is taken silently; the customer signs a moment later, then lifts the pen.
    if payload == DEVICE_CHECK:
        return frame([ACK])
    if payload and payload[0] == SIGN_START:
        timer = threading.Timer(0.5, pad.write, args=(signature_frames(),))
        timer.daemon = True
        timer.start()
    return None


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


def make_pads():
    # Keep in step with tests/win32/wine_pads.h.
    return [
        Pad("ack", [5, 12], ack_device_check),
        Pad("esc", [6], esc_always),
        Pad("silent", [7]),
        Pad("untouched", [8], must_stay_unused=True),
        Pad("retry", [9], retry_cycle),
        Pad("line", [11], report_line),
        Pad("deaf", [13], reads=False),
        Pad("entry-waits", [14], entry_waits),
        Pad("entry-answers", [15], entry_answers),
        Pad("signs", [16], signs),
        Pad("hangs-up", [17], hangs_up),
    ]


def serve(pads, stop):
    readers = [pad for pad in pads if pad.reads]
    while not stop.is_set():
        # The masters are looked up afresh each round: a pad may have replaced its line.
        by_fd = {}
        for pad in readers:
            with pad.lock:
                by_fd[pad.master] = pad
        try:
            ready, _, _ = select.select(list(by_fd), [], [], 0.1)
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


def wine_env(prefix, display=None):
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("XAUTHORITY", None)
    env.update(WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
               ORVEKA_WINE_PADS="1")
    if display:
        env["DISPLAY"] = display
    return env


class VirtualDisplay:
    """An Xvfb server on a display number of its own choosing, for the length of the run."""

    def __init__(self, timeout=30):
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

    def stop(self):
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
        pads = make_pads()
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
