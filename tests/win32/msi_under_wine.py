#!/usr/bin/env python3
"""Installs, upgrades and removes the Windows installers under Wine's msiexec, as a deployment does.

  msi_under_wine.py --prefix out/wine-msi --earlier DIR --later DIR

DIR holds OrvekaSignPad-<version>-x86.msi and -x64.msi (scripts/windows-msi.sh); the earlier
folder's version is below the later one's. In a fresh prefix, for each architecture:
- per user, silently (/qn), with the bridge's autostart and an allowed origin: the files under
  the user's programs folder, the Run entry of the launcher signpad-bridge.exe, Bridge-Origins;
  the bridge running at once (on a free port, through the setting Bridge-Port), letting in a
  page of the origin; signpad.exe from the installed folder against a pad on a pseudo-terminal
  behind its COM port (run_under_wine.py's pads);
- the later version over it: one product left, of the later version, the autostart kept, the
  bridge running again from the new files;
- a downgrade refused;
- silent removal: the bridge and its launcher stopped; no file, shortcut, Run entry or product
  entry left; the user's settings kept;
- per machine (ALLUSERS=1) with two origins: under Program Files, the Run entry for every user
  with the origins on its command line (the bridge it starts as a logon would lets their pages
  in; signpad-bridge.exe --stop ends it); removal with REMOVE_SETTINGS=1 leaves nothing at all.
Exit status: 0 when every check holds, else 1.
"""

import argparse
import glob
import json
import os
import re
import shlex
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_under_wine as wine  # noqa: E402

CUSTOMER_PORT = 15
ORIGIN = "https://pos.example.com"
MACHINE_ORIGINS = "https://a.example.com https://b.example.com"
RUN_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Run"
UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
STEP_SECONDS = 180


def package(folder, arch):
    found = glob.glob(os.path.join(folder, "OrvekaSignPad-*-%s.msi" % arch))
    if len(found) != 1:
        raise SystemExit("no single %s package in %s" % (arch, folder))
    return found[0]


class Deployment:
    def __init__(self, prefix, display, arch):
        self.prefix = prefix
        self.display = display
        self.arch = arch
        # A 32-bit package's machine-wide keys are in the registry's 32-bit view.
        self.view = "/reg:32" if arch == "x86" else "/reg:64"
        self.failures = []

    def env(self):
        env = wine.wine_env(self.prefix, self.display)
        # Shortcuts stay in the prefix: no menu entries on the machine that runs the test.
        env["WINEDLLOVERRIDES"] += ";winemenubuilder.exe=d"
        return env

    def wine(self, *args, cwd=None):
        # Output into files, not pipes: a Wine process started by the run would hold a pipe open.
        with tempfile.TemporaryFile("w+") as out:
            result = subprocess.run(["wine"] + list(args), stdout=out, stderr=subprocess.STDOUT,
                                    stdin=subprocess.DEVNULL, env=self.env(), cwd=cwd,
                                    timeout=STEP_SECONDS)
            out.seek(0)
            return result.returncode, out.read().replace("\r\n", "\n")

    def msiexec(self, *args):
        return self.wine("msiexec", *args)

    def expect(self, what, condition, detail=""):
        print("%s: %s %s" % ("ok" if condition else "FAILED", self.arch, what))
        if not condition:
            self.failures.append(what)
            if detail:
                print(detail)

    def value(self, key, name, view=None):
        status, out = self.wine("reg", "query", key, "/v", name, view or self.view)
        if status != 0:
            return None
        for line in out.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[0] == name and parts[1].startswith("REG_"):
                return parts[2] if len(parts) == 3 else ""
        return None

    def windows_path(self, path):
        return self.wine("winepath", "-w", path)[1].strip()

    def key_exists(self, key, view=None):
        return self.wine("reg", "query", key, view or self.view)[0] == 0

    def products(self):
        """The installed products of this architecture: (display name, version) each."""
        status, out = self.wine("reg", "query", "HKLM\\" + UNINSTALL_KEY, "/s", self.view)
        found, name = [], None
        for line in out.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) == 3 and parts[0] == "DisplayName":
                name = parts[2]
            elif len(parts) == 3 and parts[0] == "DisplayVersion" and name:
                if name == "OrvekaSignPad (%s)" % self.arch:
                    found.append(parts[2])
                name = None
        return found

    def drive_c(self, *parts):
        return os.path.join(self.prefix, "drive_c", *parts)

    def left_behind(self):
        """Files and folders of ours anywhere on drive C but the packages' own folder and the
        users' temporary folders (where a bridge that was killed, as the check of the Run entry
        ends it, leaves its scratch folder: a run's, not the installation's)."""
        left = []
        for top, folders, files in os.walk(self.drive_c()):
            if os.path.basename(top) in ("packages", "Temp"):
                folders[:] = []
                continue
            left += [os.path.join(top, n) for n in folders + files if "orveka" in n.lower()]
        return left


