#!/usr/bin/env python3
"""A real Prometheus scrapes signpad serve: Debian's prometheus with the job of
docs/fleet/prometheus.yml (the bridge token from a file, as authorization.credentials_file takes
it) and the alert rules of docs/fleet/, against simulated pads.

  prometheus_bridge_test.py SIGNPAD

Calls through the bridge's WebSocket: a keypad entry and a signature on a pad that works, a port
that cannot be opened, and a keypad entry and a signature on a pad that fails its device check.
Then, read back through Prometheus' HTTP API: the bridge is up (and down for a job without the
token), the counters of those calls (signature reads good and failed, communication errors,
port and device check failures, calls by result), the last success's time, every alert rule
evaluated without error; once the bridge stops, up is 0 and OrvekaBridgeDown is pending.
Exit status: 0 when every check holds, else 1.
"""

import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

import websocket  # python3-websocket

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RULES = os.path.join(ROOT, "docs", "fleet", "orveka-signpad.rules.yml")
JOB = "orveka-signpad-bridge"
WAIT_SECONDS = 30


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def start(program, env, *args):
    child = subprocess.Popen([program, *args], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, text=True)
    first = child.stdout.readline().strip()
    if not first:
        raise RuntimeError("%s %s did not start" % (program, args[0]))
    return child, first


def stop(child):
    if child and child.poll() is None:
        child.terminate()
        try:
            child.wait(timeout=15)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()


class Prometheus:
    def __init__(self, folder, bridge_port, token_file):
        self.port = free_port()
        self.url = "http://127.0.0.1:%d" % self.port
        config = os.path.join(folder, "prometheus.yml")
        scrape = {"scrape_interval": "1s", "scrape_timeout": "1s", "metrics_path": "/metrics",
                  "static_configs": [{"targets": ["127.0.0.1:%d" % bridge_port]}]}
        jobs = [dict(scrape, job_name=JOB,
                     authorization={"type": "Bearer", "credentials_file": token_file}),
                dict(scrape, job_name=JOB + "-no-token")]
        # JSON is YAML: the configuration needs no YAML writer.
        with open(config, "w") as out:
            json.dump({"global": {"scrape_interval": "1s", "evaluation_interval": "1s"},
                       "rule_files": [RULES], "scrape_configs": jobs}, out, indent=1)
        self.log = open(os.path.join(folder, "prometheus.log"), "w+")
        self.process = subprocess.Popen(
            ["prometheus", "--config.file=" + config,
             "--storage.tsdb.path=" + os.path.join(folder, "data"),
             "--web.listen-address=127.0.0.1:%d" % self.port, "--log.level=warn"],
            stdout=self.log, stderr=self.log, stdin=subprocess.DEVNULL)
        self.until(lambda: self.get("/-/ready", raw=True), "Prometheus ready")

    def get(self, path, raw=False, **query):
        url = self.url + path + ("?" + urllib.parse.urlencode(query) if query else "")
        try:
            with urllib.request.urlopen(url, timeout=5) as reply:
                body = reply.read()
        except OSError:
            return None
        return body if raw else json.loads(body)

    def query(self, expression):
        """The values of an instant query, by the series' labels."""
        answer = self.get("/api/v1/query", query=expression) or {}
        return {tuple(sorted(r["metric"].items())): float(r["value"][1])
                for r in answer.get("data", {}).get("result", [])}

    def value(self, expression):
        values = list(self.query(expression).values())
        return values[0] if len(values) == 1 else None

    def until(self, condition, what):
        deadline = time.monotonic() + WAIT_SECONDS
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                self.log.seek(0)
                raise RuntimeError("prometheus ended: " + self.log.read())
            if condition():
                return True
            time.sleep(0.25)
        print("no %s within %d s" % (what, WAIT_SECONDS))
        return False

    def stop(self):
        stop(self.process)
        self.log.close()


def call(connection, request_id, method, params):
    connection.send(json.dumps({"jsonrpc": "2.0", "id": request_id, "method": method,
                                "params": params}))
    while True:
        message = json.loads(connection.recv())
        if message.get("id") == request_id:
            # A failed call is an error whose code is the library's result.
            if "error" in message:
                return message["error"].get("code")
            return message.get("result", {}).get("result")


class Checks:
    def __init__(self):
        self.failures = []

    def expect(self, what, condition, detail=""):
        print("%s: %s" % ("ok" if condition else "FAILED", what), flush=True)
        if not condition:
            self.failures.append(what)
            if detail:
                print(detail)


