// Who may use the bridge, and what it does with input no client should send: each refusal with
// its error, and the bridge serving the others all along.
import assert from "node:assert/strict";
import net from "node:net";
import { after, before, describe, test } from "node:test";

import { ConnectionLost, NotAllowed, OrvekaPad, TooManyConnections, TooManyRequests } from "../src/orveka-signpad.js";
import { Bridge, SIGNPAD, WebSocket, closed, nextMessage, opened, rawSocket } from "./bridge_fixture.mjs";
import { asAnotherUser, NOBODY } from "./other_user.mjs";

const ALLOWED = "https://pos.example.com";
const ALSO_ALLOWED = "https://till.example.com";

const rpc = (id, method, params) => JSON.stringify({ jsonrpc: "2.0", id, method, ...(params ? { params } : {}) });
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A WebSocket handshake by hand on a plain socket, with the header lines given.
function handshake(port, lines) {
  const socket = net.connect(port, "127.0.0.1");
  socket.write(
    Buffer.concat([
      Buffer.from(
        "GET /v1 HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" +
          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
          "Sec-WebSocket-Protocol: orveka.v1\r\n",
      ),
      ...lines.map((line) => Buffer.concat([Buffer.from(line, "latin1"), Buffer.from("\r\n")])),
      Buffer.from("\r\n"),
    ]),
  );
  return socket;
}

// A masked text frame, as a client sends it.
function textFrame(text) {
  const body = Buffer.from(text);
  const header = body.length < 126 ? Buffer.from([0x81, 0x80 | body.length]) : Buffer.from([0x81, 0xfe, body.length >> 8, body.length & 255]);
  return Buffer.concat([header, Buffer.alloc(4), body]);  // a zero mask leaves the text as it is
}

async function metric(bridge, reason) {
  const text = await (await fetch(bridge.http + "/metrics", { headers: { Authorization: "Bearer " + bridge.token } })).text();
  const found = new RegExp('^orveka_bridge_refused_total\\{reason="' + reason + '"\\} (\\d+)$', "m").exec(text);
  return found ? Number(found[1]) : 0;
}

