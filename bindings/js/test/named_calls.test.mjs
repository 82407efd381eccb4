// Calls with an id (callId) at the protocol's level, on raw sockets: one exchange per id, ever;
// a replay is the first outcome's bytes; a deadline that passed reaches nothing; a call outlives
// its connection for its resumeMs and a connection that attaches gets the rest of its events.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { Bridge, opened, rawSocket } from "./bridge_fixture.mjs";

// A raw connection that keeps every message: replies by id, and the events.
class Raw {
  static async open(bridge, options) {
    const raw = new Raw();
    raw.socket = rawSocket(bridge, options);
    raw.texts = [];
    raw.events = [];
    raw.waiting = new Map();
    raw.socket.on("message", (data) => {
      const text = String(data);
      const message = JSON.parse(text);
      if (message.method === "event") {
        raw.events.push(message.params);
        for (const check of raw.eventWaits ?? []) check();
        return;
      }
      raw.texts.push(text);
      raw.waiting.get(message.id)?.({ message, text });
    });
    await opened(raw.socket);
    return raw;
  }
  request(id, method, params) {
    const reply = new Promise((resolve) => this.waiting.set(id, resolve));
    this.socket.send(JSON.stringify({ jsonrpc: "2.0", id, method, params }));
    return reply;
  }
  eventWhere(predicate) {
    return new Promise((resolve) => {
      this.eventWaits ??= [];
      const check = () => {
        const found = this.events.find(predicate);
        if (found) resolve(found);
      };
      this.eventWaits.push(check);
      check();
    });
  }
  close() {
    this.socket.terminate();
  }
}

const memberOf = (text) => text.slice(text.search(/"(result|error)":/));

