// What the tests with a real second OS user share: `nobody` through setpriv (so the test runs
// as root), and the programs and files that user runs, where that user can reach them.
import { spawnSync } from "node:child_process";
import { chmodSync, copyFileSync, existsSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";
import { fileURLToPath } from "node:url";

export const NOBODY = ["--reuid=65534", "--regid=65534", "--clear-groups"];
export const asAnotherUser = process.getuid?.() === 0 && existsSync("/usr/bin/setpriv");

const reachable = (path) => spawnSync("setpriv", [...NOBODY, "test", "-r", path]).status === 0;

// A checkout in a private folder (as mktemp -d makes) is closed to the other user: what that
// user runs is then copied into a folder of the test's that everyone may read, made once.
let sharedFolder;
function shared() {
  if (!sharedFolder) {
    sharedFolder = mkdtempSync(join(tmpdir(), "orveka-other-user-"));
    chmodSync(sharedFolder, 0o755);
  }
  return sharedFolder;
}

const source = fileURLToPath(new URL("../src/orveka-signpad.js", import.meta.url));
export const CLIENT = !asAnotherUser || reachable(source) ? source : copied(source);

function copied(path) {
  const copy = join(shared(), basename(path));
  copyFileSync(path, copy);
  chmodSync(copy, 0o755);
  return copy;
}

// signpad as the other user can run it: itself, or a copy with its library beside it.
const programs = new Map();
export function programForAnotherUser(program) {
  if (reachable(program)) return program;
  if (!programs.has(program)) {
    const libraries = spawnSync("ldd", [program]).stdout.toString();
    const library = /libOrvekaSignPad\.so\.\d+ => (\S+)/.exec(libraries);
    if (library) copied(library[1]);
    const copy = copied(program);
    const runner = join(shared(), "signpad-as-another-user");
    writeFileSync(runner, `#!/bin/sh\nLD_LIBRARY_PATH='${shared()}' exec '${copy}' "$@"\n`, { mode: 0o755 });
    programs.set(program, runner);
  }
  return programs.get(program);
}

// The ws package that the other user's programs load: Debian's, which every user may read.
export function wsPackage() {
  return "/usr/share/nodejs/ws";
}
