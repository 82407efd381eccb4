// Every method through signpad serve against the simulated pad, the events of a signature,
// and the one-call-at-a-time rules between connections.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { Busy, Cancelled, OrvekaPad, BadRequest } from "../src/orveka-signpad.js";
import { Bridge, WebSocket } from "./bridge_fixture.mjs";

describe("calls against the simulated pad", () => {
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

  test("a signature: its events in order, pushed while it runs, and every format", async () => {
    const events = [];
    const signature = await pad.sign({ amount: "12000", onEvent: (e) => events.push(e) });
    assert.ok(signature.result > 0);
    assert.equal(signature.function, "sign_call");
    assert.match(signature.serial, /^SIM/);
    assert.equal(signature.signData.length, signature.result * 2);
    assert.equal(Buffer.from(signature.bmp, "base64").length, 1086);
    assert.deepEqual([...Buffer.from(signature.png, "base64").subarray(1, 4)], [...Buffer.from("PNG")]);
    assert.match(signature.svg, /viewBox="0 0 128 64"/);
    assert.equal(signature.points.width, 128);

    const kinds = events.map((e) => e.kind).filter((k, i, all) => k !== all[i - 1]);
    assert.deepEqual(kinds.filter((k) => k !== "pen" && k !== "penUp"), [
      "callStarted", "padReady", "requestTaken", "windowOpened", "windowClosed", "callEnded",
    ]);
    assert.equal(events.at(-1).result, signature.result);
    const pens = events.filter((e) => e.kind === "pen");
    const recorded = signature.points.strokes.flatMap((s) => s.points);
    assert.deepEqual(pens.map((e) => [e.x, e.y]), recorded.map((p) => [p.x, p.y]));
    // Pen points come between the window's opening and its closing.
    const opened = events.findIndex((e) => e.kind === "windowOpened");
    const closedAt = events.findIndex((e) => e.kind === "windowClosed");
    assert.ok(events.indexOf(pens[0]) > opened && events.indexOf(pens.at(-1)) < closedAt);
    for (let i = 1; i < events.length; i++) assert.ok(events[i].ms >= events[i - 1].ms);
  });

  test("a signature bound to the page's document: the evidence record states its digest", async () => {
    const digest = "ab".repeat(32);
    const signature = await pad.sign({ amount: "12000", documentDigest: digest });
    assert.equal(signature.evidence.record, "orveka-signature-evidence");
    assert.deepEqual(signature.evidence.document, { algorithm: "sha256", digest });
    assert.equal(signature.evidence.png, signature.png);
    assert.deepEqual(signature.evidence.strokes, signature.points.strokes);
    // The next signature, with none, states none.
    assert.equal((await pad.sign({ amount: "1" })).evidence.document, null);
    await assert.rejects(pad.sign({ amount: "1", documentDigest: "ab".repeat(31) }),
      (e) => e instanceof BadRequest && /documentDigest/.test(e.line));
  });

  test("the entries, card reads, picture and e-money exports", async () => {
    assert.equal((await pad.keypad()).number, "1234");
    assert.equal((await pad.pin({ text: "PIN please" })).pinField.length, 32);
    assert.equal((await pad.keypadPin()).password, "1234");
    assert.equal((await pad.password()).function, "keypadpin_call");
    const card = await pad.rf({ amount: "1000" });
    assert.equal(card.card, "1234");
    assert.equal((await pad.cashic({ accounts: ["1111", "2222"] })).function, "CashIC");
    const picture = (await pad.sign({ amount: "1" })).bmp;
    assert.equal((await pad.qr({ picture })).result, 0);
    assert.equal((await pad.eb({ export: "ResEbTermInstal", args: ["hello"] })).result, 0);
    assert.ok((await pad.eb({ export: "EbAmtBfCheck" })).answer.length > 0);
    const status = await pad.status();
    assert.equal(status.busy, false);
    assert.equal(status.model, "PDX-5000");
    assert.equal(status.port, 3);
    assert.equal(status.listenPort, bridge.port);
    assert.match((await pad.version()).version, /^\d+\.\d+\.\d+$/);
  });

  test("bad parameters are refused before the library, with their reason", async () => {
    await assert.rejects(pad.sign({ amount: "12,000" }), (e) => e instanceof BadRequest && /amount/.test(e.line));
    await assert.rejects(pad.call("format"), (e) => e instanceof BadRequest && e.code === -32601);
    await assert.rejects(pad.eb({ export: "EbNothing" }), BadRequest);
  });

  test("a call while another runs is refused at once, from another connection too", async () => {
    const other = await OrvekaPad.connect({ url: bridge.url, WebSocket, token: bridge.token });
    let taken;
    const requestTaken = new Promise((resolve) => (taken = resolve));
    const signing = pad.sign({ amount: "5000", onEvent: (e) => e.kind === "requestTaken" && taken() });
    await requestTaken;
    const started = Date.now();
    await assert.rejects(other.keypad(), (e) => e instanceof Busy && /another call/.test(e.line));
    await assert.rejects(pad.keypad(), Busy);
    assert.ok(Date.now() - started < 1000);
    assert.equal((await other.status()).busy, true);
    assert.ok((await signing).result > 0);  // undisturbed
    assert.equal((await other.keypad()).number, "1234");
    other.close();
  });
});

