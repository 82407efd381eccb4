// The client's own handling of calls: an id and event routing for each, a busy refusal that
// leaves the running signature's events flowing, replays, deadlines, AbortSignal and timeout,
// a page reload's re-attach, and each error class from a real cause.
import assert from "node:assert/strict";
import net from "node:net";
import { after, before, describe, test } from "node:test";

import {
  BridgeUnreachable, Busy, Cancelled, Expired, NotAllowed, OrvekaPad, TooManyConnections, UnknownCall,
} from "../src/orveka-signpad.js";
import { Bridge, WebSocket } from "./bridge_fixture.mjs";

const until = (predicate) => {
  let reached;
  const promise = new Promise((resolve) => (reached = resolve));
  return { promise, onEvent: (e) => predicate(e) && reached(e) };
};

describe("the client's calls", () => {
  let bridge;
  let pad;
  before(async () => {
    bridge = await Bridge.start();
    pad = await OrvekaPad.connect({ url: bridge.url, WebSocket, token: bridge.token });
  });
  after(async () => {
    pad.close();
    await bridge.stop();
  });

  test("a refused busy call with onEvent leaves the running signature's events flowing", async () => {
    const events = [];
    let refusedAt = -1;
    const open = until((e) => e.kind === "windowOpened");
    const signing = pad.sign({ amount: "900", onEvent: (e) => (events.push(e), open.onEvent(e)) });
    await open.promise;
    const strayEvents = [];
    await assert.rejects(pad.keypad({ onEvent: (e) => strayEvents.push(e) }), Busy);
    refusedAt = events.length;
    const signature = await signing;
    assert.ok(events.slice(refusedAt).some((e) => e.kind === "pen"), "no pen events after the refusal");
    assert.equal(events.at(-1).kind, "callEnded");
    assert.equal(events.filter((e) => e.kind === "pen").length, signature.points.strokes.flatMap((s) => s.points).length);
    assert.deepEqual(strayEvents, []);
  });

  test("the same callId twice: one exchange, the second marked replayed with the same outcome", async () => {
    const callId = "client-replay-1";
    const first = await pad.eb({ export: "ResEbTermInstal", args: ["r"], callId });
    const second = await pad.eb({ export: "ResEbTermInstal", args: ["r"], callId });
    assert.equal(first.replayed, undefined);
    assert.equal(second.replayed, true);
    assert.equal(JSON.stringify(second), JSON.stringify(first));
    assert.equal((await pad.callStatus(callId)).state, "done");
  });

  test("a notAfter gone by is Expired", async () => {
    await assert.rejects(pad.sign({ amount: "1", notAfter: Date.now() - 10 }), (e) => e instanceof Expired && e.code === -32004);
  });

  test("a reloaded page re-attaches by the id it kept and gets the rest of the strokes", async () => {
    const callId = "reload-" + Date.now();
    const tab = await OrvekaPad.connect({ url: bridge.url, WebSocket, token: bridge.token });
    const before = [];
    const pen = until((e) => e.kind === "pen");
    tab.sign({ amount: "300", callId, onEvent: (e) => (before.push(e), pen.onEvent(e)) }).catch(() => {});
    await pen.promise;
    tab.close(); // the reload
    const afterSeq = before.at(-1).seq;
    const reloaded = await OrvekaPad.connect({ url: bridge.url, WebSocket, token: bridge.token });
    const rest = [];
    const signature = await reloaded.attach(callId, { afterSeq, onEvent: (e) => rest.push(e) });
    assert.ok(signature.result > 0);
    const seqs = [...before, ...rest].map((e) => e.seq);
    assert.deepEqual(seqs, seqs.map((_, i) => i + 1));
    assert.equal(rest.at(-1).kind, "callEnded");
    await assert.rejects(reloaded.attach("no-such-call"), UnknownCall);
    reloaded.close();
  });
});

describe("a customer who does not answer: signal and timeout", () => {
  let bridge;
  before(async () => {
    bridge = await Bridge.start({ sim: ["--idle-customer"] });
  });
  after(async () => bridge.stop());

  test("an AbortSignal cancels the call; a timeout cancels it too; an aborted signal sends nothing", async () => {
    const pad = await OrvekaPad.connect({ url: bridge.url, WebSocket, token: bridge.token });
    const controller = new AbortController();
    const open = until((e) => e.kind === "windowOpened");
    const signing = pad.sign({ amount: "100", signal: controller.signal, onEvent: open.onEvent });
    await open.promise;
    controller.abort();
    await assert.rejects(signing, (e) => e instanceof Cancelled && e.code === -5);
    const started = Date.now();
    await assert.rejects(pad.keypad({ timeout: 300 }), Cancelled);
    const took = Date.now() - started;
    assert.ok(took >= 300 && took < 3000, "took " + took + " ms");
    await assert.rejects(pad.keypad({ signal: AbortSignal.abort() }), Cancelled);
    assert.equal((await pad.status()).busy, false);
    pad.close();
  });
});

