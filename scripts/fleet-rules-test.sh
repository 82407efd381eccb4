#!/usr/bin/env bash
# The fleet's Prometheus files in docs/fleet/: the alert rules checked (promtool check rules) and
# unit-tested (promtool test rules, orveka-signpad.rules.test.yml), and the example
# prometheus.yml checked with its token file put in a scratch folder.
#   scripts/fleet-rules-test.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root/docs/fleet"
timeout 60 promtool check rules orveka-signpad.rules.yml
timeout 60 promtool test rules orveka-signpad.rules.test.yml
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
printf 'a-token' >"$scratch/token"
sed "s|/etc/prometheus/orveka-bridge.token|$scratch/token|" prometheus.yml >"$scratch/prometheus.yml"
cp orveka-signpad.rules.yml "$scratch/"
timeout 60 promtool check config "$scratch/prometheus.yml"