def user_folder(d):
    # The prefix's one user (Wine names it after the Unix user) beside Public.
    users = [u for u in os.listdir(d.drive_c("users")) if u != "Public"]
    return d.drive_c("users", users[0] if len(users) == 1 else "?", "AppData", "Local",
                     "Programs", "OrvekaSignPad (%s)" % d.arch)


def machine_folder(d):
    return d.drive_c("Program Files (x86)" if d.arch == "x86" else "Program Files",
                     "OrvekaSignPad")


def free_port(d):
    """A free port for the bridge, as the user's setting Bridge-Port."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    d.wine("reg", "add", "HKCU\\Software\\ORVEKA", "/v", "Bridge-Port", "/t", "REG_SZ", "/d",
           str(port), "/f")
    return port


def ours_running(d):
    return [line for line in wine.prefix_processes(d.prefix) if "signpad" in line.lower()]


def launchers_running(d, folder):
    """How many launchers run from the (Windows) folder, and all of ours that run."""
    running = ours_running(d)
    launchers = [line for line in running if line.lower().startswith(
        (folder.rstrip("\\") + "\\signpad-bridge.exe").lower())]
    return len(launchers), running


def run_signpad(d, folder, *args):
    # From the installed folder, as a technician or the Run entry starts it.
    return d.wine(os.path.join(folder, "signpad.exe"), *args, cwd=folder)


def check_pad_call(d, folder, version):
    status, out = run_signpad(d, folder, "--version")
    d.expect("signpad.exe --version from the installed folder",
             status == 0 and out.strip() == "signpad " + version, out)
    status, out = run_signpad(d, folder, "config", "set", "model", "PDX-5020")
    d.expect("signpad.exe config set model", status == 0, out)
    status, out = run_signpad(d, folder, "keypad", "--port", str(CUSTOMER_PORT), "--timeout",
                              "60", "--json")
    start = out.find("{")
    report = json.loads(out[start:out.rfind("}") + 1]) if start >= 0 else {}
    number = report.get("outputs", {}).get("number", {}).get("text")
    d.expect("the installed signpad.exe reads the customer number from the pad on COM%d" %
             CUSTOMER_PORT, status == 0 and number == "12345", out)


def status_for(port, origin):
    """The HTTP status of the bridge's /v1/status for a page of this origin."""
    request = urllib.request.Request("http://127.0.0.1:%d/v1/status" % port,
                                     headers={"Origin": origin})
    try:
        with urllib.request.urlopen(request, timeout=10) as reply:
            return reply.status
    except urllib.error.HTTPError as error:
        return error.code


