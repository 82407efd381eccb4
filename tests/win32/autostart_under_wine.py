#!/usr/bin/env python3
"""The bridge's autostart on Windows, under Wine: the Run entry, its launcher, restarts, removal.

  autostart_under_wine.py --prefix out/wine-autostart-x86_64 out/mingw-x86_64/bin/signpad.exe

signpad-bridge.exe beside signpad.exe. In a fresh prefix, with the windows on a virtual X server
under openbox, the bridge on a free port (the setting Bridge-Port):
- signpad serve --install-autostart: the per-user Run entry names the launcher, which runs now;
  the bridge it started listens and answers with the bridge token;
- a second start of the Run entry's command (a second logon) leaves the one launcher and bridge;
- neither the bridge nor its launcher shows a window (no console: Wine draws a console as a
  window of conhost.exe on the X server);
- TerminateProcess of the bridge (taskkill /f): a new bridge listens again within seconds, the
  next time after a longer wait (the log says why and when);
- signpad serve --remove-autostart: the Run entry gone, the bridge stopped (exit status 0, which
  the launcher does not restart) and the launcher ended, before the command returns;
- the session's end (wineboot --end-session) stops the bridge and ends the launcher; the next
  session's start (wineboot, which runs the Run entries as a logon does) starts them again;
- a control: signpad.exe serve started as the Run entry started it before shows a console
  window, and the window check sees it.
Exit status: 0 when every check holds, else 1.
"""

import argparse
import os
import re
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_under_wine as wine  # noqa: E402

RUN_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"
ENTRY = "OrvekaSignPadBridge"
STEP_SECONDS = 60
# A bridge killed is started again after 1 s, then 2 s: with Wine's start-up, well inside this.
RESTART_SECONDS = 20


class Checks:
    def __init__(self, program, prefix, display):
        self.program = program
        self.launcher = os.path.join(os.path.dirname(program), "signpad-bridge.exe")
        self.prefix = prefix
        self.display = display
        self.failures = []
        self.log_path = None

    def env(self):
        return wine.wine_env(self.prefix, self.display)

    def wine(self, *args):
        # Output into files, not pipes: the launcher that a run starts would hold a pipe open.
        with tempfile.TemporaryFile("w+") as out:
            result = subprocess.run(["wine"] + list(args), stdout=out, stderr=subprocess.STDOUT,
                                    stdin=subprocess.DEVNULL, env=self.env(),
                                    timeout=STEP_SECONDS)
            out.seek(0)
            return result.returncode, out.read().replace("\r\n", "\n")

    def expect(self, what, condition, detail=""):
        print("%s: %s" % ("ok" if condition else "FAILED", what))
        if not condition:
            self.failures.append(what)
            if detail:
                print(detail)

    def run_value(self):
        status, out = self.wine("reg", "query", RUN_KEY, "/v", ENTRY)
        if status != 0:
            return None
        for line in out.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) == 3 and parts[0] == ENTRY:
                return parts[2]
        return None

    def processes(self):
        return [line for line in wine.prefix_processes(self.prefix) if "signpad" in line.lower()]

    def count(self, name):
        return sum(1 for line in self.processes() if line.lower().split(" ")[0].endswith(name))

    def log(self):
        # In the user's temporary folder, where Wine has it (%TEMP%).
        if self.log_path is None:
            _, folder = self.wine("cmd", "/c", "echo %TEMP%")
            _, unix = self.wine("winepath", "-u", folder.strip())
            self.log_path = os.path.join(unix.strip(), "signpad-bridge.log")
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as log:
                return log.read().replace("\r\n", "\n")
        except OSError:
            return ""

    def bridge_ids(self):
        return re.findall(r"started signpad serve, process (\d+)", self.log())


def listening(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=2).close()
        return True
    except OSError:
        return False


def wait_for(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.1)
    return condition()


