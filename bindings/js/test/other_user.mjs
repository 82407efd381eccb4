// What the tests with a real second OS user share: `nobody` through setpriv (so the test runs
// as root), and where a program run as that user finds the client and the ws package.
import { existsSync } from "node:fs";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";

export const NOBODY = ["--reuid=65534", "--regid=65534", "--clear-groups"];
export const asAnotherUser = process.getuid?.() === 0 && existsSync("/usr/bin/setpriv");
export const CLIENT = fileURLToPath(new URL("../src/orveka-signpad.js", import.meta.url));

// The ws package as this test found it, or Debian's.
export function wsPackage() {
  try {
    return createRequire(import.meta.url).resolve("ws");
  } catch {
    return "/usr/share/nodejs/ws";
  }
}
