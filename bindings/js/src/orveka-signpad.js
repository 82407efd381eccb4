// orveka-signpad: the JavaScript client of `signpad serve`, the pad's loopback bridge.
// An ES module with no dependencies: in a browser it uses the page's WebSocket; in Node give it
// one (`OrvekaPad.connect({ WebSocket })`, e.g. from the "ws" package).

export const DEFAULT_URL = "ws://127.0.0.1:47810/v1";
export const SUBPROTOCOL = "orveka.v1";

/** Every failure of a call: `code` is the library's result (-1 ... -6) or the bridge's code,
 *  `line` the error line (the library's orveka_last_error line for a library failure). */
export class OrvekaError extends Error {
  constructor(message, code, reason) {
    super(message);
    this.name = new.target.name;
    this.code = code;
    this.line = message;
    /** The library's name of the failure's kind ("PORT_IN_USE", "CUSTOMER_ABSENT" ...), when
     *  it gives one (library 0.4 and up). */
    this.reason = reason;
  }
}
export class PortFailed extends OrvekaError {}
export class DeviceCheckFailed extends OrvekaError {}
export class RequestFailed extends OrvekaError {}
export class NoAnswer extends OrvekaError {}
export class Cancelled extends OrvekaError {}
export class NotConfigured extends OrvekaError {}
/** Another call is running (from this page or any other client of the bridge). */
export class Busy extends OrvekaError {}
/** The bridge refused this page's origin or this program's token. */
export class NotAllowed extends OrvekaError {}
export class TooManyRequests extends OrvekaError {}
/** The bridge could not take the request (malformed, unknown method, bad parameters). */
export class BadRequest extends OrvekaError {}
/** The connection to the bridge ended before the answer came (and could not be resumed). */
export class ConnectionLost extends OrvekaError {}
/** Nothing answers at the bridge's address: signpad serve is not running (or another port). */
export class BridgeUnreachable extends ConnectionLost {}
/** The browser blocks this page from the loopback: its local network access permission is
 *  denied or not given yet (ask the user to allow it in the site's settings). */
export class LocalNetworkBlocked extends OrvekaError {}
/** The bridge already serves as many connections as it takes. */
export class TooManyConnections extends OrvekaError {}
/** The call's notAfter passed before it could start: the pad never saw it. */
export class Expired extends OrvekaError {}
/** The callId names a call of another method or other parameters. */
export class CallIdMismatch extends OrvekaError {}
/** The bridge does not know the callId (never ran there, or its outcome expired). */
export class UnknownCall extends OrvekaError {}

const ERROR_CLASSES = new Map([
  [-1, PortFailed],
  [-2, DeviceCheckFailed],
  [-3, RequestFailed],
  [-4, NoAnswer],
  [-5, Cancelled],
  [-6, NotConfigured],
  [-32001, Busy],
  [-32002, TooManyRequests],
  [-32003, NotAllowed],
  [-32004, Expired],
  [-32005, CallIdMismatch],
  [-32006, UnknownCall],
]);

/** The error object for a JSON-RPC error: by the library's reason where it says another call
 *  runs (a program beside the bridge holds the library), else by the code. */
export function errorOf(error) {
  const reason = error.data?.reason;
  const Class = reason === "BUSY" ? Busy : ERROR_CLASSES.get(error.code) ?? BadRequest;
  return new Class(String(error.message ?? "error " + error.code), error.code, reason);
}

// Close codes the bridge gives a connection it refuses after the handshake.
const CLOSE_NOT_ALLOWED = 4003;
// On a shared host: another user's bridge holds the address, and points to this user's own
// bridge with the reason "port=N".
const CLOSE_POINTER = 4010;
const CLOSE_TRY_AGAIN_LATER = 1013;
const CLOSE_TOO_BIG = 1009;
const CODE_UNKNOWN_CALL = -32006;

// After a call's timeout its cancel is sent; if no outcome comes within this, the promise ends
// with ConnectionLost (the outcome may still be asked for with callStatus).
const OUTCOME_AFTER_CANCEL_MS = 5000;

