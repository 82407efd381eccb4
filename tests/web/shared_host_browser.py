#!/usr/bin/env python3
"""A shared host in a real browser: user B's page, in headless chromium run as B, opens the
well-known port that user A's bridge holds, and is pointed to B's own bridge.

  shared_host_browser.py SIGNPAD

Run as root: A is root, B is nobody (setpriv runs B's bridge, B's simulated pad, and
chromedriver with its chromium). A's bridge listens on a free port named as the well-known one;
B's on a port of its own, registered in a sticky folder of the test's, the page's origin allowed.
The page connects to A's port with the JavaScript client and makes a keypad call; it probes A's
port too (a page cannot read the status's redirect, so the client asks a WebSocket for the
pointer). Checked: both reach B's bridge, and A's bridge logs the pointers.
Exit status: 0 when every check holds (or, not run as root, none is made), else 1.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

from page_server import free_port, page_server

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]

PAGE = """<!doctype html><meta charset="utf-8"><title>shared host</title><pre id="out"></pre>
<script type="module">
import { OrvekaPad } from "./orveka-signpad.js";
const url = "ws://127.0.0.1:" + new URLSearchParams(location.search).get("bridge") + "/v1";
const answer = {};
try {
  const pad = await OrvekaPad.connect({ url, connectTimeout: 3000 });
  answer.bridgeUrl = pad.bridgeUrl;
  answer.listenPort = (await pad.status()).listenPort;
  answer.number = (await pad.keypad()).number;
  pad.close();
} catch (error) {
  answer.error = error.name + ": " + error.message;
}
answer.probe = await OrvekaPad.probe({ url });
document.getElementById("out").textContent = JSON.stringify(answer);
</script>
"""



def folder_of(parent, name, uid):
    path = os.path.join(parent, name)
    os.makedirs(path)
    os.chown(path, uid, uid)
    return path


class User:
    """One user's settings, simulated pad on COM3 and bridge."""

    def __init__(self, program, settings, run_dir, prefix, serve_args):
        self.env = dict(os.environ, ORVEKA_CONFIG_DIR=settings, ORVEKA_UI="headless",
                        ORVEKA_BRIDGE_RUN_DIR=run_dir)
        self.prefix = prefix
        for args, given in ((["config", "set", "model", "PDX-5000"], None),
                            (["config", "set", "sign-key"], "0123456789ABCDEF\n")):
            subprocess.run(prefix + [program] + args, env=self.env, input=given, text=True,
                           check=True, capture_output=True, timeout=10)
        self.sim = subprocess.Popen(prefix + [program, "sim", "--write-setting", "COM3", "--quiet"],
                                    env=self.env, stdout=subprocess.PIPE, text=True)
        self.sim.stdout.readline()
        self.log = tempfile.TemporaryFile("w+")
        self.serve = subprocess.Popen(prefix + [program, "serve", "--pad-port", "3"] + serve_args,
                                      env=self.env, stdout=subprocess.PIPE, stderr=self.log,
                                      text=True)
        self.port = int(self.serve.stdout.readline().strip().rsplit(":", 1)[1].strip("/"))

    def log_text(self):
        self.log.seek(0)
        return self.log.read()

    def stop(self):
        for child in (self.serve, self.sim):
            child.terminate()
            child.communicate(timeout=10)


def program_for_nobody(program, folder):
    """signpad as nobody can run it: itself, or (a checkout in a private folder, as mktemp -d
    makes) a copy with its library beside it in the test's folder, which everyone may read."""
    if subprocess.run(NOBODY + ["test", "-r", program]).returncode == 0:
        return program
    copies = folder_of(folder, "programs", 0)
    libraries = subprocess.run(["ldd", program], capture_output=True, text=True).stdout
    library = re.search(r"(libOrvekaSignPad\.so\.\d+) => (\S+)", libraries)
    if library:
        shutil.copy(library.group(2), os.path.join(copies, library.group(1)))
    shutil.copy(program, os.path.join(copies, "signpad.bin"))
    runner = os.path.join(copies, "signpad")
    with open(runner, "w") as script:
        script.write("#!/bin/sh\nLD_LIBRARY_PATH='%s' exec '%s/signpad.bin' \"$@\"\n" % (copies, copies))
    os.chmod(runner, 0o755)
    return runner