def main():
    program = os.path.abspath(sys.argv[1])
    folder = tempfile.mkdtemp(prefix="orveka-prometheus-")
    env = dict(os.environ, ORVEKA_CONFIG_DIR=os.path.join(folder, "settings"),
               ORVEKA_UI="headless")
    for args, stdin in ((("model", "PDX-5000"), None), (("sign-key",), "0123456789ABCDEF\n"),
                        (("master-key",), "FEDCBA9876543210\n"), (("COM9", "/nonexistent/tty"), None)):
        subprocess.run([program, "config", "set", *args], env=env, input=stdin, text=True,
                       check=True, capture_output=True)
    script = os.path.join(folder, "no-device-check.script")
    with open(script, "w") as out:
        out.write("on A0 nak always\n")
    checks = Checks()
    children, prometheus = [], None
    try:
        children.append(start(program, env, "sim", "--write-setting", "COM3", "--quiet")[0])
        children.append(start(program, env, "sim", "--write-setting", "COM4", "--quiet",
                              "--script", script)[0])
        token = subprocess.run([program, "serve", "--show-token"], env=env, text=True,
                               check=True, capture_output=True).stdout.strip()
        token_file = os.path.join(folder, "bridge.token")
        with open(os.open(token_file, os.O_WRONLY | os.O_CREAT, 0o600), "w") as out:
            out.write(token)
        serve, address = start(program, env, "serve", "--port", "0", "--pad-port", "3", "--quiet")
        children.append(serve)
        bridge_port = urllib.parse.urlparse(address).port
        started = time.time()
        prometheus = Prometheus(folder, bridge_port, token_file)

        connection = websocket.create_connection(
            "ws://127.0.0.1:%d/v1" % bridge_port, subprotocols=["orveka.v1"], timeout=60,
            header=["Authorization: Bearer " + token], suppress_origin=True)
        results = [call(connection, 1, "keypad", {}),
                   call(connection, 2, "sign", {"amount": "1000"}),
                   call(connection, 3, "keypad", {"port": 9}),
                   call(connection, 4, "keypad", {"port": 4}),
                   call(connection, 5, "sign", {"amount": "1000", "port": 4})]
        connection.close()
        checks.expect("the calls: keypad 0, a signature, -1 (port), -2 and -2 (device check)",
                      results[0] == 0 and (results[1] or 0) > 0 and results[2:] == [-1, -2, -2],
                      str(results))

        want = {
            'orveka_bridge_signature_reads_total{outcome="good"}': 1,
            'orveka_bridge_signature_reads_total{outcome="failed"}': 1,
            'orveka_bridge_signature_reads_total{outcome="cancelled"}': 0,
            "orveka_bridge_communication_errors_total": 3,
            "orveka_bridge_port_failures_total": 1,
            "orveka_bridge_device_check_failures_total": 2,
            'orveka_bridge_calls_total{function="keypad_call",result="0"}': 1,
            'orveka_bridge_calls_total{function="keypad_call",result="-2"}': 1,
            # Shown before any is given, so that a rate over them needs no first pointer.
            'orveka_bridge_pointers_total{kind="websocket"}': 0,
            'orveka_bridge_pointers_total{kind="status"}': 0,
        }
        scoped = {name.replace("}", ',job="%s"}' % JOB) if "{" in name else
                  name + '{job="%s"}' % JOB: value for name, value in want.items()}
        prometheus.until(lambda: all(prometheus.value(q) == v for q, v in scoped.items()),
                         "counters of the calls")
        for expression, value in scoped.items():
            got = prometheus.value(expression)
            checks.expect("through Prometheus: %s = %d" % (expression, value), got == value,
                          "got %s" % got)
        checks.expect("the job with the token is up", prometheus.value('up{job="%s"}' % JOB) == 1)
        checks.expect("a job without the token is refused (up 0)", prometheus.until(
            lambda: prometheus.value('up{job="%s-no-token"}' % JOB) == 0, "up 0 without the token"))
        last = prometheus.value('orveka_bridge_last_success_timestamp_seconds{job="%s"}' % JOB)
        begun = prometheus.value('orveka_bridge_start_time_seconds{job="%s"}' % JOB)
        checks.expect("the start and the last success in Unix time",
                      last is not None and begun is not None and
                      started - 5 <= begun <= last <= time.time() + 1, "%s %s" % (begun, last))

        def rules():
            groups = (prometheus.get("/api/v1/rules") or {}).get("data", {}).get("groups", [])
            return [r for g in groups for r in g["rules"]]
        prometheus.until(lambda: rules() and all(r.get("lastEvaluation", "").startswith("2")
                                                 for r in rules()), "rules evaluated")
        evaluated = rules()
        checks.expect("the 6 alert rules evaluate without error on the bridge's series",
                      len(evaluated) == 6 and all(r["health"] == "ok" for r in evaluated),
                      json.dumps(evaluated, indent=1)[:2000])

        stop(serve)

        def bridge_down_pending():
            alerts = (prometheus.get("/api/v1/alerts") or {}).get("data", {}).get("alerts", [])
            return any(a["labels"].get("alertname") == "OrvekaBridgeDown" and
                       a["labels"].get("job") == JOB and a["state"] == "pending" for a in alerts)
        checks.expect("the bridge stopped: up 0", prometheus.until(
            lambda: prometheus.value('up{job="%s"}' % JOB) == 0, "up 0"))
        checks.expect("the bridge stopped: OrvekaBridgeDown pending",
                      prometheus.until(bridge_down_pending, "OrvekaBridgeDown pending"))
    finally:
        if prometheus:
            prometheus.stop()
        for child in children:
            stop(child)
        shutil.rmtree(folder, ignore_errors=True)
    if checks.failures:
        print("prometheus_bridge_test: %d check(s) failed" % len(checks.failures))
        return 1
    print("prometheus_bridge_test: all checks hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