// The methods that call the pad: each runs as a call with an id of its own.
const PAD_METHODS = new Set(["sign", "keypad", "pin", "keypadPin", "password", "rf", "qr", "cashic", "eb"]);

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A failure that trying again cannot mend.
const isFinal = (error) => error instanceof NotAllowed || error instanceof LocalNetworkBlocked || error?.final === true;

function randomCallId() {
  if (globalThis.crypto?.randomUUID) return globalThis.crypto.randomUUID();
  const bytes = new Uint8Array(16);
  globalThis.crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}

// The names under which browsers expose the local network access permission (Chromium has
// used more than one); "unsupported" where there is none.
const PERMISSION_NAMES = ["loopback-network", "local-network-access", "local-network"];

// A page on the loopback itself reaches the bridge without the permission (though the browser
// may still call its state "prompt").
function pageOnLoopback() {
  const host = globalThis.location?.hostname;
  return host === "127.0.0.1" || host === "localhost" || host === "[::1]" || host === "::1";
}

/** "granted", "denied", "prompt" or "unsupported" (no such permission in this browser). */
export async function localNetworkPermission() {
  const permissions = globalThis.navigator?.permissions;
  if (!permissions?.query) return "unsupported";
  for (const name of PERMISSION_NAMES) {
    try {
      return (await permissions.query({ name })).state;
    } catch {
      // not a permission of this browser: the next name
    }
  }
  return "unsupported";
}

const LOOPBACK_HOSTS = new Set(["127.0.0.1", "localhost", "[::1]"]);

// Where a pointer (close 4010, reason "port=N") sends a client that opened `from`: the same
// loopback host and path on port N; null for a pointer not to be followed (another host, a port
// under 1024, the port it came from).
function pointedUrl(from, reason) {
  const found = /^port=([1-9][0-9]{3,4})$/.exec(String(reason ?? ""));
  const address = new URL(from);
  if (!found || !LOOPBACK_HOSTS.has(address.hostname)) return null;
  const port = Number(found[1]);
  const secure = address.protocol === "wss:" || address.protocol === "https:";
  const cameFrom = address.port ? Number(address.port) : secure ? 443 : 80;
  if (port < 1024 || port > 65535 || port === cameFrom) return null;
  address.port = String(port);
  return address.toString();
}

// The bridge at the address pointed this client on: the error of the attempt, which the
// caller follows once.
class Pointed extends ConnectionLost {
  constructor(url, code) {
    super("pointed to " + url, code);
    this.url = url;
  }
}

// The port a pointer names for a page that cannot read the redirect of /v1/status (a browser
// hides a redirect without CORS headers): the close code of a WebSocket at the same address,
// which comes straight after its handshake. Null when none comes within `ms`.
function askPointer(url, WebSocket, ms = 3000) {
  if (typeof WebSocket !== "function") return Promise.resolve(null);
  return new Promise((resolve) => {
    let socket;
    const timer = setTimeout(() => {
      resolve(null);
      socket?.close(1000);
    }, ms);
    try {
      socket = new WebSocket(url, SUBPROTOCOL);
    } catch {
      clearTimeout(timer);
      resolve(null);
      return;
    }
    socket.onerror = () => {};
    socket.onclose = (close) => {
      clearTimeout(timer);
      resolve(close.code === CLOSE_POINTER ? pointedUrl(url, close.reason) : null);
    };
  });
}

function statusUrlOf(url) {
  const address = new URL(url);
  address.protocol = address.protocol === "wss:" ? "https:" : "http:";
  address.pathname = "/v1/status";
  address.search = "";
  return address.toString();
}

