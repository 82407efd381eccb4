// The README's Web POS steps for a real pad, followed as written, with the simulator standing in
// for the pad on its serial adapter and `signpad serve` for the systemd unit: a page of the
// origin they name signs, with the port they set.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { test } from "node:test";

import { OrvekaPad } from "../src/orveka-signpad.js";
import { SIGNPAD, WebSocket } from "./bridge_fixture.mjs";

const KEYS = { "sign-key": "0123456789ABCDEF", "master-key": "FEDCBA9876543210", "pin-key": "00112233445566AA" };

function realPadSteps() {
  const readme = readFileSync(new URL("../../../README.md", import.meta.url), "utf8");
  const section = readme.slice(readme.indexOf("## Web POS"));
  const after = section.slice(section.indexOf("Then with a real pad"));
  const block = /```sh\n([\s\S]*?)```/.exec(after)[1];
  return block.split("\n").map((line) => line.replace(/\s+#.*$/, "").trim()).filter(Boolean);
}

function words(line) {
  return [...line.matchAll(/"([^"]*)"|(\S+)/g)].map((m) => m[1] ?? m[2]);
}

const firstLine = (child) =>
  new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("did not start")), 10000);
    createInterface({ input: child.stdout }).once("line", (line) => (clearTimeout(timer), resolve(line)));
  });

test("the README's real-pad steps, followed literally, give a bridge that signs", async () => {
  const folder = mkdtempSync(join(tmpdir(), "orveka-readme-web-"));
  const env = { ...process.env, ORVEKA_CONFIG_DIR: folder, ORVEKA_UI: "headless" };
  const steps = realPadSteps();
  assert.ok(steps.some((s) => s.startsWith("systemctl --user enable")));
  let origin;
  let padPort;
  for (const step of steps) {
    const [program, ...args] = words(step);
    if (program === "systemctl") continue; // its stand-in, signpad serve, is started below
    assert.equal(program, "signpad", step);
    const input = args[0] === "config" && args[2] in KEYS && args.length === 3 ? KEYS[args[2]] + "\n" : undefined;
    execFileSync(SIGNPAD, args, { env, input, stdio: ["pipe", "pipe", "pipe"] });
    if (args[2] === "bridge-origins") origin = args[3].split(/[ ,]+/)[0];
    if (args[2] === "bridge-pad-port") padPort = args[3];
  }
  // The pad on the adapter: the simulator, where the steps pointed COM<bridge-pad-port>.
  const sim = spawn(SIGNPAD, ["sim", "--write-setting", "COM" + padPort, "--quiet"], { env, stdio: ["ignore", "pipe", "inherit"] });
  await firstLine(sim);
  const serve = spawn(SIGNPAD, ["serve", "--port", "0"], { env, stdio: ["ignore", "pipe", "pipe"] });
  let log = "";
  serve.stderr.on("data", (chunk) => (log += chunk));
  const port = new URL(await firstLine(serve)).port;
  class PosPage extends WebSocket {
    constructor(url, protocol) {
      super(url, protocol, { origin });
    }
  }
  const pad = await OrvekaPad.connect({ url: "ws://127.0.0.1:" + port + "/v1", WebSocket: PosPage });
  const signature = await pad.sign({ amount: "5000" });
  assert.ok(signature.result > 0, log);
  assert.equal((await pad.status()).port, Number(padPort));
  pad.close();
  for (const child of [serve, sim]) {
    const ended = new Promise((resolve) => child.once("exit", resolve));
    child.kill("SIGTERM");
    await ended;
  }
  rmSync(folder, { recursive: true, force: true });
});
