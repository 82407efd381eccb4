#!/usr/bin/env bash
# The house rules' checker against trees with one planted offence each: an upward include, a
# sideways include between peers, a platform conditional in a portable file, and a floor table
# that no longer parses. A checker that passes these would pass a broken house.
set -euo pipefail
checker="$(cd "$(dirname "$0")" && pwd)/house_rules.py"
source_root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# tree NAME: a tree with the real floor table and a clean file on each of a few floors.
tree() {
  local at="$work/$1"
  mkdir -p "$at/docs" "$at/src/base" "$at/src/link" "$at/src/sign" "$at/src/keypad" \
    "$at/src/ui/backend_win32" "$at/tools/signpad"
  cp "$source_root/docs/HACKING.md" "$at/docs/"
  printf '#include "base/pad_codes.h"\n' >"$at/src/link/pad_link.cpp"
  printf '#include "link/pad_link.h"\n#include "base/pad_codes.h"\n' >"$at/src/sign/sign_exchange.cpp"
  printf '#ifdef _WIN32\n#endif\n' >"$at/src/base/cp949_text_win32.cpp"
  printf '#if defined(_WIN32)\n#endif\n' >"$at/src/ui/backend_win32/dialog.cpp"
  echo "$at"
}

# expect STATUS TEXT RULE TREE: the checker's exit status, and TEXT in what it printed.
expect() {
  local status=0 output
  output="$(python3 "$checker" "$3" --root "$4" 2>&1)" || status=$?
  ((status == $1)) || fail "$3 on $4: exit status $status, not $1: $output"
  [[ "$output" == *"$2"* ]] || fail "$3 on $4: no \"$2\" in: $output"
}

clean="$(tree clean)"
expect 0 "" floors "$clean"
expect 0 "" platform "$clean"

up="$(tree up)"
printf '// comment\n#include "sign/sign_exchange.h"\n' >"$up/src/link/frame_codec.cpp"
expect 1 "src/link/frame_codec.cpp:2: link includes sign/sign_exchange.h" floors "$up"

peers="$(tree peers)"
printf '#include "keypad/entry_answers.h"\n' >"$peers/src/sign/sign_window.cpp"
expect 1 "src/sign/sign_window.cpp:1: sign includes keypad/entry_answers.h" floors "$peers"

ifdef="$(tree ifdef)"
printf 'int a;\n#  if defined(__linux__) || 0\n#endif\n' >"$ifdef/src/link/serial_port.cpp"
printf '#ifndef _WIN32\n#endif\n' >"$ifdef/tools/signpad/main.cpp"
expect 1 "src/link/serial_port.cpp:2: a platform conditional" platform "$ifdef"
expect 1 "tools/signpad/main.cpp:1: a platform conditional" platform "$ifdef"

table="$(tree table)"
sed -i 's/^## The floors$/## Floors, renamed/' "$table/docs/HACKING.md"
expect 2 "no \"## The floors\" section" floors "$table"
echo "the checker catches each planted offence"
