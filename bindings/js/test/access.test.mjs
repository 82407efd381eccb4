// Who may use the bridge, and what it does with input no client should send: each refusal with
// its error, and the bridge serving the others all along.
import assert from "node:assert/strict";
import net from "node:net";
import { after, before, describe, test } from "node:test";

import { ConnectionLost, NotAllowed, OrvekaPad, TooManyRequests } from "../src/orveka-signpad.js";
import { Bridge, SIGNPAD, WebSocket, closed, nextMessage, opened, rawSocket } from "./bridge_fixture.mjs";

const ALLOWED = "https://pos.example.com";

describe("who may use the bridge", () => {
  let bridge;
  before(async () => {
    bridge = await Bridge.start({ serve: ["--origin", ALLOWED] });
  });
  after(async () => bridge.stop());

  // The bridge still serves a well-behaved client after each refusal.
  async function stillServes() {
    const pad = await OrvekaPad.connect({ url: bridge.url, WebSocket, token: bridge.token });
    assert.match((await pad.version()).version, /\d/);
    pad.close();
  }

  test("an allowed origin and the bridge's own page are served; another origin is not", async () => {
    for (const origin of [ALLOWED, "http://127.0.0.1:" + bridge.port]) {
      const socket = rawSocket(bridge, { origin });
      await opened(socket);
      socket.send(JSON.stringify({ jsonrpc: "2.0", id: 1, method: "version" }));
      assert.ok((await nextMessage(socket)).result.version);
      socket.close();
    }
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
    const other = rawSocket(bridge, { origin: "http://127.0.0.1:" + bridge.port });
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
    const demo = await fetch(bridge.http + "/demo/");
    assert.match(await demo.text(), /Web POS demo/);
  });

  test("an oversize message, a flood and a ninth connection are refused; the others go on", async () => {
    const big = rawSocket(bridge);
    await opened(big);
    big.send(JSON.stringify({ jsonrpc: "2.0", id: 1, method: "pin", params: { text: "x".repeat(300 * 1024) } }));
    assert.equal((await closed(big)).code, 1009);

    const pad = await OrvekaPad.connect({ url: bridge.url, WebSocket, token: bridge.token });
    const answers = await Promise.allSettled(Array.from({ length: 30 }, () => pad.version()));
    const refused = answers.filter((a) => a.status === "rejected");
    assert.ok(refused.length >= 10, refused.length + " refused");
    assert.ok(refused.every((a) => a.reason instanceof TooManyRequests));
    await new Promise((resolve) => setTimeout(resolve, 1100));
    assert.ok((await pad.version()).version);  // a second later, served again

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
    await new Promise((resolve) => setTimeout(resolve, 100));
    await stillServes();
    assert.match(bridge.log, /refused a connection: 8 are open/);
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
