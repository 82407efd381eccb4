#!/usr/bin/env python3
"""Runs signpad.exe under Wine against the pads of run_under_wine.py and checks what it does.

  signpad_under_wine.py --prefix out/wine-signpad-i686 out/mingw-i686/bin/signpad.exe

The prefix is created afresh; the pads sit behind the same COM ports as for the Windows test
program (tests/win32/wine_pads.h), on pseudo-terminals played by run_under_wine.py's code, with
the windows on a virtual X server under openbox. Checked: the settings round trip through the
registry (keys never shown), sign data decoded with the registry's keys, the COM ports listed,
a customer number from the keypad, SignTest storing the model and the pad's serial number (with
its PNG and its events as JSON lines), and the exit statuses of usage errors and of failed calls.
Exit status: 0 when every check holds, else 1.
"""

import argparse
import hashlib
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_under_wine as wine  # noqa: E402

KEY = "0123456789ABCDEF"
MASTER_KEY = "FEDCBA9876543210"
# The "loop" signature as the Linux simulator encrypts it with KEY and MASTER_KEY, and the
# SHA-256 of the BMP file that the Linux signpad decodes it into.
SIGN_DATA_HEX = ("07C03BBB5612BFE69970DA923B0D5C6CDCA43D0A9B186A62577FFBBA9F3009C86F1FA83B554C8D50"
                 "AC95BC3F5EA86C757C08D095FB51B44EA9F1A489A69F0EC1AE55C933C4644D575F0918B107F00FCA"
                 "BCC108B62B4B78A3A7C088EC889178F265A34B203D244C2D7E5E486508735845D0CA17CE64E0CFF7"
                 "C1836F28243EF4F1C1E793595F29B44A7314B545B44690ADD0D5DA1BCC17CF21AB9888A72552B136"
                 "D81A3E0D24A3FC7E3C9CBC05754AF5AE9B25CAFFBF62504C")
DECODED_BMP_SHA256 = "680b0ebcadb1b8b6d3f4e27c0391f1bb23d806245b174488bc8e12f10eb75629"
CUSTOMER_PORT = 15
SIGNING_PORT = 16
ABSENT_PORT = 20
CALL_SECONDS = 60


class Checks:
    def __init__(self, program, prefix, display, folder):
        self.program = program
        self.prefix = prefix
        self.display = display
        self.folder = folder
        self.failures = []

    def run(self, *args, stdin=""):
        # Output into files, not pipes: Wine's background processes, started by a run, would hold
        # a pipe open after the program ended. Under the limit of --timeout for calls, with a
        # margin for Wine to start.
        with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
            result = subprocess.run(["wine", self.program] + list(args), input=stdin, text=True,
                                    stdout=out, stderr=err,
                                    env=wine.wine_env(self.prefix, self.display), cwd=self.folder,
                                    timeout=CALL_SECONDS + 60)
            out.seek(0)
            err.seek(0)
            return result.returncode, out.read().replace("\r\n", "\n"), err.read()

    def expect(self, what, condition, detail=""):
        print("%s: %s" % ("ok" if condition else "FAILED", what))
        if not condition:
            self.failures.append(what)
            if detail:
                print(detail)

    def run_json(self, *args, stdin=""):
        status, out, err = self.run(*args, "--json", stdin=stdin)
        try:
            return status, json.loads(out), out + err
        except ValueError:
            return status, {}, out + err

    def registry_value(self, name):
        # Read by Wine's own reg.exe, apart from signpad: the value really is in the registry.
        return self.wine_tool("reg", "query", "HKCU\\Software\\ORVEKA", "/v", name)

    def wine_tool(self, *args):
        with tempfile.TemporaryFile("w+") as out:
            result = subprocess.run(["wine"] + list(args), stdout=out,
                                    stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                                    env=wine.wine_env(self.prefix, self.display), timeout=60)
            out.seek(0)
            return out.read() if result.returncode == 0 else None