describe("who may use the bridge", () => {
  let bridge;
  before(async () => {
    bridge = await Bridge.start({ serve: ["--origin", ALLOWED, "--origin", ALSO_ALLOWED] });
  });
  after(async () => bridge.stop());

  // The bridge still serves a well-behaved client after each refusal.
  async function stillServes() {
    const pad = await OrvekaPad.connect({ url: bridge.url, WebSocket, token: bridge.token });
    assert.match((await pad.version()).version, /\d/);
    pad.close();
  }

  test("an allowed origin and the token are served; another origin is not", async () => {
    const own = "http://127.0.0.1:" + bridge.port;
    const withToken = [
      () => rawSocket(bridge, { origin: ALLOWED }),
      // The bridge's own page with the token: as a header (a program) or a subprotocol (a page).
      () => rawSocket(bridge, { origin: own, headers: { Authorization: "Bearer " + bridge.token } }),
      () => new WebSocket(bridge.url, ["orveka.v1", "orveka.token." + bridge.token], { origin: own }),
    ];
    for (const open of withToken) {
      const socket = open();
      await opened(socket);
      assert.equal(socket.protocol, "orveka.v1");
      socket.send(rpc(1, "version"));
      assert.ok((await nextMessage(socket)).result.version);
      socket.close();
    }
    // The bridge's own Origin is any program's to send: without the token it gets nothing.
    const forged = await closed(rawSocket(bridge, { origin: own }));
    assert.equal(forged.code, 4003);
    assert.match(forged.reason, /needs the token/);
    const forgedStatus = await fetch(bridge.http + "/v1/status", { headers: { Origin: own } });
    assert.equal(forgedStatus.status, 401);
    const forgedMetrics = await fetch(bridge.http + "/metrics", { headers: { Origin: own } });
    assert.equal(forgedMetrics.status, 401);
    const refused = rawSocket(bridge, { origin: "https://evil.example" });
    const end = await closed(refused);
    assert.equal(end.code, 4003);
    assert.match(end.reason, /Bridge-Origins/);
    // The client raises it as NotAllowed.
    class EvilSocket extends WebSocket {
      constructor(url, protocol) {
        super(url, protocol, { origin: "https://evil.example" });
      }
    }
    await assert.rejects(OrvekaPad.connect({ url: bridge.url, WebSocket: EvilSocket }), NotAllowed);
    await stillServes();
  });

  test("a wrong Host, no token and a wrong token are refused before the WebSocket opens", async () => {
    const cases = [
      [{ headers: { Host: "rebound.example.com:" + bridge.port } }, "HTTP 403"],
      [{ token: "" }, "HTTP 401"],
      [{ token: "0".repeat(64) }, "HTTP 401"],
      [{ protocol: "other.v1" }, "HTTP 400"],
    ];
    for (const [options, status] of cases) {
      await assert.rejects(opened(rawSocket(bridge, options)), new RegExp(status));
    }
    const response = await fetch(bridge.http + "/v1/status", { headers: { Authorization: "Bearer " + "1".repeat(64) } });
    assert.equal(response.status, 401);
    assert.match(await response.text(), /token is wrong/);
    await stillServes();
  });

  test("a page may not cancel another origin's call", async () => {
    const signer = rawSocket(bridge, { origin: ALLOWED });
    const other = rawSocket(bridge, { origin: ALSO_ALLOWED });
    await Promise.all([opened(signer), opened(other)]);
    const replies = [];
    const signed = new Promise((resolve) =>
      signer.on("message", (data) => {
        const message = JSON.parse(String(data));
        if (message.method === "event" && message.params.kind === "requestTaken") {
          other.send(JSON.stringify({ jsonrpc: "2.0", id: 9, method: "cancel" }));
        }
        if (message.id === 1) resolve(message);
      }),
    );
    other.on("message", (data) => replies.push(JSON.parse(String(data))));
    signer.send(JSON.stringify({ jsonrpc: "2.0", id: 1, method: "sign", params: { amount: "100" } }));
    const reply = await signed;
    assert.ok(reply.result.result > 0, JSON.stringify(reply).slice(0, 200));
    assert.equal(replies[0].error.code, -32003);
    signer.close();
    other.close();
  });

  test("any listen address but the loopback's is refused", async () => {
    const { spawnSync } = await import("node:child_process");
    for (const address of ["0.0.0.0", "::", "192.168.1.10"]) {
      const run = spawnSync(SIGNPAD, ["serve", "--port", "0", "--listen", address], { env: bridge.env });
      assert.equal(run.status, 1);
      assert.match(String(run.stderr), /not a loopback address/);
    }
  });

  test("the token is a 0600 setting that config show never shows", async () => {
    const { statSync } = await import("node:fs");
    const { execFileSync } = await import("node:child_process");
    const file = bridge.folder + "/Software/ORVEKA/Bridge-Token";
    assert.equal(statSync(file).mode & 0o777, 0o600);
    assert.match(bridge.token, /^[0-9a-f]{64}$/);
    const shown = execFileSync(SIGNPAD, ["config", "show", "--json"], { env: bridge.env }).toString();
    assert.ok(!shown.includes(bridge.token));
    assert.ok(!shown.includes("Bridge-Token"));
  });

  test("status, metrics and the CORS preflight over plain HTTP", async () => {
    const auth = { Authorization: "Bearer " + bridge.token };
    const status = await (await fetch(bridge.http + "/v1/status", { headers: auth })).json();
    assert.equal(status.busy, false);
    assert.equal(status.modelConfigured, true);
    const metrics = await (await fetch(bridge.http + "/metrics", { headers: auth })).text();
    assert.match(metrics, /^orveka_bridge_connections \d+$/m);
    assert.match(metrics, /^orveka_bridge_refused_total\{reason="origin"\} \d+$/m);

    const preflight = await fetch(bridge.http + "/v1/status", {
      method: "OPTIONS",
      headers: {
        Origin: ALLOWED,
        "Access-Control-Request-Method": "GET",
        "Access-Control-Request-Private-Network": "true",
      },
    });
    assert.equal(preflight.status, 204);
    assert.equal(preflight.headers.get("access-control-allow-origin"), ALLOWED);
    assert.equal(preflight.headers.get("access-control-allow-private-network"), "true");
    const foreign = await fetch(bridge.http + "/v1/status", { method: "OPTIONS", headers: { Origin: "https://evil.example" } });
    assert.equal(foreign.status, 403);
    assert.equal(foreign.headers.get("access-control-allow-origin"), null);
    const page = await fetch(bridge.http + "/v1/status", { headers: { Origin: ALLOWED } });
    assert.equal(page.headers.get("access-control-allow-origin"), ALLOWED);
    // No demo page unless serve --demo asks for it.
    for (const path of ["/demo/", "/demo/index.html", "/"]) {
      const demo = await fetch(bridge.http + path, { redirect: "manual" });
      assert.equal(demo.status, 404, path);
      assert.match(await demo.text(), /serve --demo/);
    }
  });

  test("serve --demo serves the page and prints its address with the token in the fragment", async () => {
    const { spawn } = await import("node:child_process");
    const { createInterface } = await import("node:readline");
    const serve = spawn(SIGNPAD, ["serve", "--port", "0", "--demo"], { env: bridge.env, stdio: ["ignore", "pipe", "pipe"] });
    let log = "";
    serve.stderr.on("data", (chunk) => (log += chunk));
    const lines = [];
    const reader = createInterface({ input: serve.stdout });
    await new Promise((resolve) => reader.on("line", (line) => lines.push(line) === 2 && resolve()));
    const page = new URL(lines[1]);
    assert.equal(page.origin, new URL(lines[0]).origin);
    assert.equal(page.pathname, "/demo/");
    assert.equal(page.hash, "#token=" + bridge.token);
    const demo = await fetch(page.origin + "/demo/");
    assert.match(await demo.text(), /Web POS demo/);
    assert.equal(demo.headers.get("referrer-policy"), "no-referrer");
    const ended = new Promise((resolve) => serve.once("exit", resolve));
    serve.kill("SIGTERM");
    await ended;
    assert.ok(!log.includes(bridge.token), "the token is in no log");
  });

  test("an oversize message, a flood and a ninth connection are refused; the others go on", async () => {
    const big = rawSocket(bridge);
    await opened(big);
    big.send(JSON.stringify({ jsonrpc: "2.0", id: 1, method: "pin", params: { text: "x".repeat(300 * 1024) } }));
    assert.equal((await closed(big)).code, 1009);

    const pad = await OrvekaPad.connect({ url: bridge.url, WebSocket, token: bridge.token });
    await sleep(1100);
    const answers = await Promise.allSettled(Array.from({ length: 30 }, () => pad.version()));
    const refused = answers.filter((a) => a.status === "rejected");
    assert.ok(refused.length >= 10, refused.length + " refused");
    assert.ok(refused.every((a) => a.reason instanceof TooManyRequests));
    await sleep(1100);
    assert.ok((await pad.version()).version);  // a second later, served again

    // The rate is the bridge's, not a connection's: seven connections get 20 a second together.
    await sleep(1100);
    const flooders = Array.from({ length: 7 }, () => rawSocket(bridge));
    await Promise.all(flooders.map(opened));
    const replies = await Promise.all(
      flooders.map((socket) => {
        const got = [];
        return new Promise((resolve) => {
          socket.on("message", (data) => got.push(JSON.parse(String(data))) === 10 && resolve(got));
          for (let id = 1; id <= 10; id++) socket.send(rpc(id, "version"));
        });
      }),
    );
    const served = replies.flat().filter((reply) => reply.result).length;
    assert.ok(served <= 20, served + " of 70 served in a second");
    for (const socket of flooders) socket.close();
    await Promise.all(flooders.map(closed));
    await sleep(1100);

    const sockets = [];
    for (let i = 0; i < 7; i++) {
      sockets.push(rawSocket(bridge));
      await opened(sockets.at(-1));
    }
    const ninth = rawSocket(bridge);
    assert.equal((await closed(ninth)).code, 1013);
    for (const socket of sockets) socket.close();
    await Promise.all(sockets.map(closed));
    pad.close();
    await sleep(100);
    await stillServes();
    assert.match(bridge.log, /refused a connection: 8 are open/);

    // Forty upgrades at once, their sockets connected first and the requests written in one
    // go: eight are served, the others told to come back after the handshake (so that a page
    // can read why), by a close frame straight after the 101.
    const crowd = await Promise.all(
      Array.from({ length: 40 }, () => new Promise((resolve) => {
        const socket = net.connect(bridge.port, "127.0.0.1", () => resolve(socket));
        socket.on("error", () => {});
      })),
    );
    const received = crowd.map((socket) => {
      const chunks = [];
      socket.on("data", (chunk) => chunks.push(chunk));
      return chunks;
    });
    const upgrade =
      "GET /v1 HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" +
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
      "Sec-WebSocket-Protocol: orveka.v1\r\nAuthorization: Bearer " + bridge.token + "\r\n\r\n";
    for (const socket of crowd) socket.write(upgrade);
    const kinds = () =>
      received.map((chunks) => {
        const all = Buffer.concat(chunks);
        const head = all.indexOf("\r\n\r\n");
        if (!all.toString("latin1").startsWith("HTTP/1.1 101")) return "no answer";
        return all.length === head + 4 ? "served" : all[head + 4] === 0x88 ? "closed" : "other";
      });
    const count = (kind) => kinds().filter((k) => k === kind).length;
    try {
      for (let waited = 0; waited < 5000 && count("closed") < 32; waited += 100) await sleep(100);
      assert.equal(count("served"), 8, JSON.stringify(kinds()));
      assert.equal(count("closed"), 32, JSON.stringify(kinds()));
    } finally {
      for (const socket of crowd) socket.destroy();
    }
    await sleep(100);
    await stillServes();
  });

  test("a kept HTTP connection says how long it may idle, so a client never sends on a closing one", async () => {
    const status = await fetch(bridge.http + "/v1/status", { headers: { Authorization: "Bearer " + bridge.token } });
    assert.equal(status.status, 200);
    // The bridge closes it once the next request's header has not come within 2 s.
    assert.equal(status.headers.get("keep-alive"), "timeout=2");
    await status.arrayBuffer();
  });

  test("silent sockets make room for a client and are closed after two seconds", async () => {
    const silent = [];
    for (let i = 0; i < 32; i++) {
      const socket = net.connect(bridge.port, "127.0.0.1");
      await new Promise((resolve) => socket.once("connect", resolve));
      silent.push({ socket, closedAt: new Promise((resolve) => socket.once("close", () => resolve(Date.now()))) });
      socket.on("error", () => {});
    }
    const began = Date.now();
    // Served at once, though 32 connections wait for their request.
    const status = await fetch(bridge.http + "/v1/status", { headers: { Authorization: "Bearer " + bridge.token } });
    assert.equal(status.status, 200);
    const servedAt = Date.now();
    const closedAt = await Promise.race([Promise.all(silent.map((s) => s.closedAt)), sleep(5000).then(() => null)]);
    assert.ok(closedAt, "the silent sockets are closed within 5 s");
    // Served at once: before the silent sockets' header deadline, when all but the one that made
    // room for it are closed (an order, which a loaded or sanitized run keeps too).
    const closings = [...closedAt].sort((x, y) => x - y);
    assert.ok(servedAt <= closings[1], servedAt - began + " ms, the deadline's closing at " + (closings[1] - began) + " ms");
    assert.ok(Math.max(...closedAt) - began < 3500, Math.max(...closedAt) - began + " ms");
    await stillServes();
  });

  test("a refused Origin with control and direction characters is logged escaped", async () => {
    // (An escape or a line break the HTTP parser refuses at once.)
    const origin = "https://evil\u202Emoc.elgoog\u0085\u2066x";
    const socket = handshake(bridge.port, ["Origin: " + Buffer.from(origin).toString("latin1")]);
    socket.on("error", () => {});
    await new Promise((resolve) => socket.once("close", resolve).once("data", () => socket.end()));
    await sleep(100);
    assert.ok(bridge.log.includes("refused https://evil\\u{202E}moc.elgoog\\u{0085}\\u{2066}x: not in"), bridge.log.slice(-400));
    assert.ok(!/[\u202E\u0085\u2066]/.test(bridge.log));
  });

  test("the keypad's number, like PIN fields and card data, is masked in the log", async () => {
    const pad = await OrvekaPad.connect({ url: bridge.url, WebSocket, token: bridge.token });
    assert.equal((await pad.keypad()).number, "1234");
    pad.close();
    await sleep(100);
    assert.match(bridge.log, /keypad_call -> 0 .*\(number \*\*\*\*\)/);
    assert.doesNotMatch(bridge.log, /number 1234/);
  });

  test("the PIN field is masked in the log as signpad masks it: nothing of it, not even as bytes", async () => {
    const pad = await OrvekaPad.connect({ url: bridge.url, WebSocket, token: bridge.token });
    const { pinField } = await pad.pin({ text: "PIN please" });
    pad.close();
    await sleep(100);
    assert.match(bridge.log, /pin_call -> 0 .*\(pinField \*{16}\)/);
    assert.ok(!bridge.log.includes(pinField), bridge.log.slice(-400));
  });

  test("malformed JSON, a binary frame and a torn frame: an error or a closed connection", async () => {
    const socket = rawSocket(bridge);
    await opened(socket);
    socket.send("{not json");
    assert.equal((await nextMessage(socket)).error.code, -32700);
    socket.send(JSON.stringify({ jsonrpc: "2.0", id: { a: 1 }, method: "version" }));
    assert.equal((await nextMessage(socket)).error.code, -32600);
    socket.send(Buffer.from([1, 2, 3]), { binary: true });
    assert.equal((await closed(socket)).code, 1003);

    // The handshake by hand, then half a frame header and the end of the connection.
    const torn = net.connect(bridge.port, "127.0.0.1");
    await new Promise((resolve) => torn.once("connect", resolve));
    torn.write(
      "GET /v1 HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" +
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
        "Sec-WebSocket-Protocol: orveka.v1\r\nAuthorization: Bearer " + bridge.token + "\r\n\r\n",
    );
    const answer = await new Promise((resolve) => torn.once("data", (d) => resolve(String(d))));
    assert.match(answer, /^HTTP\/1.1 101/);
    torn.end(Buffer.from([0x81, 0xfe, 0x01]));  // a masked text frame cut in its length
    await new Promise((resolve) => torn.once("close", resolve));
    await stillServes();
  });
});

