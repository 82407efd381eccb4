#!/usr/bin/env bash
# The npm package of the JavaScript client (bindings/js) as npm packs it: its files, LICENSE
# among them; and its TypeScript declarations under tsc --strict, with the "ws" package's
# WebSocket (Node) and the browser's (bindings/js/test/types). TypeScript and the ws and node
# types come from npm, pinned, into out/js-types.
#   scripts/js-package-test.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
fail() { echo "FAIL: $*" >&2; exit 1; }

packed="$(cd bindings/js && timeout 120 npm pack --dry-run --json 2>/dev/null)"
files="$(python3 -c 'import json, sys; print("\n".join(f["path"] for f in json.load(sys.stdin)[0]["files"]))' <<<"$packed")"
for file in LICENSE README.md package.json src/orveka-signpad.js src/orveka-signpad.d.ts; do
  grep -qx "$file" <<<"$files" || fail "the npm package has no $file (it has: $files)"
done
[[ ! -e bindings/js/LICENSE ]] || fail "bindings/js/LICENSE was left behind by npm pack"
echo "npm package: $(wc -l <<<"$files") files, LICENSE among them"

tools="out/js-types"
if [[ ! -x "$tools/node_modules/.bin/tsc" ]]; then
  mkdir -p "$tools"
  printf '{"private": true}\n' >"$tools/package.json"
  (cd "$tools" && timeout 240 npm install --no-audit --no-fund --silent \
    typescript@5.9.3 @types/ws@8.18.2 @types/node@20.19.43)
fi
timeout 120 "$tools/node_modules/.bin/tsc" -p bindings/js/test/types \
  --typeRoots "$root/$tools/node_modules/@types"
echo "TypeScript: the declarations take ws's WebSocket and the browser's under --strict"