def outputs(report):
    return {name: field.get("text") for name, field in report.get("outputs", {}).items()}


def check_usage_errors(c):
    status, out, err = c.run("keypad")
    c.expect("a call without --port is a usage error (2)",
             status == 2 and "--port is required" in err, out + err)
    status, out, err = c.run("sim")
    c.expect("sim says it is Linux-only (2)", status == 2 and "Linux only" in err, out + err)
    status, out, err = c.run("config", "set", "sign-key", KEY)
    c.expect("a key on the command line is refused (2)", status == 2 and KEY not in out + err)
    status, out, err = c.run("config", "set", "COM5", "/dev/ttyS0")
    c.expect("no COM<n> settings on Windows (2)", status == 2, out + err)


def check_settings(c):
    status, report, text = c.run_json("config", "set", "model", "PDX-5020")
    c.expect("config set model", status == 0, text)
    for name, key in (("sign-key", KEY), ("master-key", MASTER_KEY)):
        status, report, text = c.run_json("config", "set", name, stdin=key + "\n")
        c.expect("config set %s from standard input" % name, status == 0, text)
        c.expect("the %s is not printed" % name, key not in text, text)
    status, report, text = c.run_json("config", "show")
    shown = outputs(report)
    c.expect("config show reads the registry key",
             status == 0 and shown.get("key") == "HKEY_CURRENT_USER\\Software\\ORVEKA" and
             shown.get("Sign-Model") == "PDX-5020" and
             shown.get("Sign-Key") == "set, well formed" and
             shown.get("Sign-MasterKey") == "set, well formed", text)
    c.expect("config show never shows a key", KEY not in text and MASTER_KEY not in text, text)
    model = c.registry_value("Sign-Model") or ""
    key = c.registry_value("Sign-Key") or ""
    c.expect("the values are REG_SZ in HKCU\\Software\\ORVEKA",
             "REG_SZ" in model and "PDX-5020" in model and KEY in key, model + key)


def check_decode(c):
    status, report, text = c.run_json("decode", "--hex", SIGN_DATA_HEX, "--out", "decoded.bmp")
    path = os.path.join(c.folder, "decoded.bmp")
    digest = ""
    if os.path.isfile(path):
        with open(path, "rb") as bmp:
            digest = hashlib.sha256(bmp.read()).hexdigest()
    c.expect("decode with the registry's keys writes the BMP file Linux writes",
             status == 0 and digest == DECODED_BMP_SHA256, text)
    status, report, text = c.run_json("decode", "--hex", SIGN_DATA_HEX, "--keys-stdin",
                                      "--out", "wrong.bmp", stdin=MASTER_KEY + "\n" + KEY + "\n")
    c.expect("decode with the wrong keys fails (1)",
             status == 1 and "does not decode" in text and KEY not in text, text)


def check_ports(c):
    # Wine's serial driver names only the ports it found itself in SERIALCOMM; the entries a
    # Windows driver makes for two adapters are added as it would add them.
    for driver, port in (("\\Device\\VCP1", "COM15"), ("\\Device\\VCP0", "COM9")):
        added = c.wine_tool("reg", "add", "HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM", "/v", driver,
                            "/t", "REG_SZ", "/d", port, "/f")
        c.expect("SERIALCOMM takes %s" % port, added is not None)
    status, report, text = c.run_json("ports")
    devices = [item.get("device", {}).get("text") for item in report.get("items", [])]
    c.expect("ports lists the COM ports of SERIALCOMM in the order of their numbers",
             status == 0 and "COM9" in devices and "COM15" in devices and
             devices.index("COM9") < devices.index("COM15"), text)