describe("limits that cannot be starved", () => {
  let bridge;
  before(async () => {
    bridge = await Bridge.start({ serve: ["--idle-limit-ms", "1500", "--send-queue-bytes", "65536"] });
  });
  after(async () => bridge.stop());

  test("WebSockets that only ping are closed once idle; one that asks for status stays", async () => {
    const pingers = Array.from({ length: 8 }, () => rawSocket(bridge));
    await Promise.all(pingers.map(opened));
    const timers = pingers.map((socket) => setInterval(() => socket.ping(), 200));
    const ends = pingers.map(closed);
    const began = Date.now();
    const ninth = rawSocket(bridge);
    assert.equal((await closed(ninth)).code, 1013);  // every place held
    // The client's first connect tries again for connectTimeout: 0 asks once.
    const statusAsker = await OrvekaPad.connect({ url: bridge.url, WebSocket, token: bridge.token, reconnect: false, connectTimeout: 0 }).catch((e) => e);
    assert.ok(statusAsker instanceof TooManyConnections, String(statusAsker));
    const closes = await Promise.all(ends);
    timers.forEach(clearInterval);
    assert.ok(closes.every((end) => end.code === 4008 && /idle/.test(end.reason)), JSON.stringify(closes));
    assert.ok(Date.now() - began < 3000, Date.now() - began + " ms");
    // The places are free again; a page that calls status now and then keeps its own.
    const pad = await OrvekaPad.connect({ url: bridge.url, WebSocket, token: bridge.token, reconnect: false });
    for (let i = 0; i < 6; i++) {
      await sleep(500);
      assert.equal((await pad.status()).busy, false);
    }
    assert.equal(pad.state, "open");
    pad.close();
    assert.ok(await metric(bridge, "idle") >= 8);
  });

  test("a client that never reads its replies is closed; the bridge serves on", async () => {
    const reader = handshake(bridge.port, ["Authorization: Bearer " + bridge.token]);
    await new Promise((resolve) => reader.once("data", resolve));
    reader.pause();  // reads nothing more: the replies pile up in the bridge
    const gone = new Promise((resolve) => reader.once("close", resolve));
    reader.on("error", () => {});
    const frame = textFrame(rpc(1, "version"));
    let sent = 0;
    const began = Date.now();
    while (!reader.destroyed && Date.now() - began < 10000 && sent < 400000) {
      if (!reader.write(Buffer.concat(Array(200).fill(frame)))) await new Promise((resolve) => setTimeout(resolve, 5));
      sent += 200;
      if (sent % 5000 === 0) await sleep(1);
    }
    const ended = await Promise.race([gone.then(() => true), sleep(5000).then(() => false)]);
    assert.ok(ended, "closed after " + sent + " requests");
    reader.destroy();
    assert.ok(await metric(bridge, "send-queue") >= 1, bridge.log.slice(-600));
    assert.match(bridge.log, /bytes of replies unread: closed/);
    await sleep(1100);  // the flood's second over
    const pad = await OrvekaPad.connect({ url: bridge.url, WebSocket, token: bridge.token });
    assert.ok((await pad.version()).version);
    pad.close();
  });
});


