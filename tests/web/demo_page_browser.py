#!/usr/bin/env python3
"""The demo page of signpad serve in a real browser: Debian's chromium, headless, driven by
chromedriver through Selenium, against signpad serve and signpad sim.

  demo_page_browser.py SIGNPAD SCREENSHOT.png

Checked: served with serve --demo, whose second line is the page's address with the token in
its fragment; without the token the page is refused; with it the page connects; a signature is drawn live on its canvas (not blank after the
strokes) and its PNG and SVG results appear; the keypad's number and a card read show; a bad
amount shows its error line; a call from a second tab while the first tab signs is refused
as busy; a tab closed mid-signature cancels its call and the next call works. The screenshot is
kept and its path printed. Exit status: 0 when every check holds, else 1.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

WAIT_SECONDS = 30


def signpad(program, env, *args, stdin=None):
    return subprocess.run([program, *args], env=env, input=stdin, text=True, check=True,
                          capture_output=True).stdout


def start(program, env, *args):
    child = subprocess.Popen([program, *args], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    first = child.stdout.readline().strip()
    if not first:
        raise RuntimeError("%s %s did not start: %s" % (program, args[0], child.stderr.read()))
    return child, first


def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--window-size=1000,1200", "--user-data-dir=" + profile):
        options.add_argument(flag)
    # Chromium's sandbox needs user namespaces that root (as in CI containers) does not get.
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver")
    return webdriver.Chrome(service=service, options=options)


def dark_pixels(driver):
    """How many pixels of the page's live canvas are inked."""
    return driver.execute_script("""
        const c = document.getElementById('live');
        const pixels = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let dark = 0;
        for (let i = 0; i < pixels.length; i += 4) if (pixels[i] < 128) dark++;
        return dark;""")


class Checks:
    def __init__(self):
        self.failures = []

    def expect(self, what, condition, detail=""):
        print("%s: %s" % ("ok" if condition else "FAILED", what), flush=True)
        if not condition:
            self.failures.append(what)
            if detail:
                print(detail)


