// A shared host: two real OS users on one machine, each with their own bridge and simulated pad.
// User A (root, this test) holds the port that stands for the well-known 47810; user B
// (nobody, through setpriv) runs a bridge of their own on another port and registers it in a
// sticky folder of the test's. B's page or program that opens A's port must be pointed to B's
// bridge and reach B's pad, never A's.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { chmodSync, chownSync, lstatSync, mkdtempSync, readdirSync, readFileSync, rmSync, utimesSync, writeFileSync } from "node:fs";
import net from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { OrvekaPad } from "../src/orveka-signpad.js";
import { Bridge, WebSocket } from "./bridge_fixture.mjs";
import { asAnotherUser, CLIENT, NOBODY, wsPackage } from "./other_user.mjs";

const DAEMON_UID = 1; // a third user, who writes a registration of B's port

// What B's programs get from the address of A's port: a WebSocket by hand (and one on another
// path), the JavaScript client's connect and probe with B's token, and the status and metrics
// over HTTP as a program asks for them (the redirect read, not followed blindly).
const B_CLIENT = `
import { createRequire } from "node:module";
const { OrvekaPad } = await import(process.env.CLIENT);
const WebSocket = createRequire(process.env.CLIENT)(process.env.WS);
const port = process.env.PORT, token = process.env.TOKEN, home = "http://127.0.0.1:" + port;
const url = "ws://127.0.0.1:" + port + "/v1";
const settle = (p) => p.then((value) => value, (e) => ({ error: e.constructor.name, message: String(e.message) }));
const raw = (address) => new Promise((resolve) => {
  const s = new WebSocket(address, "orveka.v1");
  const seen = { opened: false, messages: [] };
  s.on("open", () => { seen.opened = true; s.send(JSON.stringify({ jsonrpc: "2.0", id: 1, method: "status" })); });
  s.on("message", (d) => seen.messages.push(String(d)));
  s.on("error", (e) => (seen.error = e.code || e.message));
  s.on("close", (code, reason) => resolve({ ...seen, code, reason: String(reason) }));
});
const out = {};
out.raw = await raw(url);
out.otherPath = await raw("ws://127.0.0.1:" + port + "/v2");
out.connect = await settle((async () => {
  const pad = await OrvekaPad.connect({ url, WebSocket, token, connectTimeout: 1500 });
  const status = await pad.status();
  const keypad = await pad.keypad();
  pad.close();
  return { bridgeUrl: pad.bridgeUrl, listenPort: status.listenPort, number: keypad.number };
})());
out.probe = await OrvekaPad.probe({ url, token, WebSocket });
out.status = await settle(fetch(home + "/v1/status", { redirect: "manual" }).then(async (r) => ({
  code: r.status, location: r.headers.get("location"), cacheControl: r.headers.get("cache-control"),
  cors: r.headers.get("access-control-allow-origin"), body: await r.text() })));
if (out.status.location) {
  out.followed = await settle(fetch(out.status.location, { headers: { Authorization: "Bearer " + token } }).then((r) => r.json()));
}
out.metrics = await settle(fetch(home + "/metrics").then((r) => "HTTP " + r.status));
console.log(JSON.stringify(out));
`;

function asB(port, token) {
  const text = execFileSync("setpriv", [...NOBODY, process.execPath, "--input-type=module", "-e", B_CLIENT], {
    env: { PATH: process.env.PATH, PORT: String(port), TOKEN: token, CLIENT, WS: wsPackage() },
    timeout: 20000,
  }).toString();
  return JSON.parse(text);
}

// Logs and traces come through pipes of their own, after the line that said the bridge listens.
async function eventually(check, what) {
  for (let waited = 0; waited < 3000 && !check(); waited += 50) await new Promise((resolve) => setTimeout(resolve, 50));
  assert.ok(check(), what);
}

