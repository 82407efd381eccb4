// A shared host where the second user gives their bridge no port: user A (root) holds the port
// that stands for the well-known 47810; user B (nobody, through setpriv) starts a bridge with no
// --port and no Bridge-Port, which finds that port other users' alone, serves on a free one of
// its own, registers it, and so B's client that opens A's port is pointed to it. A port given
// and taken, or a second bridge of A's own, still stops the start.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { chmodSync, lstatSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import net from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { Bridge } from "./bridge_fixture.mjs";
import { asAnotherUser, CLIENT, NOBODY, wsPackage } from "./other_user.mjs";


// B's program with the client's address at A's port: where it is connected, and a call.
const B_CLIENT = `
import { createRequire } from "node:module";
const { OrvekaPad } = await import(process.env.CLIENT);
const WebSocket = createRequire(process.env.CLIENT)(process.env.WS);
const pad = await OrvekaPad.connect({ url: "ws://127.0.0.1:" + process.env.PORT + "/v1", WebSocket, token: process.env.TOKEN, connectTimeout: 3000 });
const status = await pad.status();
const keypad = await pad.keypad();
pad.close();
console.log(JSON.stringify({ bridgeUrl: pad.bridgeUrl, listenPort: status.listenPort, number: keypad.number }));
`;

function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer().listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Whether something accepts a TCP connection at host:port (the bridge then closes another
// user's at once; the connection made is what counts).
function accepts(host, port) {
  return new Promise((resolve) => {
    const socket = net.connect({ host, port, timeout: 2000 });
    socket.once("connect", () => {
      socket.destroy();
      resolve(true);
    });
    socket.once("timeout", () => {
      socket.destroy();
      resolve(false);
    });
    socket.once("error", () => resolve(false));
  });
}

function registrations(folder) {
  return readdirSync(folder).map((name) => ({
    name,
    uid: lstatSync(join(folder, name)).uid,
    text: readFileSync(join(folder, name), "utf8"),
  }));
}

// signpad serve of this bridge's user, expected to stop at its start: its status and output
// (bounded, so that a bridge that serves instead fails the test rather than holding it).
function serveThatStops(bridge, args) {
  const [program, programArgs] = bridge.command(["serve", "--pad-port", "3", ...args]);
  const run = spawnSync(program, programArgs, { env: bridge.env, timeout: 5000 });
  return { status: run.status, stdout: String(run.stdout), stderr: String(run.stderr) };
}

describe("a shared host: the second user's bridge given no port picks its own", { skip: !asAnotherUser && "needs root and setpriv (user B is nobody)" }, () => {
  let runDir, a, b, wellKnown;
  before(async () => {
    runDir = mkdtempSync(join(tmpdir(), "orveka-run-"));
    chmodSync(runDir, 0o1777); // as systemd-tmpfiles makes /run/orveka-bridge
    wellKnown = await freePort();
    const wellKnownArgs = ["--well-known-port", String(wellKnown)];
    a = await Bridge.start({ port: wellKnown, serve: wellKnownArgs, env: { ORVEKA_BRIDGE_RUN_DIR: runDir }, trace: true });
    b = await Bridge.start({ user: NOBODY, port: null, serve: wellKnownArgs, env: { ORVEKA_BRIDGE_RUN_DIR: runDir }, trace: true });
  });
  after(async () => {
    await b?.stop();
    await a?.stop();
    if (runDir) rmSync(runDir, { recursive: true, force: true });
  });

  test("B's bridge serves on a port of its own, registered; B's client at A's port reaches B's pad", async () => {
    assert.notEqual(b.port, wellKnown);
    assert.match(
      b.log,
      new RegExp(`port ${wellKnown} is another user's bridge \\(uid 0\\): serving on ${b.port}, registered in ${runDir}/bridge\\.[0-9a-f]{16}`),
    );
    assert.deepEqual(registrations(runDir).map(({ uid, text }) => ({ uid, text })), [{ uid: 65534, text: "port=" + b.port + "\n" }]);
    // The same port on both loopback addresses.
    assert.deepEqual([await accepts("127.0.0.1", b.port), await accepts("::1", b.port)], [true, true]);

    const seenByA = a.requestsSeen();
    const seenByB = b.requestsSeen();
    const out = JSON.parse(
      execFileSync("setpriv", [...NOBODY, process.execPath, "--input-type=module", "-e", B_CLIENT], {
        env: { PATH: process.env.PATH, PORT: String(wellKnown), TOKEN: b.token, CLIENT, WS: wsPackage() },
        timeout: 20000,
      }).toString(),
    );
    assert.deepEqual(out, { bridgeUrl: "ws://127.0.0.1:" + b.port + "/v1", listenPort: b.port, number: "1234" });
    for (let waited = 0; waited < 3000 && b.requestsSeen() === seenByB; waited += 50) await new Promise((resolve) => setTimeout(resolve, 50));
    assert.equal(b.requestsSeen(), seenByB + 1, "B's pad took the call");
    assert.equal(a.requestsSeen(), seenByA);
  });

  test("a port given and taken, or a second bridge of A's own, stops the start as before", () => {
    const taken = new RegExp(`cannot listen: 127\\.0\\.0\\.1 port ${wellKnown}: Address already in use \\(another program`);
    const cases = [
      { what: "B, A's port given with --port", bridge: b, args: ["--port", String(wellKnown)] },
      { what: "B, A's port given as Bridge-Port", bridge: b, args: [], setting: String(wellKnown) },
      { what: "A's second bridge, no port given", bridge: a, args: [] },
    ];
    for (const { what, bridge, args, setting } of cases) {
      if (setting) bridge.signpad(["config", "set", "bridge-port", setting]);
      try {
        const run = serveThatStops(bridge, [...args, "--well-known-port", String(wellKnown)]);
        assert.equal(run.status, 1, what + ": " + run.stderr);
        assert.match(run.stderr, taken, what);
        assert.doesNotMatch(run.stderr, /another user's bridge/, what);
        assert.equal(run.stdout, "", what);
      } finally {
        if (setting) bridge.signpad(["config", "unset", "bridge-port"]);
      }
    }
    assert.equal(registrations(runDir).length, 1); // B's running bridge's alone
  });

  test("with no folder to register in, B's bridge serves on its picked port and says how to reach it", async () => {
    await b.stopServe();
    b.env.ORVEKA_BRIDGE_RUN_DIR = join(runDir, "missing");
    // The log off: the warning is on stderr all the same.
    await b.startServe(["--well-known-port", String(wellKnown), "--quiet"]);
    assert.notEqual(b.port, wellKnown);
    assert.equal(await accepts("127.0.0.1", b.port), true);
    const warned = new RegExp(
      `^signpad serve: port ${wellKnown} is another user's bridge \\(uid 0\\): serving on ${b.port}, not registered \\(${runDir}/missing: No such file or directory\\), ` +
        `so port ${wellKnown} cannot point this user's pages here: they reach this bridge only at the address printed on stdout, port ${b.port}`,
    );
    for (let waited = 0; waited < 3000 && !warned.test(b.log); waited += 50) await new Promise((resolve) => setTimeout(resolve, 50));
    assert.match(b.log, warned);
    assert.equal(b.log.match(/is another user's bridge/g).length, 1, b.log); // once, not logged too
    assert.equal(registrations(runDir).length, 0);
  });
});