def status_code(port, token):
    request = urllib.request.Request("http://127.0.0.1:%d/v1/status" % port,
                                     headers={"Authorization": "Bearer " + token})
    try:
        with urllib.request.urlopen(request, timeout=10) as reply:
            return reply.status
    except urllib.error.HTTPError as error:
        return error.code
    except OSError:
        return None


def windows_shown(c):
    """The X windows of the bridge, its launcher and consoles that are on screen."""
    env = dict(os.environ, DISPLAY=c.display)
    tree = subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True,
                          text=True, timeout=30).stdout
    shown = []
    for match in re.finditer(r'(0x[0-9a-f]+) "([^"]*)": \("([^"]*)"', tree):
        window, name, program = match.groups()
        if program.lower() not in ("conhost.exe", "signpad.exe", "signpad-bridge.exe"):
            continue
        state = subprocess.run(["xwininfo", "-id", window], env=env, capture_output=True,
                               text=True, timeout=30).stdout
        if "IsViewable" in state:
            shown.append("%s %s (%s)" % (window, name, program))
    return shown


def check_install(c, port, token):
    status, out = c.wine(c.program, "serve", "--install-autostart")
    c.expect("serve --install-autostart", status == 0, out)
    _, launcher = c.wine("winepath", "-w", c.launcher)
    c.expect("the Run entry names the launcher beside signpad.exe",
             c.run_value() == '"%s"' % launcher.strip(), "%s %s" % (c.run_value(), launcher))
    c.expect("the bridge it started listens on the port of Bridge-Port",
             wait_for(lambda: listening(port), 30), c.log())
    c.expect("and answers with the bridge token", status_code(port, token) == 200)
    c.expect("one launcher and one bridge run",
             c.count("signpad-bridge.exe") == 1 and c.count("signpad.exe") == 1,
             str(c.processes()))

    # A second logon's start of the same entry (or one per user and one per machine).
    status, out = c.wine(c.launcher)
    time.sleep(2)
    c.expect("a second launcher in the session ends at once and leaves the first be",
             status == 0 and c.count("signpad-bridge.exe") == 1 and
             c.count("signpad.exe") == 1 and len(c.bridge_ids()) == 1,
             "%d %s %s" % (status, out, c.processes()))


def check_no_window(c):
    shown = windows_shown(c)
    c.expect("no window of the bridge or its launcher is on screen, no console among them",
             not shown, "\n".join(shown))


def check_restarts(c, port, token):
    for round_number, least in ((1, 1.0), (2, 2.0)):
        ids = c.bridge_ids()
        status, out = c.wine("taskkill", "/f", "/pid", ids[-1])
        killed = time.monotonic()
        c.expect("TerminateProcess of the bridge (taskkill /f), round %d" % round_number,
                 status == 0 and wait_for(lambda: not listening(port), 10), out)
        again = wait_for(lambda: len(c.bridge_ids()) > len(ids) and listening(port),
                         RESTART_SECONDS)
        seconds = time.monotonic() - killed
        print("  a new bridge listened %.1f s after the kill" % seconds)
        c.expect("a new bridge listens again within %d s, not before %.0f s (round %d)" % (
            RESTART_SECONDS, least, round_number), again and seconds >= least - 0.2, c.log())
        c.expect("the new bridge answers (round %d)" % round_number,
                 status_code(port, token) == 200)
    c.expect("the log says why and when it started the bridge again",
             re.search(r"ended with exit status \d+ after", c.log()) is not None and
             "again in 1 s" in c.log() and
             "again in 2 s" in c.log(), c.log())


def check_remove(c, port):
    status, out = c.wine(c.program, "serve", "--remove-autostart")
    c.expect("serve --remove-autostart", status == 0 and "stopped" in out, out)
    c.expect("the Run entry is gone", c.run_value() is None)
    c.expect("the launcher and its bridge have ended when it returns", not c.processes(),
             str(c.processes()))
    c.expect("nothing listens on the port any more", not listening(port))
    log = c.log()
    c.expect("the bridge was asked to stop and stopped itself (not killed, not restarted)",
             log.rstrip().endswith("signpad serve: stopping") and
             "stopping the bridge, as asked" in log, log)
    status, out = c.wine(c.program, "serve", "--remove-autostart")
    c.expect("a second --remove-autostart finds nothing to do and succeeds", status == 0, out)