def check_calls(c):
    status, report, text = c.run_json("keypad", "--port", str(CUSTOMER_PORT), "--timeout",
                                      str(CALL_SECONDS))
    c.expect("keypad returns the customer's number",
             status == 0 and report.get("result") == 0 and
             outputs(report).get("number") == "12345", text)
    c.expect("keypad says it waits once the pad took the request",
             "waiting for the customer number on COM" in text, text)
    status, report, text = c.run_json("keypad", "--port", str(ABSENT_PORT))
    c.expect("a port that cannot be opened: -1, exit status 11",
             status == 11 and report.get("result") == -1, text)
    c.expect("no waiting line for a port that cannot be opened", "waiting for" not in text, text)

    status, report, text = c.run_json("config", "unset", "master-key")
    c.expect("config unset master-key", status == 0, text)
    status, report, text = c.run_json("test", "--port", str(SIGNING_PORT), "--model", "PDX-5020")
    c.expect("SignTest without the master key: -6, exit status 16",
             status == 16 and report.get("result") == -6, text)
    c.run_json("config", "set", "master-key", stdin=MASTER_KEY + "\n")
    status, out, err = c.run("test", "--port", str(SIGNING_PORT), "--model", "PDX-5020",
                             "--timeout", str(CALL_SECONDS), "--png", "test.png", "--events",
                             "--json")
    try:
        report = json.loads(out)
    except ValueError:
        report = {}
    text = out + err
    c.expect("SignTest captures the test signature",
             status == 0 and (report.get("result") or 0) > 0 and
             os.path.isfile(os.path.join(c.folder, "outfile.bmp")), text)
    png = os.path.join(c.folder, "test.png")
    c.expect("--png writes the signature as a PNG file",
             os.path.isfile(png) and open(png, "rb").read(8) == b"\x89PNG\r\n\x1a\n", text)
    events = [json.loads(line) for line in err.splitlines() if line.startswith("{")]
    c.expect("--events: the call's events as JSON lines, CALL_STARTED first, CALL_ENDED last",
             len(events) > 2 and events[0].get("kind") == "CALL_STARTED" and
             events[-1].get("kind") == "CALL_ENDED" and
             events[-1].get("result") == report.get("result") and
             "waiting for the test signature on COM" in err, text)
    status, report, text = c.run_json("config", "show")
    c.expect("SignTest stored the pad's serial number",
             outputs(report).get("Sign-SerialNo") == wine.PAD_SERIAL.decode(), text)


def bridge_call(socket, request_id, method, params):
    """A JSON-RPC call through the bridge: its reply and the event notifications before it."""
    socket.send(json.dumps({"jsonrpc": "2.0", "id": request_id, "method": method,
                            "params": params}))
    events = []
    while True:
        message = json.loads(socket.recv())
        if message.get("method") == "event":
            events.append(message["params"])
        elif message.get("id") == request_id:
            return message, events


