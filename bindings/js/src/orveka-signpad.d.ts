// Types of orveka-signpad, the JavaScript client of `signpad serve`.

export declare const DEFAULT_URL: string;
export declare const SUBPROTOCOL: "orveka.v1";

export declare class OrvekaError extends Error {
  /** The library's result (-1 ... -6) or the bridge's own code. */
  readonly code: number;
  /** The library's name of the failure's kind ("BUSY", "PORT_IN_USE", "CUSTOMER_ABSENT" ...),
   *  where the library gives one (0.4 and up). */
  readonly reason?: string;
  /** The error line: for a library failure, the library's own. */
  readonly line: string;
}
export declare class PortFailed extends OrvekaError {}
export declare class DeviceCheckFailed extends OrvekaError {}
export declare class RequestFailed extends OrvekaError {}
export declare class NoAnswer extends OrvekaError {}
export declare class Cancelled extends OrvekaError {}
export declare class NotConfigured extends OrvekaError {}
export declare class Busy extends OrvekaError {}
export declare class NotAllowed extends OrvekaError {}
export declare class TooManyRequests extends OrvekaError {}
export declare class BadRequest extends OrvekaError {}
export declare class ConnectionLost extends OrvekaError {}
/** Nothing answers at the bridge's address (signpad serve not running). */
export declare class BridgeUnreachable extends ConnectionLost {}
/** The browser's local network access permission is denied or not given yet. */
export declare class LocalNetworkBlocked extends OrvekaError {}
export declare class TooManyConnections extends OrvekaError {}
/** notAfter passed before the call could start: the pad never saw it. */
export declare class Expired extends OrvekaError {}
export declare class CallIdMismatch extends OrvekaError {}
export declare class UnknownCall extends OrvekaError {}

export type LocalNetworkPermission = "granted" | "denied" | "prompt" | "unsupported";
/** The browser's local network access permission for this page. */
export declare function localNetworkPermission(): Promise<LocalNetworkPermission>;

export declare function errorOf(error: {
  code: number;
  message: string;
  data?: { reason?: string };
}): OrvekaError;

export type EventKind =
  | "callStarted"
  | "padReady"
  | "requestTaken"
  | "pen"
  | "penUp"
  | "signRestarted"
  | "windowOpened"
  | "windowClosed"
  | "callEnded";

export interface PadEvent {
  kind: EventKind;
  function: string;
  /** Milliseconds since the call began. */
  ms: number;
  /** The call's id, and the event's number in it (1, 2, ...). */
  callId?: string;
  seq: number;
  /** pen only, else -1: the pad's 128x64 space. */
  x: number;
  y: number;
  /** callEnded only: the export's result. */
  result: number;
}

/** What the client uses of a WebSocket: the browser's fits, and so does the "ws" package's. */
export interface WebSocketLike {
  readonly readyState: number;
  send(data: string): void;
  close(code?: number): void;
}

export interface ConnectOptions {
  url?: string;
  /** A WebSocket constructor (default the global one); in Node, the "ws" package's. */
  WebSocket?: new (
    url: string,
    protocol: string,
    // The client passes the token as a header (Node's "ws" takes it; a browser's has no options).
    options?: { headers?: Record<string, string> },
  ) => WebSocketLike;
  /** For programs without an Origin: the bridge token (signpad serve --show-token). */
  token?: string;
  reconnect?: boolean;
  /** How long connect() keeps trying (ms, default 10000). */
  connectTimeout?: number;
  onEvent?: (event: PadEvent) => void;
  onState?: (state: ConnectionState) => void;
}

export type ConnectionState = "connecting" | "open" | "reconnecting" | "closed";

export interface CallOptions {
  port?: number;
  speed?: 9600 | 19200 | 38400;
  onEvent?: (event: PadEvent) => void;
  /** The call's id (default crypto.randomUUID()): a retry with it never runs the call twice. */
  callId?: string;
  /** Unix time in ms after which the call must not start. */
  notAfter?: number;
  /** How long the bridge keeps the call for a re-attach after a lost connection (default 5000). */
  resumeMs?: number;
  /** Aborting cancels the call (where the library may); the promise settles with its outcome. */
  signal?: AbortSignal;
  /** ms: then the call is cancelled as by an abort. */
  timeout?: number;
}