def check_session_end_and_logon(c, port, token):
    status, out = c.wine(c.program, "serve", "--install-autostart")
    c.expect("installed again", status == 0 and wait_for(lambda: listening(port), 30), out)
    # The session's end (no restart of it), as a log-off or shutdown.
    subprocess.run(["wineboot", "--end-session", "--shutdown"], env=c.env(),
                   timeout=STEP_SECONDS, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    c.expect("the session's end ends the launcher and its bridge",
             wait_for(lambda: not c.processes(), 15) and not listening(port),
             str(c.processes()) + "\n" + c.log())
    c.expect("the bridge was stopped, not left to be killed",
             c.log().rstrip().endswith("signpad serve: stopping"), c.log())
    # A logon: Wine's session start runs the Run entries, as Windows does at logon.
    subprocess.run(["wineboot"], env=c.env(), timeout=STEP_SECONDS, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    c.expect("at the next logon the Run entry starts the launcher, and it the bridge",
             wait_for(lambda: listening(port), 30) and status_code(port, token) == 200 and
             c.count("signpad-bridge.exe") == 1, str(c.processes()) + "\n" + c.log())
    check_no_window(c)
    status, out = c.wine(c.program, "serve", "--remove-autostart")
    c.expect("and --remove-autostart stops it", status == 0 and not c.processes(), out)


def check_window_check_sees_a_console(c):
    """The window check's control: the bridge started as the Run entry did before the launcher
    (signpad.exe serve, a console program, started from the shell as a logon starts it) shows
    its console window, and the check sees it."""
    subprocess.Popen(["wine", "start", "/unix", c.program, "serve", "--port", "0"],
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                     stdin=subprocess.DEVNULL, env=c.env())
    seen = wait_for(lambda: windows_shown(c), 30)
    c.expect("control: a console bridge's window is seen by the window check", seen)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--prefix", required=True, help="WINEPREFIX to use (created afresh)")
    parser.add_argument("--timeout", type=int, default=300, help="seconds for the prefix")
    parser.add_argument("program", help="signpad.exe, with signpad-bridge.exe beside it")
    options = parser.parse_args()
    prefix = os.path.abspath(options.prefix)
    program = os.path.abspath(options.program)

    screen = wine.VirtualDisplay()
    checks = None
    started = time.monotonic()
    try:
        wine.prepare_prefix(prefix, False, options.timeout, screen.name)
        subprocess.run(["wineserver", "-p"], env=wine.wine_env(prefix, screen.name), timeout=60,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        checks = Checks(program, prefix, screen.name)
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        checks.wine("reg", "add", "HKCU\\Software\\ORVEKA", "/v", "Bridge-Port", "/t", "REG_SZ",
                    "/d", str(port), "/f")
        status, token = checks.wine(program, "serve", "--show-token")
        token = token.strip()
        checks.expect("the bridge token", status == 0 and len(token) == 64, token)
        check_install(checks, port, token)
        check_no_window(checks)
        check_restarts(checks, port, token)
        check_remove(checks, port)
        check_session_end_and_logon(checks, port, token)
        check_window_check_sees_a_console(checks)
    except subprocess.TimeoutExpired as error:
        print("autostart_under_wine: no result: %s" % error, file=sys.stderr)
        checks = None
    finally:
        subprocess.run(["wineserver", "-k"], env=wine.wine_env(prefix, screen.name), timeout=60,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        screen.stop()
    print("autostart_under_wine: %.0f s" % (time.monotonic() - started))
    if checks is None:
        return 1
    if checks.failures:
        print("autostart_under_wine: %d check(s) failed" % len(checks.failures))
        return 1
    print("autostart_under_wine: all checks hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
