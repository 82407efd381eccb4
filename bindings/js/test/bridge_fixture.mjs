// signpad serve and signpad sim as the tests run them: a fresh settings folder with a model and
// keys, a simulated pad on COM3 of it, and the bridge on a free port of the loopback.
import { spawn, execFileSync } from "node:child_process";
import { chownSync, mkdtempSync, rmSync, readFileSync, readdirSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";

import { programForAnotherUser } from "./other_user.mjs";

const require = createRequire(import.meta.url);
// The "ws" package: Debian's node-ws, or one from the npm registry (a dev dependency).
function loadWs() {
  for (const name of ["ws", "/usr/share/nodejs/ws"]) {
    try {
      return require(name);
    } catch {
      // the next place
    }
  }
  throw new Error("no WebSocket package: install node-ws (Debian) or run npm install");
}
export const WebSocket = loadWs();

export const SIGNPAD = process.env.ORVEKA_SIGNPAD;
if (!SIGNPAD) throw new Error("ORVEKA_SIGNPAD names the signpad program to test");

function firstLine(child, what) {
  return new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    const timer = setTimeout(() => reject(new Error(what + " did not start")), 10000);
    lines.once("line", (line) => {
      clearTimeout(timer);
      resolve(line);
    });
    child.once("exit", (code) => reject(new Error(what + " ended with " + code)));
  });
}

export class Bridge {
  // sim: extra arguments of signpad sim; serve: extra arguments of signpad serve.
  // trace: keep the simulator's frame log (bridge.frames(), the frames the PC sent).
  // padPortSetting: the pad's port as the setting Bridge-PadPort instead of --pad-port.
  // user: setpriv's arguments to run every signpad of this bridge as another OS user (its
  // settings folder theirs), e.g. ["--reuid=65534", "--regid=65534", "--clear-groups"].
  // env: more of the environment; port: the bridge's port (default 0, a free one; null: none
  // given, as a user starts it).
  static async start({ sim = [], serve = [], trace = false, padPortSetting, user, env = {}, port = 0 } = {}) {
    const bridge = new Bridge();
    bridge.padPortFromSetting = padPortSetting !== undefined;
    bridge.folder = mkdtempSync(join(tmpdir(), "orveka-bridge-test-"));
    bridge.user = user;
    if (user) {
      const id = (name) => Number(user.find((arg) => arg.startsWith("--" + name + "=")).split("=")[1]);
      chownSync(bridge.folder, id("reuid"), id("regid"));
    }
    // No registration in the machine's /run/orveka-bridge unless a test gives a folder.
    const runDir = join(bridge.folder, "no-registrations");
    bridge.env = { ...process.env, ORVEKA_CONFIG_DIR: bridge.folder, ORVEKA_UI: "headless", ORVEKA_BRIDGE_RUN_DIR: runDir, ...env };
    const signpad = (args, input) =>
      execFileSync(...bridge.command(args), { env: bridge.env, input, stdio: ["pipe", "pipe", "pipe"] });
    signpad(["config", "set", "model", "PDX-5000"]);
    signpad(["config", "set", "sign-key"], "0123456789ABCDEF\n");
    signpad(["config", "set", "master-key"], "FEDCBA9876543210\n");
    signpad(["config", "set", "pin-key"], "00112233445566AA\n");
    bridge.token = signpad(["serve", "--show-token"]).toString().trim();
    bridge.signpad = signpad;
    if (padPortSetting !== undefined) signpad(["config", "set", "bridge-pad-port", padPortSetting]);
    bridge.sim = spawn(...bridge.command(["sim", "--write-setting", "COM3", ...(trace ? [] : ["--quiet"]), ...sim]), {
      env: bridge.env,
      stdio: ["ignore", "pipe", "inherit"],
    });
    await firstLine(bridge.sim, "signpad sim");
    bridge.trace = "";
    bridge.sim.stdout.on("data", (chunk) => (bridge.trace += chunk));
    await bridge.startServe([...(port === null ? [] : ["--port", String(port)]), ...serve]);
    return bridge;
  }

  // signpad with these arguments, as this bridge's user: [program, arguments].
  command(args) {
    return this.user ? ["setpriv", [...this.user, programForAnotherUser(SIGNPAD), ...args]] : [SIGNPAD, args];
  }

  async startServe(args) {
    this.serveArgs = args;
    this.log = "";
    // The pad's port from the command line unless the test sets Bridge-PadPort.
    const padPort = this.padPortFromSetting ? [] : ["--pad-port", "3"];
    this.serve = spawn(...this.command(["serve", ...padPort, ...args]), {
      env: this.env,
      stdio: ["ignore", "pipe", "pipe"],
    });
    this.serve.stderr.on("data", (chunk) => (this.log += chunk));
    const address = await firstLine(this.serve, "signpad serve");
    this.port = Number(new URL(address).port);
    this.url = "ws://127.0.0.1:" + this.port + "/v1";
    this.http = "http://127.0.0.1:" + this.port;
  }

  // The requests the pad saw, by the simulator's frame log: its "PC>PAD" lines of the kinds
  // that start an exchange with the customer (not the device checks).
  requestsSeen() {
    return this.trace.split("\n").filter((line) => /PC>PAD [0-9A-F]{2} /.test(line) && !/device check/.test(line)).length;
  }

  async stopServe() {
    if (this.serve.exitCode !== null || this.serve.signalCode !== null) return;
    const ended = new Promise((resolve) => this.serve.once("exit", resolve));
    this.serve.kill("SIGTERM");
    return ended;
  }

  // Resident memory in kB and open files of the bridge, from /proc.
  usage() {
    const status = readFileSync("/proc/" + this.serve.pid + "/status", "utf8");
    return {
      rssKb: Number(/VmRSS:\s+(\d+)/.exec(status)[1]),
      files: readdirSync("/proc/" + this.serve.pid + "/fd").length,
    };
  }

  async stop() {
    await this.stopServe();
    const simEnded = new Promise((resolve) => this.sim.once("exit", resolve));
    this.sim.kill("SIGTERM");
    await simEnded;
    rmSync(this.folder, { recursive: true, force: true });
  }
}

// A raw WebSocket to the bridge, for what the client would never send.
export function rawSocket(bridge, { origin, token = bridge.token, headers = {}, protocol = "orveka.v1" } = {}) {
  const options = { headers: { ...headers } };
  if (origin) options.origin = origin;
  else if (token) options.headers.Authorization = "Bearer " + token;
  return new WebSocket(bridge.url, protocol, options);
}

export function opened(socket) {
  return new Promise((resolve, reject) => {
    socket.once("open", resolve);
    socket.once("unexpected-response", (request, response) => reject(new Error("HTTP " + response.statusCode)));
    socket.once("error", reject);
  });
}

export function nextMessage(socket) {
  return new Promise((resolve) => socket.once("message", (data) => resolve(JSON.parse(String(data)))));
}

export function closed(socket) {
  return new Promise((resolve) => socket.once("close", (code, reason) => resolve({ code, reason: String(reason) })));
}
