// 1000 connect, call, disconnect cycles against the simulated pad: every call answered, and
// the bridge's memory and open files do not grow.
import assert from "node:assert/strict";
import { test } from "node:test";

import { OrvekaPad } from "../src/orveka-signpad.js";
import { Bridge, WebSocket } from "./bridge_fixture.mjs";

const CYCLES = Number(process.env.ORVEKA_SOAK_CYCLES ?? 1000);

test(CYCLES + " connect/call/disconnect cycles", { timeout: 600000 }, async () => {
  const bridge = await Bridge.start();
  const picture = Buffer.alloc(1086);
  picture.write("BM");
  const cycle = async () => {
    const pad = await OrvekaPad.connect({ url: bridge.url, WebSocket, token: bridge.token, reconnect: false });
    const answer = await pad.eb({ export: "ResEbTermInstal", args: ["soak"] });
    assert.equal(answer.result, 0);
    pad.close();
  };
  for (let i = 0; i < 50; i++) await cycle();  // the allocator's pools settle first
  const before = bridge.usage();
  for (let i = 0; i < CYCLES; i++) await cycle();
  await new Promise((resolve) => setTimeout(resolve, 200));
  const afterwards = bridge.usage();
  console.log("bridge RSS " + before.rssKb + " kB -> " + afterwards.rssKb + " kB, open files " +
    before.files + " -> " + afterwards.files);
  assert.ok(afterwards.files <= before.files, "open files grew");
  // Under AddressSanitizer freed memory stays in its quarantine: RSS grows by design there.
  if (!process.env.ORVEKA_BRIDGE_SANITIZED) {
    assert.ok(afterwards.rssKb - before.rssKb < 2048, "RSS grew by " + (afterwards.rssKb - before.rssKb) + " kB");
  }
  await bridge.stop();
});
