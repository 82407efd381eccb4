// Compiled, never run, by scripts/js-types-test.sh with tsc --strict: the declarations of
// src/orveka-signpad.d.ts take the "ws" package's WebSocket in Node as well as the browser's.
import WebSocket from "ws";
import { OrvekaPad } from "../../src/orveka-signpad.js";

export async function fromNode(token: string): Promise<string> {
  const pad = await OrvekaPad.connect({ url: "ws://127.0.0.1:47810/v1", WebSocket, token });
  return pad.state;
}

export async function fromThePage(): Promise<string> {
  const pad = await OrvekaPad.connect({ WebSocket: globalThis.WebSocket });
  return pad.state;
}