describe("calls the customer does not answer", () => {
  let bridge;
  before(async () => {
    bridge = await Bridge.start({ sim: ["--idle-customer"] });
  });
  after(async () => bridge.stop());

  const connect = () => OrvekaPad.connect({ url: bridge.url, WebSocket, token: bridge.token, reconnect: false });
  const waitFor = (kind) => {
    let reached;
    const promise = new Promise((resolve) => (reached = resolve));
    return { promise, onEvent: (e) => e.kind === kind && reached() };
  };

  test("cancel from a second connection ends the first one's call", async () => {
    const [first, second] = [await connect(), await connect()];
    const open = waitFor("windowOpened");
    const signing = first.sign({ amount: "100", onEvent: open.onEvent });
    await open.promise;
    // The call's outcome may reach the first connection before the cancel's reply reaches the
    // second: its rejection is awaited from before the cancel.
    const ended = assert.rejects(signing, (e) => e instanceof Cancelled && e.code === -5 && e.reason === "CANCELLED_BY_CALLER");
    assert.equal(await second.cancel(), true);
    // The library says whose cancel it was.
    await ended;
    first.close();
    second.close();
  });

  test("a connection closed during its call cancels it, and the next call runs", async () => {
    const leaving = await connect();
    const open = waitFor("windowOpened");
    // No grace for a re-attach: the bridge cancels at once, as for a call without an id.
    leaving.sign({ amount: "100", resumeMs: 0, onEvent: open.onEvent }).catch(() => {});
    await open.promise;
    leaving.close();
    const next = await connect();
    await next.setWaitLimit(300);
    // Not Busy: the signature was cancelled; the keypad then waits for nobody until its limit.
    for (let i = 0; ; i++) {
      try {
        await next.keypad();
        assert.fail("an idle customer keyed something");
      } catch (e) {
        if (e instanceof Busy && i < 50) {
          await new Promise((resolve) => setTimeout(resolve, 20));
          continue;
        }
        assert.ok(e instanceof Cancelled, e.name + ": " + e.line);
        assert.match(e.line, /did not act/);
        break;
      }
    }
    assert.match(bridge.log, /closed: cancelling it/);
    next.close();
  });
});

describe("automatic reconnect", () => {
  test("a client whose bridge restarts is served again", async () => {
    const bridge = await Bridge.start();
    const states = [];
    const pad = await OrvekaPad.connect({ url: bridge.url, WebSocket, token: bridge.token, onState: (s) => states.push(s) });
    const port = bridge.port;
    await bridge.stopServe();
    await bridge.startServe(["--port", String(port)]);
    for (let i = 0; i < 100 && pad.state !== "open"; i++) await new Promise((r) => setTimeout(r, 50));
    assert.equal(pad.state, "open");
    assert.ok(states.includes("reconnecting"));
    assert.equal((await pad.keypad()).number, "1234");
    pad.close();
    await bridge.stop();
  });
});
