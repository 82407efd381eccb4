// Calls whose connection is dropped at a random moment, through a TCP relay that cuts both ends
// as a failing network would: every call's promise settles once, with its outcome; the pad saw
// each request once (the simulator's frame log). Then the re-attach's latency: from the new
// socket's open to the first buffered event, with none missing or doubled. Figures printed.
import assert from "node:assert/strict";
import net from "node:net";
import { test } from "node:test";

import { OrvekaPad } from "../src/orveka-signpad.js";
import { Bridge, WebSocket, opened, rawSocket } from "./bridge_fixture.mjs";

const CALLS = Number(process.env.ORVEKA_CHAOS_CALLS ?? 30);

// A relay from a port of its own to the bridge; cut() ends every connection through it.
async function relay(port) {
  const pairs = new Set();
  const server = net.createServer((client) => {
    const upstream = net.connect(port, "127.0.0.1");
    const pair = [client, upstream];
    pairs.add(pair);
    const end = () => {
      pairs.delete(pair);
      client.destroy();
      upstream.destroy();
    };
    client.on("error", end).on("close", end);
    upstream.on("error", end).on("close", end);
    client.pipe(upstream);
    upstream.pipe(client);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: "ws://127.0.0.1:" + server.address().port + "/v1",
    cut() {
      const cut = pairs.size;
      for (const [client, upstream] of [...pairs]) {
        client.destroy();
        upstream.destroy();
      }
      return cut;
    },
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const ROUNDS = Number(process.env.ORVEKA_REATTACH_ROUNDS ?? 15);

// A signature or an entry takes the simulated customer a second or two.
test(CALLS + " calls with their connection dropped at a random moment", { timeout: 60000 + CALLS * 5000 }, async () => {
  const bridge = await Bridge.start({ trace: true });
  const net_ = await relay(bridge.port);
  const pad = await OrvekaPad.connect({ url: net_.url, WebSocket, token: bridge.token });
  const kinds = [
    ["sign", () => pad.sign({ amount: "4200" }), (r) => r.result > 0],
    ["keypad", () => pad.keypad(), (r) => r.number === "1234"],
    ["eb", () => pad.eb({ export: "ResEbTermInstal", args: ["chaos"] }), (r) => r.result === 0],
  ];
  // What one undisturbed call of each kind shows in the frame log.
  const framesOf = {};
  const durationOf = {};
  for (const [name, run] of kinds) {
    const seen = bridge.requestsSeen();
    const started = Date.now();
    await run();
    durationOf[name] = Date.now() - started;
    framesOf[name] = bridge.requestsSeen() - seen;
  }
  const seenBefore = bridge.requestsSeen();
  let expectedFrames = 0;
  let drops = 0;
  let settled = 0;
  const outcomes = new Map();
  const started = Date.now();
  for (let i = 0; i < CALLS; i++) {
    const [name, run, good] = kinds[i % kinds.length];
    expectedFrames += framesOf[name];
    let settles = 0;
    const call = run().then(
      (result) => (settles++, settled++, outcomes.set(i, { name, ok: good(result) })),
      (error) => (settles++, settled++, outcomes.set(i, { name, ok: false, error: error.name + ": " + error.line })),
    );
    // A drop somewhere in the call's usual time, sometimes two.
    await sleep(Math.random() * durationOf[name]);
    drops += net_.cut() > 0 ? 1 : 0;
    if (Math.random() < 0.2) {
      await sleep(Math.random() * 150);
      drops += net_.cut() > 0 ? 1 : 0;
    }
    await call;
    assert.equal(settles, 1);
  }
  const seconds = (Date.now() - started) / 1000;
  await sleep(300);
  const failed = [...outcomes.values()].filter((o) => !o.ok);
  const frames = bridge.requestsSeen() - seenBefore;
  console.log("chaos: " + CALLS + " calls, " + drops + " connections dropped mid-call, " + settled +
    " outcomes settled, " + failed.length + " failed, pad requests " + frames + " (expected " +
    expectedFrames + "), " + seconds.toFixed(1) + " s");
  assert.deepEqual(failed, []);
  assert.equal(settled, CALLS);
  assert.equal(frames, expectedFrames, "the pad saw a request twice or not at all");
  pad.close();
  await net_.close();
  await bridge.stop();
});

test("re-attach latency: the new socket's open to the first buffered event", { timeout: 60000 + ROUNDS * 5000 }, async () => {
  const bridge = await Bridge.start();
  const latencies = [];
  for (let round = 0; round < ROUNDS; round++) {
    const callId = "latency-" + round;
    const first = rawSocket(bridge);
    await opened(first);
    const before = [];
    const penSeen = new Promise((resolve) =>
      first.on("message", (data) => {
        const message = JSON.parse(String(data));
        if (message.method !== "event") return;
        before.push(message.params.seq);
        if (message.params.kind === "pen" && before.length > 20) resolve();
      }),
    );
    first.send(JSON.stringify({ jsonrpc: "2.0", id: 1, method: "sign", params: { amount: "10", callId } }));
    await penSeen;
    first.terminate();
    await sleep(50); // events keep coming into the bridge's buffer meanwhile
    const second = rawSocket(bridge);
    const rest = [];
    let openedAt = 0;
    let firstEventAt = 0;
    const done = new Promise((resolve) =>
      second.on("message", (data) => {
        const message = JSON.parse(String(data));
        if (message.method === "event") {
          if (!firstEventAt) firstEventAt = performance.now();
          rest.push(message.params.seq);
        } else if (message.id === 2) resolve(message);
      }),
    );
    second.on("open", () => {
      openedAt = performance.now();
      second.send(JSON.stringify({ jsonrpc: "2.0", id: 2, method: "attach", params: { callId, afterSeq: before.at(-1) } }));
    });
    const reply = await done;
    assert.ok(reply.result.result > 0);
    const all = [...before, ...rest];
    assert.deepEqual(all, all.map((_, i) => i + 1), "an event missing or doubled");
    latencies.push(firstEventAt - openedAt);
    second.close();
  }
  latencies.sort((a, b) => a - b);
  const median = latencies[Math.floor(latencies.length / 2)];
  console.log("re-attach: first buffered event after the new socket's open, median " + median.toFixed(2) +
    " ms, max " + latencies.at(-1).toFixed(2) + " ms over " + ROUNDS + " rounds");
  await bridge.stop();
});
