// signpad serve as a service: the pad's port from Bridge-PadPort, and SIGHUP reading the
// settings again (origins, pad port) with a call under way kept.
import assert from "node:assert/strict";
import { test } from "node:test";

import { NotAllowed, OrvekaPad } from "../src/orveka-signpad.js";
import { Bridge, WebSocket } from "./bridge_fixture.mjs";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

test("Bridge-PadPort and SIGHUP: new origins and pad port, the running signature undisturbed", async () => {
  const bridge = await Bridge.start({ padPortSetting: "COM9" });
  assert.throws(() => bridge.signpad(["config", "set", "bridge-pad-port", "COM256"]), /1 to 255/);
  const local = await OrvekaPad.connect({ url: bridge.url, WebSocket, token: bridge.token });
  assert.equal((await local.status()).port, 9);
  const page = "https://till.example";
  class Page extends WebSocket {
    constructor(url, protocol) {
      super(url, protocol, { origin: page });
    }
  }
  await assert.rejects(OrvekaPad.connect({ url: bridge.url, WebSocket: Page }), NotAllowed);

  bridge.signpad(["config", "set", "bridge-pad-port", "3"]);
  bridge.signpad(["config", "set", "bridge-origins", page]);
  let opened;
  const windowOpened = new Promise((resolve) => (opened = resolve));
  const events = [];
  const signing = local.sign({ amount: "500", port: 3, onEvent: (e) => (events.push(e), e.kind === "windowOpened" && opened()) });
  await windowOpened;
  bridge.serve.kill("SIGHUP");
  for (let i = 0; i < 50 && !/settings read again/.test(bridge.log); i++) await sleep(20);
  assert.match(bridge.log, /settings read again: 1 origin\(s\) allowed, calls on COM3/);
  const signature = await signing;
  assert.ok(signature.result > 0);
  assert.equal(events.at(-1).kind, "callEnded");
  assert.equal(bridge.serve.exitCode, null); // SIGHUP no longer ends it
  // The connection made before the change sees the new port; the page is let in now.
  assert.equal((await local.keypad()).number, "1234");
  const pagePad = await OrvekaPad.connect({ url: bridge.url, WebSocket: Page });
  assert.equal((await pagePad.status()).port, 3);
  pagePad.close();
  local.close();
  await bridge.stop();
});