export interface ProbeResult {
  up: boolean;
  allowed: boolean;
  version?: string;
  permission: LocalNetworkPermission;
  /** Where the bridge at `url` pointed (another user's bridge holds it on a shared host). */
  bridgeUrl?: string;
  error?: string;
}

export interface CallResult {
  function: string;
  result: number;
  /** Set when a part of a successful call failed. */
  warning?: string;
  /** true (not enumerable) when the bridge replayed a kept outcome. */
  readonly replayed?: boolean;
}

export interface Signature extends CallResult {
  serial: string;
  /** hexadecimal */
  signData: string;
  trailer: string;
  /** base64 BMP (128x64, one bit) */
  bmp?: string;
  /** base64 PNG */
  png?: string;
  svg?: string;
  points?: {
    width: number;
    height: number;
    strokes: { points: { x: number; y: number; time: number }[] }[];
  };
  /** The evidence record (docs/evidence.md): the document bound with sign's documentDigest, the
   *  pad's answer, every point with its time and the PNG; from library 0.4. */
  evidence?: {
    record: "orveka-signature-evidence";
    version: number;
    library: string;
    document: { algorithm: "sha256" | "sha512"; digest: string } | null;
    amountLine: string;
    padSerial: string;
    signData: string;
    signTrailer: string;
    captureStart: string;
    captureEnd: string;
    width: number;
    height: number;
    strokes: { points: { x: number; y: number; time: number }[] }[];
    png: string | null;
  };
}

export declare class OrvekaPad {
  static connect(options?: ConnectOptions): Promise<OrvekaPad>;
  static probe(options?: {
    url?: string;
    token?: string;
    fetch?: typeof fetch;
    /** Asks a WebSocket for the pointer where a page cannot read the redirect (default the global one). */
    WebSocket?: ConnectOptions["WebSocket"];
  }): Promise<ProbeResult>;
  constructor(options?: ConnectOptions);
  readonly url: string;
  /** The bridge connected to: `url`, or the one its bridge pointed to (close 4010, a shared host). */
  readonly bridgeUrl: string;
  readonly state: ConnectionState;
  bridgeVersion?: string;

  call(method: string, params?: object, onEvent?: (event: PadEvent) => void): Promise<any>;
  version(): Promise<{ version: string; protocol: string }>;
  status(): Promise<{
    version: string;
    busy: boolean;
    modelConfigured: boolean;
    model?: string;
    port: number;
    listenPort: number;
  }>;
  cancel(): Promise<boolean>;
  callStatus(callId: string): Promise<{ state: "running" | "done" | "unknown"; outcome?: { result?: any; error?: { code: number; message: string } } }>;
  attach(callId: string, options?: { afterSeq?: number; onEvent?: (event: PadEvent) => void; signal?: AbortSignal; timeout?: number }): Promise<any>;
  setWaitLimit(milliseconds: number): Promise<number>;

  sign(options: CallOptions & { amount: string; documentDigest?: string }): Promise<Signature>;
  keypad(options?: CallOptions): Promise<CallResult & { number: string }>;
  pin(options: CallOptions & { text: string }): Promise<CallResult & { pinField: string }>;
  keypadPin(options?: CallOptions): Promise<CallResult & { password: string }>;
  password(options?: CallOptions): Promise<CallResult & { password: string }>;
  rf(options: CallOptions & { amount: string }): Promise<CallResult & { extra: string; card: string }>;
  qr(options: CallOptions & { picture: string; prefix?: string }): Promise<CallResult>;
  cashic(options: CallOptions & { accounts: string[]; tail?: string }): Promise<CallResult & { account: string }>;
  eb(options: CallOptions & { export: string; args?: string[] }): Promise<CallResult & { answer?: string; type?: string }>;
  close(): void;
}

export default OrvekaPad;