def main():
    program, screenshot = sys.argv[1], os.path.abspath(sys.argv[2])
    folder = tempfile.mkdtemp(prefix="orveka-demo-page-")
    env = dict(os.environ, ORVEKA_CONFIG_DIR=os.path.join(folder, "settings"), ORVEKA_UI="headless")
    signpad(program, env, "config", "set", "model", "PDX-5000")
    signpad(program, env, "config", "set", "sign-key", stdin="0123456789ABCDEF\n")
    signpad(program, env, "config", "set", "master-key", stdin="FEDCBA9876543210\n")
    sim, _ = start(program, env, "sim", "--write-setting", "COM3", "--quiet")
    serve, address = start(program, env, "serve", "--port", "0", "--pad-port", "3", "--demo")
    # The second line: the demo page's address, with the token in its fragment.
    page = serve.stdout.readline().strip()
    checks = Checks()
    driver = None
    try:
        driver = browser(os.path.join(folder, "profile"))
        wait = WebDriverWait(driver, WAIT_SECONDS)
        checks.expect("serve --demo prints the page's address with the token",
                      page.startswith(address + "demo/#token="), page)
        # Without the token the bridge's own page is refused, whatever Origin it has.
        driver.get(address + "demo/")
        wait.until(lambda d: d.find_element(By.ID, "state").text == "closed")
        checks.expect("the page without the token is refused",
                      "needs the token" in driver.find_element(By.ID, "errors").text,
                      driver.find_element(By.ID, "errors").text)
        driver.execute_script("sessionStorage.clear()")
        driver.get("about:blank")  # else the fragment alone would not load the page again
        driver.get(page)
        first_tab = driver.current_window_handle
        wait.until(lambda d: d.find_element(By.ID, "state").text == "open")
        checks.expect("the page connects to the bridge", True)

        driver.find_element(By.ID, "sign").click()
        wait.until(lambda d: d.execute_script(
            "return document.getElementById('png').naturalWidth > 0"))
        inked = dark_pixels(driver)
        checks.expect("the canvas holds the live strokes (%d dark pixels)" % inked, inked > 100)
        checks.expect("the PNG result appears", driver.execute_script(
            "return document.getElementById('png').naturalWidth") == 128)
        wait.until(lambda d: d.execute_script(
            "return document.getElementById('svg').naturalWidth > 0"))
        checks.expect("the SVG result appears", True)

        driver.find_element(By.ID, "keypad").click()
        wait.until(lambda d: "number" in d.find_element(By.ID, "keypad-result").text)
        checks.expect("the keypad's number shows",
                      driver.find_element(By.ID, "keypad-result").text == "number: 1234")
        driver.find_element(By.ID, "card").click()
        wait.until(lambda d: d.find_element(By.ID, "card-result").text.startswith("card:"))
        checks.expect("the card read shows", driver.find_element(By.ID, "card-result").text)
        driver.save_screenshot(screenshot)

        amount = driver.find_element(By.ID, "amount")
        amount.clear()
        amount.send_keys("12,000")
        driver.find_element(By.ID, "sign").click()
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "#errors li"))
        line = driver.find_element(By.CSS_SELECTOR, "#errors li").text
        checks.expect("a bad amount shows its error line", "amount" in line, line)
        amount.clear()
        amount.send_keys("5000")

        # A reload mid-signature: the page re-attaches by the callId it kept and draws the rest.
        driver.execute_script("document.getElementById('png').removeAttribute('src')")
        driver.find_element(By.ID, "sign").click()
        wait.until(lambda d: d.execute_script(
            "return sessionStorage.getItem('orveka-demo-signature') !== null"))
        time.sleep(0.5)
        driver.refresh()
        wait.until(lambda d: d.execute_script(
            "return document.getElementById('png').naturalWidth > 0"))
        inked = dark_pixels(driver)
        checks.expect("a tab reloaded mid-signature re-attaches and draws the strokes (%d dark "
                      "pixels)" % inked, inked > 100)
        checks.expect("the reloaded tab shows the signature's result", "signed:" in
                      driver.find_element(By.ID, "sign-result").text)

        # A second tab: refused as busy while the first one signs.
        driver.switch_to.new_window("tab")
        second_tab = driver.current_window_handle
        driver.get(page)
        wait.until(lambda d: d.find_element(By.ID, "state").text == "open")
        driver.switch_to.window(first_tab)
        driver.find_element(By.ID, "sign").click()
        time.sleep(0.3)
        driver.switch_to.window(second_tab)
        driver.find_element(By.ID, "keypad").click()
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "#errors li"))
        line = driver.find_element(By.CSS_SELECTOR, "#errors li").text
        checks.expect("a second tab's call is refused as busy", line.startswith("Busy"), line)

        # The first tab closed while its customer signs: the call is cancelled, the next works.
        driver.switch_to.window(first_tab)
        driver.close()
        driver.switch_to.window(second_tab)
        deadline = time.time() + WAIT_SECONDS
        number = ""
        while time.time() < deadline and number != "number: 1234":
            driver.find_element(By.ID, "keypad").click()
            time.sleep(0.2)
            wait.until(lambda d: "waiting" not in d.find_element(By.ID, "keypad-result").text)
            number = driver.find_element(By.ID, "keypad-result").text
        checks.expect("after the tab closed mid-signature the next call works",
                      number == "number: 1234", number)
    except Exception as error:  # a check that cannot even be made is a failure too
        checks.expect("the page works in the browser (%s: %s)" % (type(error).__name__, error),
                      False)
        if driver is not None:
            driver.save_screenshot(screenshot)
    finally:
        if driver is not None:
            driver.quit()
        serve.terminate()
        log = serve.communicate(timeout=10)[1]
        sim.terminate()
        sim.communicate(timeout=10)
        shutil.rmtree(folder, ignore_errors=True)
    # A closed tab's call waits its resumeMs for a re-attach, then is cancelled (or has ended).
    checks.expect("the bridge kept the closed tab's call for a re-attach",
                  "kept 5000 ms for a re-attach" in log, log)
    print("screenshot: " + screenshot)
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
