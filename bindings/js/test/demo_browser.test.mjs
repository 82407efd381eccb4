// signpad demo --browser: the simulated pad, the bridge and demonstration keys in a temporary
// settings folder; its demo page's origin signs; Ctrl-C (SIGINT) ends it all and leaves nothing.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { test } from "node:test";

import { OrvekaPad } from "../src/orveka-signpad.js";
import { SIGNPAD, WebSocket } from "./bridge_fixture.mjs";

test("signpad demo --browser serves its page and a signature, and Ctrl-C leaves nothing", async () => {
  const scratch = mkdtempSync(join(tmpdir(), "orveka-demo-browser-"));
  const env = { ...process.env, TMPDIR: scratch };
  delete env.ORVEKA_CONFIG_DIR;
  delete env.DISPLAY;
  const demo = spawn(SIGNPAD, ["demo", "--browser"], { env, stdio: ["ignore", "pipe", "pipe"] });
  const page = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("no demo page address")), 10000);
    createInterface({ input: demo.stdout }).on("line", (line) => {
      // The page's token comes in the fragment, which a browser never sends to the server.
      const found = /^demo page: (http:\/\/127\.0\.0\.1:\d+\/demo\/)#token=([0-9a-f]{64})$/.exec(line);
      if (found) {
        clearTimeout(timer);
        resolve({ address: found[1], token: found[2] });
      }
    });
  });
  assert.match(await (await fetch(page.address)).text(), /<html/);
  const origin = new URL(page.address).origin;
  // As the demo page does: its own origin, and the token from the fragment.
  class DemoPage extends WebSocket {
    constructor(url, protocol) {
      super(url, protocol, { origin, headers: { Authorization: "Bearer " + page.token } });
    }
  }
  const pad = await OrvekaPad.connect({ url: origin.replace("http:", "ws:") + "/v1", WebSocket: DemoPage });
  const signature = await pad.sign({ amount: "5000" });
  assert.ok(signature.result > 0);
  assert.equal((await pad.keypad()).number, "1234");
  assert.equal((await pad.rf({ amount: "1000" })).card, "1234");
  assert.equal((await pad.status()).model, "PDX-5000");
  pad.close();
  const ended = new Promise((resolve) => demo.once("exit", (code) => resolve(code)));
  demo.kill("SIGINT");
  assert.equal(await ended, 0);
  assert.deepEqual(readdirSync(scratch), []); // the settings folder and the bridge's files gone
  rmSync(scratch, { recursive: true, force: true });
});