describe("calls with an id", () => {
  let bridge;
  before(async () => {
    bridge = await Bridge.start({ trace: true });
  });
  after(async () => bridge.stop());

  test("an id runs once: a retry replays the same bytes, marked, and the pad sees nothing", async () => {
    const raw = await Raw.open(bridge);
    const params = { export: "ResEbTermInstal", args: ["once"], callId: "pay-0001" };
    const first = await raw.request(1, "eb", params);
    assert.equal(first.message.result.result, 0);
    assert.equal(first.message.replayed, undefined);
    const seen = bridge.requestsSeen();
    const again = await raw.request(2, "eb", { ...params, notAfter: Date.now() + 60000 });
    assert.equal(again.message.replayed, true);
    assert.equal(again.message.id, 2);
    assert.equal(memberOf(again.text), memberOf(first.text)); // byte-equal outcome
    // From another connection too, and callStatus says done with the same outcome.
    const other = await Raw.open(bridge);
    assert.equal(memberOf((await other.request(3, "eb", params)).text), memberOf(first.text));
    const status = await other.request(4, "callStatus", { callId: "pay-0001" });
    assert.equal(status.message.result.state, "done");
    assert.deepEqual(status.message.result.outcome.result, first.message.result);
    assert.equal((await other.request(5, "callStatus", { callId: "never-ran" })).message.result.state, "unknown");
    // The same id for another call is an error, never a second exchange.
    const mismatch = await other.request(6, "eb", { ...params, args: ["twice"] });
    assert.equal(mismatch.message.error.code, -32005);
    assert.equal((await other.request(7, "keypad", { callId: "pay-0001" })).message.error.code, -32005);
    await new Promise((resolve) => setTimeout(resolve, 200));
    assert.equal(bridge.requestsSeen(), seen);
    raw.close();
    other.close();
  });

  test("a deadline gone by is refused as expired and reaches nothing", async () => {
    const raw = await Raw.open(bridge);
    const seen = bridge.requestsSeen();
    const late = await raw.request(1, "sign", { amount: "100", callId: "stale", notAfter: Date.now() - 1 });
    assert.equal(late.message.error.code, -32004);
    assert.match(late.message.error.message, /expired/);
    assert.equal((await raw.request(2, "callStatus", { callId: "stale" })).message.result.state, "unknown");
    await new Promise((resolve) => setTimeout(resolve, 200));
    assert.equal(bridge.requestsSeen(), seen);
    raw.close();
  });

  test("the same id while it runs attaches instead of Busy; another id is Busy, and the events go on", async () => {
    const [signer, other] = [await Raw.open(bridge), await Raw.open(bridge)];
    const params = { amount: "700", callId: "sig-attach" };
    const signed = signer.request(1, "sign", params);
    await signer.eventWhere((e) => e.kind === "windowOpened");
    const busy = await other.request(2, "keypad", { callId: "another" });
    assert.equal(busy.message.error.code, -32001);
    const attached = other.request(3, "sign", params);
    const [mine, theirs] = [await signed, await attached];
    assert.equal(memberOf(mine.text), memberOf(theirs.text));
    assert.equal(theirs.message.replayed, undefined);
    // Every event of the signer's, in order, each with the id and its number.
    assert.deepEqual(signer.events.map((e) => e.seq), signer.events.map((_, i) => i + 1));
    assert.ok(signer.events.every((e) => e.callId === "sig-attach"));
    assert.equal(signer.events.at(-1).kind, "callEnded");
    // The attached one got the events from its request on, the last ones included.
    assert.ok(other.events.length > 0 && other.events.at(-1).kind === "callEnded");
    signer.close();
    other.close();
  });

  test("a dropped connection's call waits its resumeMs: attach gets the events after afterSeq", async () => {
    const first = await Raw.open(bridge);
    first.request(1, "sign", { amount: "800", callId: "sig-resume", resumeMs: 5000 });
    await first.eventWhere((e) => e.kind === "pen");
    first.close();
    const seenBefore = Math.max(...first.events.map((e) => e.seq));
    const second = await Raw.open(bridge);
    const reply = await second.request(2, "attach", { callId: "sig-resume", afterSeq: seenBefore });
    assert.ok(reply.message.result.result > 0, reply.text.slice(0, 200));
    const all = [...first.events.map((e) => e.seq), ...second.events.map((e) => e.seq)];
    assert.deepEqual(all, all.map((_, i) => i + 1)); // none missing, none twice
    assert.equal(second.events.at(-1).kind, "callEnded");
    // Its pen points are the outcome's.
    const pens = [...first.events, ...second.events].filter((e) => e.kind === "pen");
    assert.equal(pens.length, reply.message.result.points.strokes.flatMap((s) => s.points).length);
    assert.equal((await second.request(3, "attach", { callId: "nobody" })).message.error.code, -32006);
    second.close();
  });

  test("nobody attaches within resumeMs: the call is cancelled as before", async () => {
    const idle = await Bridge.start({ sim: ["--idle-customer"] });
    const first = await Raw.open(idle);
    first.request(1, "keypad", { callId: "gone", resumeMs: 300 });
    await first.eventWhere((e) => e.kind === "windowOpened");
    first.close();
    const second = await Raw.open(idle);
    await new Promise((resolve) => setTimeout(resolve, 100));
    assert.equal((await second.request(2, "callStatus", { callId: "gone" })).message.result.state, "running");
    for (let i = 0; i < 100; i++) {
      const state = (await second.request(10 + i, "callStatus", { callId: "gone" })).message.result;
      if (state.state === "done") {
        assert.equal(state.outcome.error.code, -5);
        break;
      }
      await new Promise((resolve) => setTimeout(resolve, 60));
    }
    assert.match(idle.log, /kept 300 ms for a re-attach/);
    assert.match(idle.log, /nobody re-attached/);
    second.close();
    await idle.stop();
  });

  test("another origin cannot see or attach to a page's call", async () => {
    // Two allowed origins: a page of each.
    const origins = await Bridge.start({ serve: ["--origin", "https://a.example", "--origin", "https://b.example"] });
    const page = await Raw.open(origins, { origin: "https://a.example" });
    await page.request(1, "eb", { export: "ResEbTermInstal", args: ["mine"], callId: "page-call" });
    const stranger = await Raw.open(origins, { origin: "https://b.example" });
    assert.equal((await stranger.request(2, "callStatus", { callId: "page-call" })).message.result.state, "unknown");
    assert.equal((await stranger.request(3, "attach", { callId: "page-call" })).message.error.code, -32006);
    // A local program (it has the token) may.
    const local = await Raw.open(origins);
    assert.equal((await local.request(4, "callStatus", { callId: "page-call" })).message.result.state, "done");
    for (const raw of [page, stranger, local]) raw.close();
    await origins.stop();
  });
});
