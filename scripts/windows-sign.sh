#!/usr/bin/env bash
# Signs Windows files (PE: .dll, .exe; and .msi) with Authenticode, in place, when a certificate
# is given; without one it says so and leaves them unsigned.
#   scripts/windows-sign.sh FILE...
# From the environment only, never the command line (which every user's ps shows):
#   ORVEKA_SIGN_PKCS12      the PKCS#12 file with the code-signing key and its certificate chain
#   ORVEKA_SIGN_PASSWORD    its password (handed to osslsigncode on its standard input)
#   ORVEKA_SIGN_TIMESTAMP   optional: an RFC 3161 timestamp server's URL, so that the signature
#                           outlives the certificate
set -euo pipefail
if [[ -z "${ORVEKA_SIGN_PKCS12:-}" ]]; then
  echo "not signed (no ORVEKA_SIGN_PKCS12): $*"
  exit 0
fi
[[ -r "$ORVEKA_SIGN_PKCS12" ]] || { echo "cannot read ORVEKA_SIGN_PKCS12" >&2; exit 1; }
timestamp=()
if [[ -n "${ORVEKA_SIGN_TIMESTAMP:-}" ]]; then timestamp=(-ts "$ORVEKA_SIGN_TIMESTAMP"); fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for file in "$@"; do
  signed="$work/$(basename "$file")"
  # The password on standard input, from a builtin: it is in no process's arguments.
  if ! timeout 120 osslsigncode sign -pkcs12 "$ORVEKA_SIGN_PKCS12" -readpass - -h sha256 \
    -n "OrvekaSignPad" "${timestamp[@]}" -in "$file" -out "$signed" >"$work/log" 2>&1 \
    <<<"${ORVEKA_SIGN_PASSWORD:-}"; then
    cat "$work/log" >&2
    echo "signing $file failed" >&2
    exit 1
  fi
  chmod --reference="$file" "$signed"
  mv "$signed" "$file"
  echo "signed: $file"
done
