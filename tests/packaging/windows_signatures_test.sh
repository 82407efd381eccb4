#!/usr/bin/env bash
# Authenticode signatures of the Windows distribution: a throw-away CA, a code-signing
# certificate in a password-protected PKCS#12 file and a timestamp authority on the loopback are
# made in the run; scripts/windows-dist.sh signs with them (from the environment) into
# out/dist-signed; every DLL, signpad.exe, signpad-bridge.exe and MSI, the files in the zip and in
# an MSI, must verify against that CA with a timestamp, and a file changed after signing must not.
#   tests/packaging/windows_signatures_test.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
fail() { echo "FAIL: $*" >&2; exit 1; }
keys="$(mktemp -d)"
tsa_pid=""
cleanup() {
  if [[ -n "$tsa_pid" ]]; then kill "$tsa_pid" 2>/dev/null || true; fi
  rm -rf "$keys"
}
trap cleanup EXIT

# The CA, the code-signing certificate and the timestamp authority's, each key thrown away.
cd "$keys"
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 \
  -subj "/CN=OrvekaSignPad test CA" -addext basicConstraints=critical,CA:true \
  -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
issue() {  # name, subject, extended key usage
  openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "$2" 2>/dev/null
  printf 'basicConstraints=CA:false\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=%s\n' \
    "$3" >"$1.ext"
  openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
    -extfile "$1.ext" -out "$1.pem" 2>/dev/null
}
issue signer "/CN=OrvekaSignPad test publisher/O=ORVEKA" codeSigning
issue tsa "/CN=OrvekaSignPad test timestamps" critical,timeStamping
password="$(openssl rand -hex 16)"
openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile ca.pem -out signer.p12 \
  -passout "fd:3" 3<<<"$password"
cat >tsa.cnf <<CNF
[ tsa ]
default_tsa = test_tsa
[ test_tsa ]
serial = $keys/tsa.serial
crypto_device = builtin
signer_cert = $keys/tsa.pem
certs = $keys/ca.pem
signer_key = $keys/tsa.key
signer_digest = sha256
default_policy = 1.3.6.1.4.1.4146.2.3
digests = sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = yes
ess_cert_id_chain = no
ess_cert_id_alg = sha256
CNF
echo 01 >tsa.serial
cd "$root"
coproc TSA { exec python3 tests/packaging/timestamp_authority.py "$keys/tsa.cnf"; }
tsa_pid="$TSA_PID"
read -r -t 20 tsa_port <&"${TSA[0]}" || fail "the timestamp authority did not start"

dist="out/dist-signed/windows"
log="out/dist-signed.log"
mkdir -p out/dist-signed
ORVEKA_SIGN_PKCS12="$keys/signer.p12" ORVEKA_SIGN_PASSWORD="$password" \
  ORVEKA_SIGN_TIMESTAMP="http://127.0.0.1:$tsa_port/" \
  timeout 600 bash scripts/windows-dist.sh "$dist" >"$log" 2>&1 || { cat "$log"; fail "windows-dist.sh"; }
if grep -q "$password" "$log"; then fail "the password shows in the build's output"; fi

version="$(sed -n 's/^project(OrvekaSignPad VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
unpacked="$(mktemp -d -p "$keys")"
unzip -q "out/dist-signed/OrvekaSignPad-$version-windows.zip" -d "$unpacked"
# ... and the DLL that the x64 installer puts on the till.
extracted="$(mktemp -d -p "$keys")"
msiextract -C "$extracted" "out/dist-signed/OrvekaSignPad-$version-x64.msi" >/dev/null
installed="$(find "$extracted" -name OrvekaSignPad.dll | head -n 1)"
[[ -n "$installed" ]] || fail "no OrvekaSignPad.dll in the x64 installer"
files=("$installed" "$dist"/x86/OrvekaSignPad.dll "$dist"/x64/OrvekaSignPad.dll "$dist"/x86/signpad.exe
  "$dist"/x64/signpad.exe "$dist"/x86/signpad-bridge.exe "$dist"/x64/signpad-bridge.exe
  out/dist-signed/OrvekaSignPad-"$version"-x86.msi
  out/dist-signed/OrvekaSignPad-"$version"-x64.msi
  "$unpacked/OrvekaSignPad-$version"/x86/OrvekaSignPad.dll
  "$unpacked/OrvekaSignPad-$version"/x64/signpad.exe)
verify() {
  timeout 60 osslsigncode verify -CAfile "$keys/ca.pem" -TSA-CAfile "$keys/ca.pem" -in "$1" \
    >"$keys/verify.log" 2>&1
}
for file in "${files[@]}"; do
  verify "$file" || { cat "$keys/verify.log"; fail "$file does not verify"; }
  grep -q '^Signature verification: ok' "$keys/verify.log" &&
    grep -q '^Timestamp Server Signature verification: ok' "$keys/verify.log" ||
    { cat "$keys/verify.log"; fail "$file: no timestamped signature"; }
  grep -q 'OrvekaSignPad test publisher' "$keys/verify.log" || fail "$file: not our publisher"
  echo "signed and timestamped: ${file#"$keys/"}"
done

# A byte of the code changed after signing: the signature no longer holds.
changed="$keys/changed.dll"
cp "$dist/x64/OrvekaSignPad.dll" "$changed"
offset=$((0x$(x86_64-w64-mingw32-objdump -h "$changed" | awk '$2 == ".text" { print $6 }') + 64))
printf '\x90' | dd of="$changed" bs=1 seek="$offset" conv=notrunc status=none
if verify "$changed"; then fail "a DLL changed after signing still verifies"; fi
echo "a DLL changed after signing: refused"
echo "windows signatures: ${#files[@]} files signed, timestamped and verified"
