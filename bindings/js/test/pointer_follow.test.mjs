// The client's side of a shared host's pointer (close 4010, reason "port=N"), against listeners
// that point where no bridge would: a real bridge points only to a port its peer's own user
// alone listens on, so a second pointer, or one to the port it came from, can only come from a
// program of that user. Each must end connect() at once with ConnectionLost, after one hop at
// most. (The pointer followed to a real bridge: shared_host.test.mjs.)
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { ConnectionLost, OrvekaPad } from "../src/orveka-signpad.js";
import { WebSocket } from "./bridge_fixture.mjs";

// A listener that takes the orveka.v1 handshake and closes at once with 4010 and `reason()`.
async function pointer(reason) {
  const server = new WebSocket.Server({ host: "127.0.0.1", port: 0, handleProtocols: () => "orveka.v1" });
  await new Promise((resolve) => server.once("listening", resolve));
  server.connections = 0;
  server.on("connection", (socket) => {
    server.connections += 1;
    socket.close(4010, reason(server));
  });
  server.port = server.address().port;
  return server;
}

describe("the client follows a pointer once", () => {
  const servers = [];
  const start = async (reason) => {
    const server = await pointer(reason);
    servers.push(server);
    return server;
  };
  let third, second, first;
  before(async () => {
    third = await start(() => "port=1024");
    second = await start(() => "port=" + third.port);
    first = await start(() => "port=" + second.port);
  });
  after(() => servers.forEach((server) => server.close()));

  test("a second pointer is ConnectionLost, at once, and never followed", async () => {
    const began = Date.now();
    const error = await OrvekaPad.connect({ url: "ws://127.0.0.1:" + first.port + "/v1", WebSocket, connectTimeout: 5000 }).catch((e) => e);
    assert.ok(error instanceof ConnectionLost, String(error));
    assert.equal(error.code, 4010);
    assert.match(error.message, /a second pointer/);
    assert.ok(Date.now() - began < 1000, Date.now() - began + " ms");
    assert.deepEqual([first.connections, second.connections, third.connections], [1, 1, 0]);
  });

  test("a pointer to its own port, a low port or no port is not followed", async () => {
    for (const reason of [(self) => "port=" + self.port, () => "port=80", () => "port=0999", () => "port=65536", () => "port=", () => "elsewhere"]) {
      const server = await start(reason);
      const error = await OrvekaPad.connect({ url: "ws://127.0.0.1:" + server.port + "/v1", WebSocket, connectTimeout: 5000 }).catch((e) => e);
      assert.ok(error instanceof ConnectionLost, reason(server) + ": " + error);
      assert.match(error.message, /not another port of the same loopback host/);
      assert.equal(server.connections, 1, reason(server));
    }
  });

  test("probe() asks the WebSocket where the status cannot be read, and goes one hop", async () => {
    const before = [first.connections, second.connections];
    const answer = await OrvekaPad.probe({ url: "ws://127.0.0.1:" + first.port + "/v1", WebSocket, fetch: () => Promise.reject(new TypeError("Failed to fetch")) });
    // The first hop is taken (its status asked), the second never.
    assert.equal(answer.bridgeUrl, "ws://127.0.0.1:" + second.port + "/v1");
    assert.equal(answer.up, false);
    assert.deepEqual([first.connections, second.connections], [before[0] + 1, before[1]]);
  });
});