export class OrvekaPad {
  /**
   * Connects to the bridge and checks that it takes this client (a version request), trying
   * again with a growing pause (250 ms to 2 s) for up to `connectTimeout` ms (default 10000).
   * Options: url, WebSocket (a constructor; default the global one), token (programs without
   * an Origin), reconnect (default true), onEvent (every call's events), onState(state).
   */
  static async connect(options = {}) {
    const pad = new OrvekaPad(options);
    const until = Date.now() + (options.connectTimeout ?? 10000);
    for (let delay = 250; ; delay = Math.min(delay * 2, 2000)) {
      try {
        await pad._open();
        pad.bridgeVersion = (await pad.version()).version;
        return pad;
      } catch (error) {
        if (error instanceof Pointed) {
          pad.bridgeUrl = error.url; // at once: it is this user's own bridge
          continue;
        }
        // The next try asks the address given again: a bridge pointed to may have moved.
        pad.bridgeUrl = pad.url;
        const final = isFinal(error);
        if (final || pad._closed || Date.now() + delay > until) {
          pad._closed = true;
          pad._setState("closed");
          throw error;
        }
        await sleep(delay);
      }
    }
  }

  /**
   * What a settings page shows: whether the bridge answers, its version, and the browser's
   * local network access permission; a pointer to this user's own bridge (a shared host) is
   * followed once, as connect() does, and its address given as bridgeUrl. Never throws.
   * -> { up, allowed, version?, permission, bridgeUrl?, error? }
   */
  static async probe(options = {}) {
    const permission = await localNetworkPermission();
    const fetch = options.fetch ?? globalThis.fetch;
    const headers = options.token ? { Authorization: "Bearer " + options.token } : {};
    const answer = { up: false, allowed: false, permission };
    const url = options.url ?? DEFAULT_URL;
    try {
      let response = await fetch(statusUrlOf(url), { headers, redirect: "manual" }).catch((error) => ({ error }));
      // A program reads the redirect's Location; a page is told nothing of it (no CORS
      // headers: its fetch fails, or is an opaque redirect on the bridge's own origin).
      if (response.error || response.type === "opaqueredirect" || response.status === 307) {
        let pointed = null;
        if (response.status === 307) {
          const location = new URL(response.headers.get("location") ?? "", statusUrlOf(url));
          // The port only: the client stays on the loopback host of its own address.
          if (LOOPBACK_HOSTS.has(location.hostname) && location.pathname === "/v1/status") {
            pointed = pointedUrl(url, "port=" + location.port);
          }
        } else {
          pointed = await askPointer(url, options.WebSocket ?? globalThis.WebSocket);
        }
        if (pointed) {
          answer.bridgeUrl = pointed;
          response = await fetch(statusUrlOf(pointed), { headers, redirect: "manual" });
        } else if (response.error) {
          throw response.error;
        }
      }
      answer.up = true;
      answer.allowed = response.ok;
      if (response.ok) answer.version = (await response.json()).version;
      else answer.error = (await response.text()).trim();
    } catch (error) {
      answer.error =
        permission === "denied" || (permission === "prompt" && !pageOnLoopback())
          ? "the browser blocks the loopback for this page (local network access: " + permission + ")"
          : String(error?.message ?? error);
    }
    return answer;
  }

  constructor(options = {}) {
    this.url = options.url ?? DEFAULT_URL;
    // The bridge this client connects to: `url`, or where its bridge pointed (a shared host).
    this.bridgeUrl = this.url;
    this._WebSocket = options.WebSocket ?? globalThis.WebSocket;
    if (typeof this._WebSocket !== "function") {
      throw new TypeError("no WebSocket: pass one as options.WebSocket");
    }
    this._token = options.token;
    this._reconnect = options.reconnect ?? true;
    this._onEvent = options.onEvent;
    this._onState = options.onState;
    this._nextId = 1;
    this._pending = new Map(); // request id -> { resolve, reject } of the calls that need no pad
    this._calls = new Map(); // callId -> a pad call not yet settled
    this._closed = false;
    this._socket = null;
    this._opening = null;
    this._connecting = null; // the socket being opened, for close()
    this._everOpened = false;
    this._state = undefined; // "connecting" until the first open, reported then
  }

  /** "connecting", "open", "reconnecting" or "closed". */
  get state() {
    return this._state ?? "connecting";
  }

  _setState(state) {
    if (this._state === state) return;
    this._state = state;
    if (this._onState) this._onState(state);
  }