// B's page that stays connected: the client connected through A's port, then, once told (a line
// on stdin) that B's bridge restarted on another port, its status again after the reconnect.
const B_RECONNECTING = `
import { createRequire } from "node:module";
import { createInterface } from "node:readline";
const { OrvekaPad } = await import(process.env.CLIENT);
const WebSocket = createRequire(process.env.CLIENT)(process.env.WS);
const states = [];
const pad = await OrvekaPad.connect({ url: "ws://127.0.0.1:" + process.env.PORT + "/v1", WebSocket, token: process.env.TOKEN, onState: (s) => states.push(s) });
console.log(JSON.stringify({ bridgeUrl: pad.bridgeUrl }));
await new Promise((resolve) => createInterface({ input: process.stdin }).once("line", resolve));
for (let waited = 0; waited < 10000 && !(states.includes("reconnecting") && pad.state === "open"); waited += 50) {
  await new Promise((resolve) => setTimeout(resolve, 50));
}
const status = await pad.status();
console.log(JSON.stringify({ bridgeUrl: pad.bridgeUrl, listenPort: status.listenPort, states }));
pad.close();
`;

// B's flood of A's port: 40 WebSockets at once; how many were pointed (close 4010).
const B_FLOOD = `
import { createRequire } from "node:module";
const WebSocket = createRequire(process.env.CLIENT)(process.env.WS);
// Waves of 40 until one is refused: a loaded machine may spread a wave over more than a second.
const started = Date.now();
let pointed = 0;
let refused = 0;
while (refused === 0 && Date.now() - started < 10000) {
  const ends = await Promise.all(Array.from({ length: 40 }, () => new Promise((resolve) => {
    const s = new WebSocket("ws://127.0.0.1:" + process.env.PORT + "/v1", "orveka.v1");
    s.on("error", () => {});
    s.on("close", (code) => resolve(code));
  })));
  pointed += ends.filter((code) => code === 4010).length;
  refused += ends.filter((code) => code !== 4010).length;
}
console.log(JSON.stringify({ pointed, refused, ms: Date.now() - started }));
`;

function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer().listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function metric(bridge, name, label) {
  const text = await (await fetch(bridge.http + "/metrics", { headers: { Authorization: "Bearer " + bridge.token } })).text();
  const found = new RegExp("^" + name + "\\{" + label + "\\} (\\d+)$", "m").exec(text);
  return found ? Number(found[1]) : 0;
}

// The registrations in the folder: name -> { uid, text }.
function registrations(folder) {
  return Object.fromEntries(
    readdirSync(folder).map((name) => [name, { uid: lstatSync(join(folder, name)).uid, mode: lstatSync(join(folder, name)).mode & 0o7777, text: readFileSync(join(folder, name), "utf8") }]),
  );
}