def wait_until(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and not condition():
        time.sleep(0.2)
    return condition()


def listening(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=2).close()
        return True
    except OSError:
        return False


def check_bridge_lets_in(d, port, origin, what):
    """The bridge on the port lets in a page of the origin and refuses another."""
    up = wait_until(lambda: listening(port), 60)
    d.expect("%s: the bridge listens" % what, up, str(ours_running(d)))
    if up:
        d.expect("%s: the bridge lets in a page of %s" % (what, origin),
                 status_for(port, origin) == 200)
        d.expect("%s: and refuses another origin" % what,
                 status_for(port, "https://elsewhere.example.com") == 403)


def check_run_entry_starts_the_bridge(d, run, port, origin, what):
    """Runs the Run entry's command line as a logon would, asks the bridge that its launcher
    started whether a page of the origin may call it, then stops the launcher."""
    parsed = re.match(r'^"([^"]+)"(.*)$', run or "")
    d.expect("%s: the Run entry is a quoted program and its arguments" % what, parsed is not None,
             str(run))
    if parsed is None:
        return
    # Not waited for: the launcher runs until it is stopped (and holds no pipe of ours).
    subprocess.Popen(["wine", parsed.group(1)] + shlex.split(parsed.group(2)),
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                     stdin=subprocess.DEVNULL, env=d.env())
    check_bridge_lets_in(d, port, origin, what)
    status, out = d.wine(parsed.group(1), "--stop")
    d.expect("%s: signpad-bridge.exe --stop ends the launcher and its bridge" % what,
             status == 0 and not ours_running(d) and not listening(port),
             "%d %s %s" % (status, out, ours_running(d)))


def check_nothing_of_the_product(d, what):
    d.expect("%s: no file, folder or shortcut left" % what, not d.left_behind(),
             "\n".join(d.left_behind()))
    for root in ("HKCU", "HKLM"):
        d.expect("%s: no Run entry in %s" % (what, root),
                 d.value(root + "\\" + RUN_KEY, "OrvekaSignPadBridge") is None)
        d.expect("%s: no installer marker in %s" % (what, root),
                 not d.key_exists(root + "\\Software\\ORVEKA\\Installer\\" + d.arch))
    d.expect("%s: no product registered" % what, d.products() == [], str(d.products()))


def per_user(d, earlier, later, earlier_version, later_version):
    port = free_port(d)
    status, out = d.msiexec("/i", earlier, "/qn", "BRIDGE_AUTOSTART=1", "BRIDGE_ORIGINS=" + ORIGIN)
    d.expect("silent per-user install of %s" % earlier_version, status == 0, out)
    folder = user_folder(d)
    d.expect("the files in the user's programs folder",
             all(os.path.isfile(os.path.join(folder, f)) for f in
                 ("OrvekaSignPad.dll", "signpad.exe", "signpad-bridge.exe", "LICENSE.txt",
                  "include/OrvekaSignPad.h")),
             str(os.listdir(os.path.dirname(folder)) if os.path.isdir(os.path.dirname(folder))
                 else "no programs folder"))
    run = d.value("HKCU\\" + RUN_KEY, "OrvekaSignPadBridge")
    d.expect("the Run entry starts the installed launcher, signpad-bridge.exe",
             run is not None and run.startswith('"') and run.endswith('signpad-bridge.exe"') and
             ("OrvekaSignPad (%s)" % d.arch) in run, str(run))
    d.expect("nothing in HKLM's Run key for a per-user install",
             d.value("HKLM\\" + RUN_KEY, "OrvekaSignPadBridge") is None)
    d.expect("Bridge-Origins in HKCU\\Software\\ORVEKA",
             d.value("HKCU\\Software\\ORVEKA", "Bridge-Origins") == ORIGIN)
    d.expect("the product registered once", d.products() == [earlier_version], str(d.products()))
    check_bridge_lets_in(d, port, ORIGIN, "per user, started by the install")
    d.expect("one launcher from the installed folder, and its bridge",
             launchers_running(d, d.windows_path(folder))[0] == 1 and
             len(ours_running(d)) == 2, str(ours_running(d)))
    check_pad_call(d, folder, later_version)

    status, out = d.msiexec("/i", later, "/qn")
    d.expect("silent upgrade to %s" % later_version, status == 0, out)
    d.expect("one product left, of the later version", d.products() == [later_version],
             str(d.products()))
    d.expect("the upgrade keeps the autostart it was not told about",
             d.value("HKCU\\" + RUN_KEY, "OrvekaSignPadBridge") == run)
    d.expect("the upgrade keeps the files in place",
             os.path.isfile(os.path.join(folder, "signpad.exe")))
    check_bridge_lets_in(d, port, ORIGIN, "after the upgrade")
    d.expect("after the upgrade one launcher runs, and its bridge",
             launchers_running(d, d.windows_path(folder))[0] == 1 and
             len(ours_running(d)) == 2, str(ours_running(d)))
    status, out = d.msiexec("/i", earlier, "/qn")
    d.expect("an earlier version over a later one is refused",
             status != 0 and d.products() == [later_version], "%d %s" % (status, out))

    status, out = d.msiexec("/x", later, "/qn")
    d.expect("silent removal", status == 0, out)
    d.expect("the removal stopped the bridge and its launcher",
             not ours_running(d) and not listening(port), str(ours_running(d)))
    check_nothing_of_the_product(d, "after a per-user removal")
    d.expect("the user's settings stay (Bridge-Origins, Sign-Model)",
             d.value("HKCU\\Software\\ORVEKA", "Bridge-Origins") == ORIGIN and
             d.value("HKCU\\Software\\ORVEKA", "Sign-Model") is not None)


def per_machine(d, later, later_version):
    port = free_port(d)
    status, out = d.msiexec("/i", later, "/qn", "ALLUSERS=1", "BRIDGE_AUTOSTART=1",
                            "BRIDGE_ORIGINS=" + MACHINE_ORIGINS)
    d.expect("silent per-machine install", status == 0, out)
    folder = machine_folder(d)
    d.expect("the files under Program Files", os.path.isfile(os.path.join(folder, "signpad.exe")),
             folder)
    run = d.value("HKLM\\" + RUN_KEY, "OrvekaSignPadBridge")
    d.expect("the Run entry for every user, the origins on its command line",
             run == '"%s\\signpad-bridge.exe" --origin "%s"' % (
                 "C:\\Program Files (x86)\\OrvekaSignPad" if d.arch == "x86"
                 else "C:\\Program Files\\OrvekaSignPad", MACHINE_ORIGINS), str(run))
    status, out = run_signpad(d, folder, "--version")
    d.expect("signpad.exe from Program Files", status == 0 and later_version in out, out)
    d.expect("a per-machine install starts no bridge (it may run as another account)",
             not ours_running(d), str(ours_running(d)))
    check_run_entry_starts_the_bridge(d, run, port, MACHINE_ORIGINS.split()[1], "per machine")

    status, out = d.msiexec("/x", later, "/qn", "REMOVE_SETTINGS=1")
    d.expect("silent removal with REMOVE_SETTINGS=1", status == 0, out)
    check_nothing_of_the_product(d, "after a per-machine removal")
    d.expect("REMOVE_SETTINGS=1 removes the user's settings too",
             not d.key_exists("HKCU\\Software\\ORVEKA"))


def version_of(path):
    return os.path.basename(path).split("-")[1]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--prefix", required=True, help="WINEPREFIX to use (created afresh)")
    parser.add_argument("--earlier", required=True, help="folder of the earlier version's MSIs")
    parser.add_argument("--later", required=True, help="folder of the later version's MSIs")
    parser.add_argument("--arch", choices=("x86", "x64"), action="append",
                        help="only this architecture (default both)")
    options = parser.parse_args()
    prefix = os.path.abspath(options.prefix)

    screen = wine.VirtualDisplay()
    stop = threading.Event()
    pads, server, failures = [], None, None
    try:
        wine.prepare_prefix(prefix, False, 300, screen.name)
        subprocess.run(["wineserver", "-p"], env=wine.wine_env(prefix, screen.name), timeout=60,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        pads = wine.make_pads()
        wine.link_ports(prefix, pads)
        server = threading.Thread(target=wine.serve, args=(pads, stop), daemon=True)
        server.start()
        # The packages sit on drive C, as on a share a deployment tool reads.
        copies = os.path.join(prefix, "drive_c", "packages")
        os.makedirs(copies, exist_ok=True)
        failures = []
        for arch in options.arch or ("x86", "x64"):
            d = Deployment(prefix, screen.name, arch)
            paths = {}
            for which, folder in (("earlier", options.earlier), ("later", options.later)):
                source = package(folder, arch)
                target = os.path.join(copies, which + "-" + os.path.basename(source))
                with open(source, "rb") as i, open(target, "wb") as o:
                    o.write(i.read())
                paths[which] = "C:\\packages\\" + os.path.basename(target)
                paths[which + "_version"] = version_of(source)
            per_user(d, paths["earlier"], paths["later"], paths["earlier_version"],
                     paths["later_version"])
            per_machine(d, paths["later"], paths["later_version"])
            failures += ["%s: %s" % (arch, f) for f in d.failures]
    except subprocess.TimeoutExpired as error:
        print("msi_under_wine: no result: %s" % error, file=sys.stderr)
        failures = None
    finally:
        stop.set()
        if server:
            server.join(timeout=5)
        subprocess.run(["wineserver", "-k"], env=wine.wine_env(prefix, screen.name), timeout=60,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wine.unlink_ports(prefix, pads)
        screen.stop()
    if failures is None:
        return 1
    if failures:
        print("msi_under_wine: %d check(s) failed" % len(failures))
        return 1
    print("msi_under_wine: all checks hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