// A real second user: the clients and the listener below run as `nobody` (setpriv), which
// needs this test to run as root.

// What another user's program gets from the bridge: a WebSocket with the bridge's own Origin
// (and none with the token, which it cannot read but is given here to show that it would not
// help), and the status over HTTP.
const OTHER_USER_CLIENT = `
const WebSocket = require("/usr/share/nodejs/ws");
const port = process.env.PORT, token = process.env.TOKEN, own = "http://127.0.0.1:" + port;
const ws = (options) => new Promise((resolve) => {
  const s = new WebSocket("ws://127.0.0.1:" + port + "/v1", "orveka.v1", options);
  s.on("open", () => s.send(JSON.stringify({ jsonrpc: "2.0", id: 1, method: "status" })));
  s.on("message", (d) => { resolve("answered " + d); s.close(); });
  s.on("error", (e) => resolve("error " + (e.code || e.message)));
  s.on("close", (c) => resolve("closed " + c));
});
(async () => {
  const out = {};
  out.forgedOrigin = await ws({ origin: own });
  out.withToken = await ws({ headers: { Authorization: "Bearer " + token } });
  out.status = await fetch(own + "/v1/status", { headers: { Authorization: "Bearer " + token } })
    .then((r) => "HTTP " + r.status, (e) => "error " + ((e.cause && e.cause.code) || e.message));
  console.log(JSON.stringify(out));
})();`;