describe("a shared host: two users, each with their own bridge", { skip: !asAnotherUser && "needs root and setpriv (user B is nobody)" }, () => {
  let runDir, a, b, squatter, wellKnown;
  before(async () => {
    runDir = mkdtempSync(join(tmpdir(), "orveka-run-"));
    chmodSync(runDir, 0o1777); // as systemd-tmpfiles makes /run/orveka-bridge
    wellKnown = await freePort();
    a = await Bridge.start({
      port: wellKnown,
      serve: ["--well-known-port", String(wellKnown)],
      env: { ORVEKA_BRIDGE_RUN_DIR: runDir },
      trace: true,
    });
    // B's bridge first without the folder: it serves on, unregistered.
    b = await Bridge.start({ user: NOBODY, env: { ORVEKA_BRIDGE_RUN_DIR: join(runDir, "missing") }, trace: true });
    // A port of A's (root's) own, which B's stale registration names.
    squatter = net.createServer().listen(0, "127.0.0.1");
    await new Promise((resolve) => squatter.once("listening", resolve));
  });
  after(async () => {
    squatter?.close();
    await b?.stop();
    await a?.stop();
    if (runDir) rmSync(runDir, { recursive: true, force: true });
  });

  test("without a registration of B's own, B gets nothing from A's port: no pointer", async () => {
    await eventually(() => /port \d+ not registered \(.*missing: No such file or directory\): serving on/.test(b.log), b.log);
    assert.equal(Object.keys(registrations(runDir)).length, 0);
    // B's port, written by a third user; a port of root's, in a stale file of B's.
    writeFileSync(join(runDir, "bridge.forged"), "port=" + b.port + "\n");
    chownSync(join(runDir, "bridge.forged"), DAEMON_UID, DAEMON_UID);
    writeFileSync(join(runDir, "bridge.stale"), "port=" + squatter.address().port + "\n");
    chownSync(join(runDir, "bridge.stale"), 65534, 65534);

    const out = asB(wellKnown, b.token);
    assert.equal(out.raw.opened, false, JSON.stringify(out.raw));
    assert.equal(out.connect.error, "BridgeUnreachable", JSON.stringify(out.connect));
    assert.equal(out.probe.up, false);
    assert.ok(out.status.error, JSON.stringify(out.status));
    assert.ok(out.metrics.error, JSON.stringify(out.metrics));
    await eventually(
      () => /refused a connection of another user \(uid 65534\); no pointer: uid 65534 does not listen alone on the port it registered/.test(a.log),
      a.log,
    );
    assert.equal(await metric(a, "orveka_bridge_pointers_total", 'kind="websocket"'), 0);
  });

  test("B's bridge, registered, started second: B's clients at A's port reach B's pad only", async () => {
    await b.stopServe();
    b.env.ORVEKA_BRIDGE_RUN_DIR = runDir;
    await b.startServe(b.serveArgs);
    const own = Object.entries(registrations(runDir)).filter(([name]) => !["bridge.forged", "bridge.stale"].includes(name));
    assert.equal(own.length, 1, JSON.stringify(own));
    assert.match(own[0][0], /^bridge\.[0-9a-f]{16}$/);
    assert.deepEqual(own[0][1], { uid: 65534, mode: 0o644, text: "port=" + b.port + "\n" });
    // The stale file made the newest: passed over all the same.
    const later = new Date(Date.now() + 60000);
    utimesSync(join(runDir, "bridge.stale"), later, later);

    const seenByA = a.requestsSeen();
    const seenByB = b.requestsSeen();
    const out = asB(wellKnown, b.token);
    const pointed = "ws://127.0.0.1:" + b.port + "/v1";
    // The WebSocket: the handshake, then the close with B's port, and no answer to its request.
    assert.deepEqual(
      { opened: out.raw.opened, code: out.raw.code, reason: out.raw.reason, messages: out.raw.messages },
      { opened: true, code: 4010, reason: "port=" + b.port, messages: [] },
    );
    assert.equal(out.otherPath.opened, false);
    // The client follows it to B's bridge, whose pad takes the call.
    assert.deepEqual(out.connect, { bridgeUrl: pointed, listenPort: b.port, number: "1234" });
    await eventually(() => b.requestsSeen() === seenByB + 1, "B's pad took the call: " + b.trace.slice(-300));
    assert.equal(a.requestsSeen(), seenByA);
    assert.equal(out.probe.up, true);
    assert.equal(out.probe.allowed, true, JSON.stringify(out.probe));
    assert.equal(out.probe.bridgeUrl, pointed);
    // A program reads the redirect: nothing but B's address, which it asks with B's token.
    assert.deepEqual(out.status, {
      code: 307, location: "http://127.0.0.1:" + b.port + "/v1/status", cacheControl: "no-store", cors: null, body: "",
    });
    assert.equal(out.followed.listenPort, b.port);
    assert.ok(out.metrics.error, JSON.stringify(out.metrics));
    assert.doesNotMatch(JSON.stringify(out), new RegExp('"listenPort":' + wellKnown));

    // A's own client at A's port: A's bridge and pad.
    const pad = await OrvekaPad.connect({ url: a.url, WebSocket, token: a.token });
    assert.equal(pad.bridgeUrl, a.url);
    assert.equal((await pad.status()).listenPort, wellKnown);
    assert.equal((await pad.keypad()).number, "1234");
    pad.close();
    await eventually(() => a.requestsSeen() === seenByA + 1, "A's pad took the call");
    assert.equal(b.requestsSeen(), seenByB + 1);

    assert.ok((await metric(a, "orveka_bridge_pointers_total", 'kind="websocket"')) >= 2);
    assert.ok((await metric(a, "orveka_bridge_pointers_total", 'kind="status"')) >= 2);
    const pointedLine = new RegExp("pointed a connection of another user \\(uid 65534\\) to its own bridge on port " + b.port);
    await eventually(() => pointedLine.test(a.log), a.log);
  });

  test("B's flood of pointers spends a rate of its own, not A's", async () => {
    await new Promise((resolve) => setTimeout(resolve, 1100)); // the earlier pointers' second
    const flood = JSON.parse(
      execFileSync("setpriv", [...NOBODY, process.execPath, "--input-type=module", "-e", B_FLOOD], {
        env: { PATH: process.env.PATH, PORT: String(wellKnown), CLIENT, WS: wsPackage() },
        timeout: 20000,
      }).toString(),
    );
    // 20 a second at the most: as many as the seconds the waves took allow, and some refused.
    assert.ok(flood.refused >= 1, JSON.stringify(flood));
    assert.ok(flood.pointed >= 1 && flood.pointed <= 20 * (Math.ceil(flood.ms / 1000) + 1), JSON.stringify(flood));
    // Within the same second, A's own requests: every one served.
    const codes = await Promise.all(
      Array.from({ length: 15 }, () => fetch(a.http + "/v1/status", { headers: { Authorization: "Bearer " + a.token } }).then((r) => r.status)),
    );
    assert.deepEqual(codes, Array(15).fill(200));
    await eventually(() => /no pointer: over 20 pointers a second/.test(a.log), a.log.slice(-500));
  });

  test("B's client finds B's bridge again through A's port when it restarts on another port", async () => {
    const { spawn } = await import("node:child_process");
    const { createInterface } = await import("node:readline");
    const child = spawn("setpriv", [...NOBODY, process.execPath, "--input-type=module", "-e", B_RECONNECTING], {
      env: { PATH: process.env.PATH, PORT: String(wellKnown), TOKEN: b.token, CLIENT, WS: wsPackage() },
      stdio: ["pipe", "pipe", "inherit"],
    });
    const lines = createInterface({ input: child.stdout });
    const line = () =>
      new Promise((resolve, reject) => {
        lines.once("line", (text) => resolve(JSON.parse(text)));
        child.once("exit", (code) => reject(new Error("B's client ended (" + code + ")")));
      });
    try {
      const first = await line();
      assert.equal(first.bridgeUrl, "ws://127.0.0.1:" + b.port + "/v1");
      const before = b.port;
      let after;
      // A free port again may be the same one: then once more.
      for (let tries = 0; tries < 3 && (after === undefined || after === before); tries++) {
        await b.stopServe();
        await b.startServe(b.serveArgs);
        after = b.port;
      }
      assert.notEqual(after, before);
      child.stdin.write("restarted\n");
      const again = await line();
      assert.deepEqual({ bridgeUrl: again.bridgeUrl, listenPort: again.listenPort }, { bridgeUrl: "ws://127.0.0.1:" + after + "/v1", listenPort: after });
      assert.ok(again.states.includes("reconnecting"), JSON.stringify(again.states));
    } finally {
      child.kill();
    }
  });

  test("B's registration goes when B's bridge stops; the others' files stay", async () => {
    await b.stopServe();
    assert.deepEqual(Object.keys(registrations(runDir)).sort(), ["bridge.forged", "bridge.stale"]);
  });
});