def browser_as_nobody(folder):
    """chromedriver and its chromium as nobody, through a wrapper selenium starts."""
    profile = folder_of(folder, "profile", 65534)
    wrapper = os.path.join(folder, "chromedriver-as-nobody")
    with open(wrapper, "w") as script:
        script.write("#!/bin/sh\nexec %s env HOME=%s %s \"$@\"\n" % (
            " ".join(NOBODY), profile, shutil.which("chromedriver") or "/usr/bin/chromedriver"))
    os.chmod(wrapper, 0o755)
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for flag in ("--headless", "--disable-gpu", "--no-first-run", "--disable-sync",
                 "--disable-background-networking", "--no-sandbox",
                 "--user-data-dir=" + os.path.join(profile, "chromium")):
        options.add_argument(flag)
    return webdriver.Chrome(service=Service(wrapper), options=options)


def main():
    if os.geteuid() != 0:
        print("skipped: needs root (user B is nobody, through setpriv)")
        return 0
    program = os.path.abspath(sys.argv[1])
    folder = tempfile.mkdtemp(prefix="orveka-shared-host-")
    os.chmod(folder, 0o755)
    site = folder_of(folder, "site", 0)
    shutil.copy(os.path.join(ROOT, "bindings/js/src/orveka-signpad.js"), site)
    with open(os.path.join(site, "index.html"), "w") as page:
        page.write(PAGE)
    run_dir = folder_of(folder, "run", 0)
    os.chmod(run_dir, 0o1777)
    pages = page_server(site)
    origin = "http://127.0.0.1:%d" % pages.server_address[1]
    well_known = free_port()
    failures = []

    def expect(what, condition, detail):
        print("%s: %s" % ("ok" if condition else "FAILED", what), flush=True)
        if not condition:
            failures.append(what)
            print("  " + json.dumps(detail))

    users = []
    driver = None
    try:
        a = User(program, folder_of(folder, "a", 0), run_dir, [],
                 ["--port", str(well_known), "--well-known-port", str(well_known)])
        users.append(a)
        b = User(program_for_nobody(program, folder), folder_of(folder, "b", 65534), run_dir, NOBODY,
                 ["--port", "0", "--origin", origin])
        users.append(b)
        driver = browser_as_nobody(folder)
        driver.get("%s/index.html?bridge=%d" % (origin, well_known))
        WebDriverWait(driver, 30).until(lambda d: d.find_element("id", "out").text)
        answer = json.loads(driver.find_element("id", "out").text)
        pointed = "ws://127.0.0.1:%d/v1" % b.port
        expect("B's page at A's port is pointed to B's bridge and its call reaches B's pad",
               answer.get("bridgeUrl") == pointed and answer.get("listenPort") == b.port and
               answer.get("number") == "1234", answer)
        probe = answer.get("probe", {})
        expect("B's page's probe of A's port: B's bridge, up and allowed",
               probe.get("up") and probe.get("allowed") and probe.get("bridgeUrl") == pointed,
               answer)
        deadline = time.monotonic() + 3
        line = "pointed a connection of another user (uid 65534) to its own bridge on port %d" % (
            b.port)
        while line not in a.log_text() and time.monotonic() < deadline:
            time.sleep(0.05)
        expect("A's bridge logs the pointers it gave, and served B nothing else",
               line in a.log_text() and not re.search(r"connection \d+ opened", a.log_text()),
               a.log_text()[-800:])
    except Exception as error:  # a check that cannot be made is a failure too
        expect("the checks run (%s: %s)" % (type(error).__name__, error), False, {})
    finally:
        if driver is not None:
            driver.quit()
        for user in users:
            user.stop()
        pages.shutdown()
        shutil.rmtree(folder, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