  _open() {
    if (this._opening) return this._opening;
    if (!this._everOpened) this._setState("connecting");
    const url = this.bridgeUrl;
    this._opening = new Promise((resolve, reject) => {
      const socket = this._token
        ? new this._WebSocket(url, SUBPROTOCOL, {
            headers: { Authorization: "Bearer " + this._token },
          })
        : new this._WebSocket(url, SUBPROTOCOL);
      this._connecting = socket;
      let opened = false;
      let handshake = null; // the HTTP status of a refused handshake, where the socket says it
      socket.onopen = () => {
        if (this._connecting === socket) this._connecting = null;
        if (this._closed) {
          socket.close(1000); // closed while it was opening
          return;
        }
        opened = true;
        this._socket = socket;
        resolve();
        // A connection refused after its handshake closes at once: open once it took a request.
      };
      socket.onmessage = (message) => {
        if (this._socket === socket && this._state !== "open") {
          this._everOpened = true;
          this._setState("open");
        }
        this._received(message.data);
      };
      socket.onerror = (error) => {
        const status = /server response: (\d{3})/.exec(String(error?.message ?? ""));
        if (status) handshake = Number(status[1]);
      };
      socket.onclose = async (close) => {
        if (this._connecting === socket) this._connecting = null;
        this._opening = null;
        if (this._socket === socket) this._socket = null;
        const error = await this._closeError(close, opened, handshake, url);
        for (const waiting of this._pending.values()) waiting.reject(error);
        this._pending.clear();
        const final = isFinal(error);
        // A pointer is followed by the loop that opened this connection; the calls wait for it.
        const pointed = error instanceof Pointed;
        const resume = !this._closed && this._reconnect && !final && !pointed && this._everOpened;
        for (const call of this._calls.values()) {
          call.requestId = null;
          if (!resume && !pointed) this._settle(call, error);
        }
        if (!opened) reject(error);
        if (resume && opened) {
          this._setState("reconnecting");
          this._reconnectLoop();
        } else if (!this._closed && final && this._everOpened) {
          this._setState("closed");
        }
      };
    });
    return this._opening;
  }

  // What a closed connection means, as the error its waiting requests get.
  async _closeError(close, opened, handshake, url) {
    if (close.code === CLOSE_NOT_ALLOWED) return new NotAllowed(close.reason || "not allowed", close.code);
    if (close.code === CLOSE_POINTER) {
      // Followed once, from the address given: a bridge pointed to that points on, or a
      // pointer elsewhere than a port of the same loopback host, could send a page round.
      const next = url === this.url ? pointedUrl(this.url, close.reason) : null;
      if (next) return new Pointed(next, close.code);
      const lost = new ConnectionLost("the bridge at " + url + " pointed to another (" + close.reason +
        "), which is not followed: " + (url === this.url ? "not another port of the same loopback host" : "a second pointer"), close.code);
      lost.final = true;
      return lost;
    }
    if (close.code === CLOSE_TRY_AGAIN_LATER) {
      return new TooManyConnections(close.reason || "too many connections", close.code);
    }
    if (handshake === 503) {
      return new TooManyConnections("the bridge takes no more connections (HTTP 503)", handshake);
    }
    if (handshake === 401 || handshake === 403) {
      return new NotAllowed("the bridge refused this client (HTTP " + handshake + "): check the token", handshake);
    }
    if (close.code === CLOSE_TOO_BIG) {
      return new ConnectionLost("the bridge takes messages of up to 256 KiB; it closed the connection (1009)", close.code);
    }
    if (opened) return new ConnectionLost(close.reason || "the connection to the bridge closed (" + close.code + ")", close.code);
    // Never opened: a browser tells no more than 1006; its permission state says whether it
    // blocked the loopback itself.
    const permission = await localNetworkPermission();
    if (permission === "denied" || (permission === "prompt" && !pageOnLoopback())) {
      return new LocalNetworkBlocked(
        "the browser blocks this page from the loopback (local network access: " + permission +
          "); allow it in the site's settings", close.code);
    }
    return new BridgeUnreachable("nothing answers at " + this.url + ": is signpad serve running? (" + close.code + ")", close.code);
  }

