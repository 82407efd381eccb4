#!/usr/bin/env bash
# The Python package (bindings/python) as an integrator installs it: a wheel built offline with
# Debian's setuptools and wheel, installed into a fresh virtual environment, its tests run there
# against the library of a build tree and the simulated pad, and Debian's mypy checking the
# installed package (through its py.typed) and the Python examples against it.
#   scripts/python-test.sh [BUILD_TREE]     (default out/plain)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build="$(cd "${1:-out/plain}" && pwd)"
out="$root/out/python"
rm -rf "$out" && mkdir -p "$out"
python=/usr/bin/python3

# No index and no build isolation: nothing is fetched. The build's own folders go to out/.
cp -r bindings/python "$out/source"
rm -rf "$out/source/build" "$out/source"/*.egg-info
(cd "$out/source" && "$python" -m pip wheel --quiet --no-build-isolation --no-deps --no-index \
  --wheel-dir "$out/wheel" .)
wheel="$(ls "$out"/wheel/orveka_signpad-*.whl)"
"$python" -c 'import sys, zipfile
assert "orveka_signpad/py.typed" in zipfile.ZipFile(sys.argv[1]).namelist(), "no py.typed"' "$wheel"

# pytest is Debian's (the system's site packages); the package is only the wheel's.
"$python" -m venv --system-site-packages "$out/venv"
"$out/venv/bin/python" -m pip install --quiet --no-index --no-deps "$wheel"
venv_python="$out/venv/bin/python"
(cd "$out" && "$venv_python" -c \
  'import orveka_signpad, sys; assert orveka_signpad.__file__.startswith(sys.prefix), orveka_signpad.__file__')

# The tests from outside the source tree, so that only the installed package can be imported.
ORVEKA_SIGNPAD_LIBRARY="$build/src/libOrvekaSignPad.so.0" ORVEKA_SIGNPAD="$build/tools/signpad" \
  "$venv_python" -m pytest -q -p no:cacheprovider --rootdir "$out" "$root/bindings/python/tests"

# Strict for the package; the examples' own functions carry no annotations, but their bodies
# are checked against the package's types all the same.
mypy --python-executable "$venv_python" --cache-dir "$out/mypy-cache" --strict \
  --python-version 3.9 -p orveka_signpad
mypy --python-executable "$venv_python" --cache-dir "$out/mypy-cache" --check-untyped-defs \
  --python-version 3.9 examples/python