describe("another OS user", { skip: !asAnotherUser && "needs root and setpriv (a client as nobody)" }, () => {
  let bridge;
  before(async () => {
    bridge = await Bridge.start();
  });
  after(async () => bridge?.stop());

  test("gets nothing of the bridge, even with the token; the refusals are counted", async () => {
    const { execFileSync } = await import("node:child_process");
    const out = JSON.parse(
      execFileSync("setpriv", [...NOBODY, process.execPath, "-e", OTHER_USER_CLIENT], {
        env: { PATH: process.env.PATH, PORT: String(bridge.port), TOKEN: bridge.token },
        timeout: 20000,
      }).toString(),
    );
    for (const [what, result] of Object.entries(out)) {
      assert.doesNotMatch(result, /answered|HTTP/, what + ": " + result);
    }
    assert.ok((await metric(bridge, "user")) >= 3);
    assert.match(bridge.log, /refused a connection of another user \(uid 65534\)/);
    // The bridge's own user is served all along.
    const pad = await OrvekaPad.connect({ url: bridge.url, WebSocket, token: bridge.token });
    assert.equal((await pad.status()).busy, false);
    pad.close();
  });

  test("a listener of another user on 127.0.0.1 stops the start; --listen ::1 serves there", async () => {
    const { spawn, spawnSync } = await import("node:child_process");
    const { createInterface } = await import("node:readline");
    const squatter = spawn(
      "setpriv",
      [...NOBODY, process.execPath, "-e",
        "require('net').createServer().listen(0, '127.0.0.1', function () { console.log(this.address().port); })"],
      { stdio: ["ignore", "pipe", "inherit"] },
    );
    try {
      const port = Number(await new Promise((resolve) => createInterface({ input: squatter.stdout }).once("line", resolve)));
      const run = spawnSync(SIGNPAD, ["serve", "--port", String(port), "--quiet"], { env: bridge.env, timeout: 5000 });
      assert.equal(run.status, 1, "served: " + String(run.stdout));
      assert.match(String(run.stderr), new RegExp("cannot listen: 127\\.0\\.0\\.1 port " + port + ": .*in use"));
      assert.equal(String(run.stdout), "");

      const one = spawn(SIGNPAD, ["serve", "--port", String(port), "--listen", "::1", "--quiet"], { env: bridge.env, stdio: ["ignore", "pipe", "ignore"] });
      const address = await new Promise((resolve) => createInterface({ input: one.stdout }).once("line", resolve));
      assert.equal(address, "http://[::1]:" + port + "/");
      const ended = new Promise((resolve) => one.once("exit", resolve));
      one.kill("SIGTERM");
      await ended;
    } finally {
      squatter.kill("SIGTERM");
    }
  });
});