  async _reconnectLoop() {
    for (let delay = 100; !this._closed; delay = Math.min(delay * 2, 2000)) {
      try {
        await this._open();
        // The calls attach first (their events are waited for), then a request proves the
        // connection taken (one refused after its handshake closes at once).
        this._resumeCalls();
        await this.call("version");
        return;
      } catch (error) {
        if (error instanceof Pointed) {
          this.bridgeUrl = error.url;
          continue;
        }
        this.bridgeUrl = this.url;
        if (isFinal(error)) return;
      }
      await sleep(delay);
    }
  }

  // After a reconnect: each call not yet settled attaches again, with the events it has seen.
  _resumeCalls() {
    for (const call of this._calls.values()) this._sendCall(call, true);
  }

  _received(data) {
    let message;
    try {
      message = JSON.parse(typeof data === "string" ? data : String(data));
    } catch {
      return;
    }
    if (message.method === "event") {
      const event = message.params ?? {};
      const call = event.callId === undefined ? undefined : this._calls.get(event.callId);
      if (call) {
        if (event.seq <= call.lastSeq) return; // already seen before a reconnect
        call.lastSeq = event.seq;
        if (call.onEvent) call.onEvent(event);
      }
      if (this._onEvent) this._onEvent(event);
      return;
    }
    const waiting = this._pending.get(message.id);
    if (!waiting) return;
    this._pending.delete(message.id);
    if (message.error) waiting.reject(errorOf(message.error), message);
    else waiting.resolve(message.result, message);
  }

  _send(method, params, waiting) {
    const id = this._nextId++;
    this._pending.set(id, waiting);
    this._socket.send(JSON.stringify({ jsonrpc: "2.0", id, method, params }));
    return id;
  }

  /** Any method by name, with its parameters; `onEvent` gets the call's events. */
  async call(method, params = {}, onEvent = undefined) {
    if (PAD_METHODS.has(method)) return this._runCall(method, params, { onEvent });
    if (this._closed) throw new ConnectionLost("the pad's connection was closed", 0);
    if (!this._socket) await this._open();
    return new Promise((resolve, reject) => this._send(method, params, { resolve, reject }));
  }

  // A pad call: its own id and event routing; it survives a lost connection by attaching again.
  _runCall(method, params, { onEvent, signal, timeout, attachOnly = false, afterSeq = 0 }) {
    const callId = params.callId ?? randomCallId();
    if (this._calls.has(callId)) return Promise.reject(new CallIdMismatch("callId \"" + callId + "\" is running in this client", -32005));
    return new Promise((resolve, reject) => {
      const call = {
        callId, method, params: { ...params, callId }, onEvent, lastSeq: afterSeq,
        resolve, reject, requestId: null, timers: [], attachOnly,
      };
      call.cleanup = () => {
        for (const timer of call.timers) clearTimeout(timer);
        if (signal && call.onAbort) signal.removeEventListener("abort", call.onAbort);
      };
      if (signal?.aborted) {
        reject(new Cancelled("aborted before it was sent", -5));
        return;
      }
      this._calls.set(callId, call);
      if (signal) {
        call.onAbort = () => this._cancelCall(call);
        signal.addEventListener("abort", call.onAbort, { once: true });
      }
      if (timeout !== undefined) {
        call.timers.push(setTimeout(() => {
          this._cancelCall(call);
          call.timers.push(setTimeout(() => this._settle(call, new ConnectionLost(
            "no outcome within " + OUTCOME_AFTER_CANCEL_MS + " ms of the timeout's cancel; ask callStatus(\"" +
              callId + "\")", 0)), OUTCOME_AFTER_CANCEL_MS));
        }, timeout));
      }
      if (this._closed) return this._settle(call, new ConnectionLost("the pad's connection was closed", 0));
      if (this._socket) this._sendCall(call, attachOnly);
      else this._open().then(() => this._sendCall(call, attachOnly)).catch(() => {});
    });
  }

