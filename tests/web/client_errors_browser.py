#!/usr/bin/env python3
"""The JavaScript client's connection errors in a real browser (Debian's chromium, headless,
through chromedriver and Selenium), each from its real cause, against signpad serve:

  client_errors_browser.py SIGNPAD

- a page of an allowed origin connects and calls;
- a page whose address space is overridden to public (--ip-address-space-overrides), with the
  local network access permission not given: LocalNetworkBlocked, and probe() says "prompt";
- a page of an origin not in Bridge-Origins: NotAllowed;
- nothing listening at the bridge's address: BridgeUnreachable.
Exit status: 0 when every check holds, else 1.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

from page_server import free_port, page_server

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

PAGE = """<!doctype html><meta charset="utf-8"><title>client errors</title><pre id="out"></pre>
<script type="module">
import { OrvekaPad } from "./orveka-signpad.js";
const bridge = new URLSearchParams(location.search).get("bridge");
const url = "ws://127.0.0.1:" + bridge + "/v1";
const answer = {};
try {
  const pad = await OrvekaPad.connect({ url, connectTimeout: 600 });
  answer.connected = true;
  answer.version = (await pad.version()).version;
  pad.close();
} catch (error) {
  answer.error = error.name;
  answer.line = error.line;
}
answer.probe = await OrvekaPad.probe({ url });
document.getElementById("out").textContent = JSON.stringify(answer);
</script>
"""



def browser(profile, public_port):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for flag in ("--headless", "--disable-gpu", "--no-first-run", "--disable-sync",
                 "--disable-background-networking", "--user-data-dir=" + profile,
                 "--ip-address-space-overrides=127.0.0.1:%d=public" % public_port):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver")
    return webdriver.Chrome(service=service, options=options)


def main():
    program = sys.argv[1]
    folder = tempfile.mkdtemp(prefix="orveka-client-errors-")
    site = os.path.join(folder, "site")
    os.makedirs(site)
    shutil.copy(os.path.join(ROOT, "bindings/js/src/orveka-signpad.js"), site)
    with open(os.path.join(site, "index.html"), "w") as page:
        page.write(PAGE)
    allowed, public, foreign = page_server(site), page_server(site), page_server(site)
    env = dict(os.environ, ORVEKA_CONFIG_DIR=os.path.join(folder, "settings"))
    origins = ["http://127.0.0.1:%d" % s.server_address[1] for s in (allowed, public)]
    serve = subprocess.Popen([program, "serve", "--port", "0", "--origin", origins[0], "--origin",
                              origins[1]], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    bridge = int(serve.stdout.readline().strip().rsplit(":", 1)[1].strip("/"))
    failures = []

    def expect(what, condition, detail):
        print("%s: %s" % ("ok" if condition else "FAILED", what), flush=True)
        if not condition:
            failures.append(what)
            print("  " + json.dumps(detail))

    driver = None
    try:
        driver = browser(os.path.join(folder, "profile"), public.server_address[1])
        wait = WebDriverWait(driver, 30)

        def run(server, bridge_port):
            driver.get("http://127.0.0.1:%d/index.html?bridge=%d" % (server.server_address[1],
                                                                    bridge_port))
            wait.until(lambda d: d.find_element("id", "out").text)
            return json.loads(driver.find_element("id", "out").text)

        answer = run(allowed, bridge)
        expect("an allowed origin connects", answer.get("connected") is True, answer)
        expect("probe: up, allowed, the version", answer["probe"]["up"] and
               answer["probe"]["allowed"] and answer["probe"].get("version"), answer)
        answer = run(public, bridge)
        expect("a public page without the permission: LocalNetworkBlocked",
               answer.get("error") == "LocalNetworkBlocked", answer)
        # Not given yet ("prompt"), or refused by the headless browser after the first try.
        expect("probe: the permission not given, the bridge not reached",
               answer["probe"]["permission"] in ("prompt", "denied") and
               not answer["probe"]["up"], answer)
        answer = run(foreign, bridge)
        expect("an origin not in Bridge-Origins: NotAllowed", answer.get("error") == "NotAllowed",
               answer)
        answer = run(allowed, free_port())
        expect("no bridge: BridgeUnreachable", answer.get("error") == "BridgeUnreachable", answer)
        expect("probe: down", answer["probe"]["up"] is False, answer)
    except Exception as error:  # a check that cannot be made is a failure too
        expect("the checks run (%s: %s)" % (type(error).__name__, error), False, {})
    finally:
        if driver is not None:
            driver.quit()
        serve.terminate()
        serve.communicate(timeout=10)
        for server in (allowed, public, foreign):
            server.shutdown()
        shutil.rmtree(folder, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