describe("each error from its real cause", () => {
  test("no bridge: BridgeUnreachable after connect's retries; a bridge that starts late is reached", async () => {
    const server = net.createServer();
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    const port = server.address().port;
    await new Promise((resolve) => server.close(resolve)); // a port where nothing listens
    const url = "ws://127.0.0.1:" + port + "/v1";
    const started = Date.now();
    const states = [];
    await assert.rejects(
      OrvekaPad.connect({ url, WebSocket, token: "0".repeat(64), connectTimeout: 1200, onState: (s) => states.push(s) }),
      BridgeUnreachable,
    );
    assert.ok(Date.now() - started >= 700, "gave up without retrying");
    assert.deepEqual(states, ["connecting", "closed"]);

    const bridge = await Bridge.start();
    const lateUrl = bridge.url;
    const lateToken = bridge.token;
    await bridge.stopServe();
    const connecting = OrvekaPad.connect({ url: lateUrl, WebSocket, token: lateToken, connectTimeout: 8000 });
    await new Promise((resolve) => setTimeout(resolve, 600));
    await bridge.startServe(["--port", String(bridge.port)]);
    const pad = await connecting;
    assert.equal(pad.state, "open");
    pad.close();
    await bridge.stop();
  });

  describe("against a bridge", () => {
    let bridge;
    before(async () => {
      bridge = await Bridge.start();
    });
    after(async () => bridge.stop());

    test("a wrong token and a refused origin are NotAllowed, at once", async () => {
      const started = Date.now();
      await assert.rejects(OrvekaPad.connect({ url: bridge.url, WebSocket, token: "1".repeat(64) }), (e) => e instanceof NotAllowed && e.code === 401);
      class ForeignPage extends WebSocket {
        constructor(url, protocol) {
          super(url, protocol, { origin: "https://shop.example" });
        }
      }
      await assert.rejects(OrvekaPad.connect({ url: bridge.url, WebSocket: ForeignPage }), (e) => e instanceof NotAllowed && e.code === 4003);
      assert.ok(Date.now() - started < 2000);
    });

    test("a ninth connection is TooManyConnections, not Busy", async () => {
      const pads = [];
      for (let i = 0; i < 8; i++) pads.push(await OrvekaPad.connect({ url: bridge.url, WebSocket, token: bridge.token }));
      await assert.rejects(
        OrvekaPad.connect({ url: bridge.url, WebSocket, token: bridge.token, connectTimeout: 300 }),
        (e) => e instanceof TooManyConnections && !(e instanceof Busy),
      );
      for (const pad of pads) pad.close();
    });

    test("onState: connecting, open, reconnecting while the bridge restarts, open, closed", async () => {
      const states = [];
      const pad = await OrvekaPad.connect({ url: bridge.url, WebSocket, token: bridge.token, onState: (s) => states.push(s) });
      await bridge.stopServe();
      await bridge.startServe(["--port", String(bridge.port)]);
      for (let i = 0; i < 100 && pad.state !== "open"; i++) await new Promise((r) => setTimeout(r, 50));
      pad.close();
      assert.deepEqual(states, ["connecting", "open", "reconnecting", "open", "closed"]);
    });

    test("close() while it reconnects leaves no connection open", async () => {
      const connections = async () =>
        Number(/^orveka_bridge_connections (\d+)$/m.exec(
          await (await fetch(bridge.http + "/metrics", { headers: { Authorization: "Bearer " + bridge.token } })).text())[1]);
      const pad = await OrvekaPad.connect({ url: bridge.url, WebSocket, token: bridge.token });
      pad._socket.terminate(); // the network drops it: the client opens a new one at once
      await new Promise((r) => setTimeout(r, 0));
      pad.close();
      await new Promise((r) => setTimeout(r, 500));
      assert.equal(await connections(), 0);
      assert.equal(pad.state, "closed");
    });

    test("probe: up, its version, the permission; and down", async () => {
      const up = await OrvekaPad.probe({ url: bridge.url, token: bridge.token });
      assert.equal(up.up, true);
      assert.equal(up.allowed, true);
      assert.match(up.version, /^\d+\.\d+\.\d+$/);
      assert.equal(up.permission, "unsupported"); // Node has no such permission
      const refused = await OrvekaPad.probe({ url: bridge.url, token: "2".repeat(64) });
      assert.deepEqual([refused.up, refused.allowed], [true, false]);
      const down = await OrvekaPad.probe({ url: "ws://127.0.0.1:1/v1" });
      assert.equal(down.up, false);
    });
  });
});