  _sendCall(call, attach) {
    if (!this._socket || call.requestId !== null || !this._calls.has(call.callId)) return;
    const waiting = {
      resolve: (result, message) => {
        if (message.replayed) Object.defineProperty(result, "replayed", { value: true });
        this._settle(call, null, result);
      },
      reject: (error) => {
        if (error.code === CODE_UNKNOWN_CALL && attach && call.lastSeq === 0 && !call.attachOnly) {
          // The request itself never reached the bridge: send it now (the id keeps it one call).
          call.requestId = null;
          this._sendCall(call, false);
          return;
        }
        const retryable = error instanceof ConnectionLost || error instanceof TooManyConnections;
        if (retryable && this._calls.has(call.callId) && this._reconnect && !this._closed && this._everOpened) {
          return; // the connection went: the reconnect attaches again
        }
        this._settle(call, error);
      },
    };
    call.requestId = attach
      ? this._send("attach", { callId: call.callId, afterSeq: call.lastSeq }, waiting)
      : this._send(call.method, call.params, waiting);
    if (call.cancelWanted) this._cancelCall(call);
  }

  _settle(call, error, result) {
    if (!this._calls.has(call.callId) || this._calls.get(call.callId) !== call) return;
    this._calls.delete(call.callId);
    call.cleanup();
    if (error) call.reject(error);
    else call.resolve(result);
  }

  _cancelCall(call) {
    call.cancelWanted = !this._socket;
    if (this._socket && this._calls.has(call.callId)) {
      this._send("cancel", { callId: call.callId }, { resolve: () => {}, reject: () => {} });
    }
  }

  _padCall(method, options, names) {
    const params = {};
    for (const name of [...names, "port", "speed", "callId", "notAfter", "resumeMs"]) {
      if (options[name] !== undefined) params[name] = options[name];
    }
    return this._runCall(method, params, options);
  }

  version() { return this.call("version"); }
  status() { return this.call("status"); }
  /** Ends the wait of the call under way where the library may; true when it did. */
  async cancel() { return (await this.call("cancel")).cancelled; }
  /** A bound on every wait for the customer in this connection's calls; 0: none. */
  async setWaitLimit(milliseconds) {
    return (await this.call("setWaitLimit", { milliseconds })).previous;
  }
  /** { state: "running" | "done" | "unknown", outcome? } of a call by its id. */
  callStatus(callId) { return this.call("callStatus", { callId }); }
  /**
   * Attaches to a call by its id (kept by a page that reloaded): its events after `afterSeq`
   * and its outcome, as the call's own promise would have given them.
   */
  attach(callId, options = {}) {
    return this._runCall("attach", { callId }, { ...options, attachOnly: true, afterSeq: options.afterSeq ?? 0 });
  }

  /** { amount, documentDigest?, port?, onEvent?, callId?, notAfter?, resumeMs?, signal?,
   *    timeout? } -> { result, serial, signData, trailer, bmp, png?, svg?, points?, evidence? } */
  sign(options) { return this._padCall("sign", options, ["amount", "documentDigest"]); }
  keypad(options = {}) { return this._padCall("keypad", options, []); }
  pin(options) { return this._padCall("pin", options, ["text"]); }
  keypadPin(options = {}) { return this._padCall("keypadPin", options, []); }
  password(options = {}) { return this._padCall("password", options, []); }
  rf(options) { return this._padCall("rf", options, ["amount"]); }
  /** { picture: a 128x64 one-bit BMP as base64, prefix? } */
  qr(options) { return this._padCall("qr", options, ["picture", "prefix"]); }
  cashic(options) { return this._padCall("cashic", options, ["accounts", "tail"]); }
  /** { export: "EbTransApp", args: [...] } */
  eb(options) { return this._padCall("eb", options, ["export", "args"]); }

  close() {
    this._closed = true;
    this._setState("closed");
    for (const call of [...this._calls.values()]) this._settle(call, new ConnectionLost("the pad's connection was closed", 0));
    if (this._socket) this._socket.close(1000);
    // A socket still opening (a reconnect) is closed too, not left open when it opens.
    if (this._connecting) this._connecting.close(1000);
  }
}

export default OrvekaPad;