def check_bridge(c):
    # signpad.exe serve under Wine, its client on the Linux side of the loopback: a local
    # program (no Origin) with the bridge token.
    import websocket  # python3-websocket
    status, out, _ = c.run("serve", "--show-token")
    token = out.strip()
    c.expect("serve --show-token gives the bridge token", status == 0 and len(token) == 64, out)
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    log = open(os.path.join(c.folder, "serve.log"), "w+")
    serve = subprocess.Popen(["wine", c.program, "serve", "--port", str(port), "--pad-port",
                              str(CUSTOMER_PORT)], stdout=log, stderr=log, stdin=subprocess.DEVNULL,
                             env=wine.wine_env(c.prefix, c.display), cwd=c.folder)
    url = "ws://127.0.0.1:%d/v1" % port
    try:
        connection = None
        deadline = time.time() + 60
        while connection is None and time.time() < deadline and serve.poll() is None:
            try:
                connection = websocket.create_connection(
                    url, subprotocols=["orveka.v1"], timeout=CALL_SECONDS,
                    header=["Authorization: Bearer " + token], suppress_origin=True)
            except (ConnectionError, OSError):
                time.sleep(0.2)
        c.expect("signpad.exe serve takes a WebSocket from Linux", connection is not None)
        if connection is None:
            return
        reply, _ = bridge_call(connection, 1, "keypad", {})
        c.expect("a keypad call through the bridge",
                 reply.get("result", {}).get("number") == "12345", str(reply))
        reply, events = bridge_call(connection, 2, "sign", {"amount": "1000",
                                                            "port": SIGNING_PORT})
        result = reply.get("result", {})
        c.expect("a signature through the bridge, with its picture",
                 result.get("result", 0) > 0 and len(result.get("bmp", "")) > 0, str(reply)[:400])
        kinds = [e["kind"] for e in events]
        c.expect("the signature's events through the bridge, pen points among them",
                 kinds[:1] == ["callStarted"] and kinds[-1:] == ["callEnded"] and "pen" in kinds,
                 str(kinds))
        connection.close()
        try:
            websocket.create_connection(url, subprotocols=["orveka.v1"], timeout=10,
                                        suppress_origin=True).close()
            refused = False
        except websocket.WebSocketBadStatusException as error:
            refused = error.status_code == 401
        c.expect("a client without the token is refused (401)", refused)
        # Wine names no owner process of any socket (pid 0 in GetExtendedTcpTable): the bridge
        # says once that the token and origin rules alone hold, and serves the Linux client, whose
        # socket no Windows process owns. A Wine that names owners makes this note go away; then
        # this Linux client is refused as a peer nobody can name, as on Windows.
        log.seek(0)
        c.expect("serve says the system does not name a loopback connection's owner",
                 "the system does not say whose a loopback connection is" in log.read())
    finally:
        serve.terminate()
        try:
            serve.wait(timeout=30)
        except subprocess.TimeoutExpired:
            serve.kill()
        log.seek(0)
        print(log.read())
        log.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--prefix", required=True, help="WINEPREFIX to use (created afresh)")
    parser.add_argument("--timeout", type=int, default=600, help="seconds for the prefix")
    parser.add_argument("program", help="signpad.exe, with OrvekaSignPad.dll beside it")
    options = parser.parse_args()
    prefix = os.path.abspath(options.prefix)
    program = os.path.abspath(options.program)

    screen = wine.VirtualDisplay()
    pads = []
    stop = threading.Event()
    server = None
    checks = None
    try:
        wine.prepare_prefix(prefix, False, options.timeout, screen.name)
        # One wineserver for all the runs (the volatile HARDWARE key lives as long as it does),
        # started apart: one that a run started would hold that run's output pipes open.
        subprocess.run(["wineserver", "-p"], env=wine.wine_env(prefix, screen.name), timeout=60,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        pads = wine.make_pads()
        wine.link_ports(prefix, pads)
        server = threading.Thread(target=wine.serve, args=(pads, stop), daemon=True)
        server.start()
        # A folder of its own for outfile.bmp; the DLL is found beside signpad.exe.
        folder = os.path.join(prefix, "drive_c", "signpad")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        checks = Checks(program, prefix, screen.name, folder)
        check_usage_errors(checks)
        check_settings(checks)
        check_decode(checks)
        check_ports(checks)
        check_calls(checks)
        check_bridge(checks)
    except subprocess.TimeoutExpired as error:
        print("signpad_under_wine: no result: %s" % error, file=sys.stderr)
        checks = None
    finally:
        stop.set()
        if server:
            server.join(timeout=5)
        subprocess.run(["wineserver", "-k"], env=wine.wine_env(prefix, screen.name), timeout=60,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wine.unlink_ports(prefix, pads)
        screen.stop()
    if checks is None:
        return 1
    untouched = [p for p in pads if p.must_stay_unused and p.received]
    for pad in untouched:
        print("FAILED: pad '%s' received %d bytes" % (pad.name, pad.received))
    if checks.failures or untouched:
        print("signpad_under_wine: %d check(s) failed" % (len(checks.failures) + len(untouched)))
        return 1
    print("signpad_under_wine: all checks hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
