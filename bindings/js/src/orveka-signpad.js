// orveka-signpad: the JavaScript client of `signpad serve`, the pad's loopback bridge.
// An ES module with no dependencies: in a browser it uses the page's WebSocket; in Node give it
// one (`OrvekaPad.connect({ WebSocket })`, e.g. from the "ws" package).

export const DEFAULT_URL = "ws://127.0.0.1:47810/v1";
export const SUBPROTOCOL = "orveka.v1";

/** Every failure of a call: `code` is the library's result (-1 ... -6) or the bridge's code,
 *  `line` the error line (the library's orveka_last_error line for a library failure). */
export class OrvekaError extends Error {
  constructor(message, code) {
    super(message);
    this.name = new.target.name;
    this.code = code;
    this.line = message;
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
/** The connection to the bridge ended before the answer came. */
export class ConnectionLost extends OrvekaError {}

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
]);

/** The error object for a JSON-RPC error. */
export function errorOf(error) {
  const Class = ERROR_CLASSES.get(error.code) ?? BadRequest;
  return new Class(String(error.message ?? "error " + error.code), error.code);
}

// Close codes the bridge gives a connection it refuses after the handshake.
const CLOSE_NOT_ALLOWED = 4003;
const CLOSE_TRY_AGAIN_LATER = 1013;
const CLOSE_TOO_BIG = 1009;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export class OrvekaPad {
  /**
   * Connects to the bridge and checks that it takes this client (a version request).
   * Options: url, WebSocket (a constructor; default the global one), token (programs without
   * an Origin), reconnect (default true), onEvent (every call's events), onState(state).
   */
  static async connect(options = {}) {
    const pad = new OrvekaPad(options);
    await pad._open();
    pad.bridgeVersion = (await pad.version()).version;
    return pad;
  }

  constructor(options = {}) {
    this.url = options.url ?? DEFAULT_URL;
    this._WebSocket = options.WebSocket ?? globalThis.WebSocket;
    if (typeof this._WebSocket !== "function") {
      throw new TypeError("no WebSocket: pass one as options.WebSocket");
    }
    this._token = options.token;
    this._reconnect = options.reconnect ?? true;
    this._onEvent = options.onEvent;
    this._onState = options.onState;
    this._nextId = 1;
    this._pending = new Map();
    this._callEvents = null;
    this._closed = false;
    this._socket = null;
    this._opening = null;
  }

  /** "open", "reconnecting" or "closed". */
  get state() {
    if (this._closed) return "closed";
    return this._socket && this._socket.readyState === 1 ? "open" : "reconnecting";
  }

  _setState(state) {
    if (this._onState) this._onState(state);
  }

  _open() {
    if (this._opening) return this._opening;
    this._opening = new Promise((resolve, reject) => {
      const socket = this._token
        ? new this._WebSocket(this.url, SUBPROTOCOL, {
            headers: { Authorization: "Bearer " + this._token },
          })
        : new this._WebSocket(this.url, SUBPROTOCOL);
      let opened = false;
      socket.onopen = () => {
        opened = true;
        this._socket = socket;
        this._setState("open");
        resolve();
      };
      socket.onmessage = (message) => this._received(message.data);
      socket.onerror = () => {};
      socket.onclose = (close) => {
        this._opening = null;
        if (this._socket === socket) this._socket = null;
        const refused = close.code === CLOSE_NOT_ALLOWED;
        const why =
          close.reason ||
          (refused
            ? "not allowed"
            : close.code === CLOSE_TOO_BIG
              ? "the bridge takes messages of up to 256 KiB; it closed the connection (1009)"
              : "the connection to the bridge closed (" + close.code + ")");
        const Lost = refused ? NotAllowed : close.code === CLOSE_TRY_AGAIN_LATER ? Busy : ConnectionLost;
        for (const waiting of this._pending.values()) waiting.reject(new Lost(why, close.code));
        this._pending.clear();
        this._callEvents = null;
        if (!opened) reject(new Lost(why, close.code));
        if (!this._closed && this._reconnect && !refused && opened) {
          this._setState("reconnecting");
          this._reconnectLoop();
        } else if (!this._closed && (refused || !opened)) {
          this._setState("closed");
        }
      };
    });
    return this._opening;
  }

  async _reconnectLoop() {
    for (let delay = 250; !this._closed; delay = Math.min(delay * 2, 5000)) {
      await sleep(delay);
      if (this._closed) return;
      try {
        await this._open();
        return;
      } catch (error) {
        if (error instanceof NotAllowed) return;
      }
    }
  }

  _received(data) {
    let message;
    try {
      message = JSON.parse(typeof data === "string" ? data : String(data));
    } catch {
      return;
    }
    if (message.method === "event") {
      const event = message.params;
      if (this._callEvents) this._callEvents(event);
      if (this._onEvent) this._onEvent(event);
      return;
    }
    const waiting = this._pending.get(message.id);
    if (!waiting) return;
    this._pending.delete(message.id);
    if (waiting.events) this._callEvents = null;
    if (message.error) waiting.reject(errorOf(message.error));
    else waiting.resolve(message.result);
  }

  /** Any method by name, with its parameters; `onEvent` gets the call's events. */
  async call(method, params = {}, onEvent = undefined) {
    if (this._closed) throw new ConnectionLost("the pad's connection was closed", 0);
    if (!this._socket) await this._open();
    const id = this._nextId++;
    const text = JSON.stringify({ jsonrpc: "2.0", id, method, params });
    return new Promise((resolve, reject) => {
      this._pending.set(id, { resolve, reject, events: Boolean(onEvent) });
      if (onEvent) this._callEvents = onEvent;
      this._socket.send(text);
    });
  }

  _padCall(method, options, names) {
    const params = {};
    for (const name of [...names, "port", "speed"]) {
      if (options[name] !== undefined) params[name] = options[name];
    }
    return this.call(method, params, options.onEvent);
  }

  version() { return this.call("version"); }
  status() { return this.call("status"); }
  /** Ends the wait of the call under way where the library may; true when it did. */
  async cancel() { return (await this.call("cancel")).cancelled; }
  /** A bound on every wait for the customer in this connection's calls; 0: none. */
  async setWaitLimit(milliseconds) {
    return (await this.call("setWaitLimit", { milliseconds })).previous;
  }

  /** { amount, documentDigest?, port?, onEvent? }
   *  -> { result, serial, signData, trailer, bmp, png?, svg?, points?, evidence? } */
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
    if (this._socket) this._socket.close(1000);
  }
}

export default OrvekaPad;
