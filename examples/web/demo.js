// The demo page of signpad serve: a signature drawn live from the pen events, its PNG and SVG,
// a keypad entry and a card read, and every error line.
import { OrvekaPad } from "./orveka-signpad.js";

const $ = (id) => document.getElementById(id);
const canvas = $("live");
const pen = canvas.getContext("2d");
const scale = canvas.width / 128; // the pad's 128x64 space

// Served by the bridge: its own WebSocket; opened anywhere else: the default address.
const url = location.pathname.startsWith("/demo/") && location.protocol === "http:"
  ? "ws://" + location.host + "/v1"
  : undefined;

// The bridge's own page is served only with the token, which its user brings in the address's
// fragment (signpad serve --demo prints it; a browser never sends a fragment). It is kept for
// this tab and taken out of the address bar, and offered as a subprotocol: a page's WebSocket
// can set no other header.
const fragment = new URLSearchParams(location.hash.slice(1)).get("token");
if (fragment) {
  sessionStorage.setItem("orveka-token", fragment);
  history.replaceState(null, "", location.pathname + location.search);
}
const token = sessionStorage.getItem("orveka-token");
class TokenWebSocket extends WebSocket {
  constructor(address, protocol) {
    super(address, token ? [protocol, "orveka.token." + token] : protocol);
  }
}

function showError(error) {
  const item = document.createElement("li");
  item.textContent = (error.name ?? "Error") + (error.code !== undefined ? " (" + error.code + ")" : "") +
    ": " + (error.line ?? error.message);
  $("errors").appendChild(item);
}

function clearCanvas() {
  pen.fillStyle = "#fff";
  pen.fillRect(0, 0, canvas.width, canvas.height);
  pen.strokeStyle = "#000";
  pen.lineWidth = scale * 1.5;
  pen.lineCap = "round";
  pen.lineJoin = "round";
}

let last = null; // the stroke's last point, null between strokes
function onEvent(event) {
  if (event.kind === "pen") {
    const x = (event.x + 0.5) * scale;
    const y = (event.y + 0.5) * scale;
    pen.beginPath();
    pen.moveTo(last ? last.x : x, last ? last.y : y);
    pen.lineTo(x, y);
    pen.stroke();
    last = { x, y };
  } else if (event.kind === "penUp") {
    last = null;
  } else if (event.kind === "signRestarted") {
    last = null;
    clearCanvas();
  }
}

function setState(state) {
  $("state").textContent = state;
  $("state").className = state;
}

// The running signature's callId, kept for this tab: a reload re-attaches to the call and draws
// its strokes again (the bridge keeps the call for a few seconds without a connection).
const KEPT_CALL = "orveka-demo-signature";

// A signature's promise to its end: the result shown, or its error.
async function showSignature(signing) {
  $("sign-result").textContent = "waiting for the signature ...";
  try {
    const signature = await signing;
    if (signature.png) $("png").src = "data:image/png;base64," + signature.png;
    else if (signature.bmp) $("png").src = "data:image/bmp;base64," + signature.bmp;
    if (signature.svg) $("svg").src = "data:image/svg+xml;base64," + btoa(signature.svg);
    $("sign-result").textContent = "signed: " + signature.result + " bytes of sign data from pad " +
      signature.serial;
  } catch (error) {
    $("sign-result").textContent = "";
    showError(error);
  } finally {
    sessionStorage.removeItem(KEPT_CALL);
  }
}

let pad = null;
async function connect() {
  try {
    pad = await OrvekaPad.connect({ url, WebSocket: TokenWebSocket, onState: setState });
    setState(pad.state);
    $("version").textContent = "(library " + pad.bridgeVersion + ")";
  } catch (error) {
    setState("closed");
    showError(error);
    return;
  }
  const kept = sessionStorage.getItem(KEPT_CALL);
  if (kept) await showSignature(pad.attach(kept, { onEvent }));
}

$("sign-form").addEventListener("submit", async (submit) => {
  submit.preventDefault();
  if (!pad) return;
  clearCanvas();
  last = null;
  const callId = crypto.randomUUID();
  sessionStorage.setItem(KEPT_CALL, callId);
  await showSignature(pad.sign({ amount: $("amount").value, onEvent, callId }));
});

$("cancel").addEventListener("click", async () => {
  if (!pad) return;
  try {
    await pad.cancel();
  } catch (error) {
    showError(error);
  }
});

$("keypad").addEventListener("click", async () => {
  if (!pad) return;
  $("keypad-result").textContent = "waiting for the customer ...";
  try {
    const entry = await pad.keypad();
    $("keypad-result").textContent = "number: " + entry.number;
  } catch (error) {
    $("keypad-result").textContent = "";
    showError(error);
  }
});

$("card").addEventListener("click", async () => {
  if (!pad) return;
  $("card-result").textContent = "waiting for the card ...";
  try {
    const read = await pad.rf({ amount: $("amount").value });
    // The page shows only the card's last four characters, as a receipt would.
    $("card-result").textContent = "card: " + "*".repeat(Math.max(read.card.length - 4, 0)) +
      read.card.slice(-4);
  } catch (error) {
    $("card-result").textContent = "";
    showError(error);
  }
});

clearCanvas();
connect();
