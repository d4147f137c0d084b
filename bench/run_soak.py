#!/usr/bin/python3
"""Runs the attacks of a page that holds grants against the bench copy and prints what each cost.

A page may be granted the event commands (and, in the bench copy, its bytes command); these are
the calls, listeners and storms such a page can make while staying inside every per-call limit.
Each attack runs in a fresh start of the bench copy, with a grant file for those commands, on a
private Xvfb display against the loopback stand-in (tests/support/stand_in_service.py, page
/soak). The page makes its calls once the program has settled; meanwhile a probe asks the
program's single-instance socket, a main-loop source no page traffic shares, to present its
window every 10 ms and times each answer.

Per attack it prints:
  UI RSS peak       VmHWM of the program's own process over the run (MB); its RSS once the page
                    was ready is shown for comparison
  web RSS           the RSS of the processes under it (WebKit's) when the attack was done (MB)
  stall max / p99   the longest and the 99th-percentile answer of the probe during the attack (ms)
  calls             made, accepted and refused, the deliveries the accepted emits owed and got,
                    channel messages, and each distinct refusal text
Figures are for comparing release with release on a quiet machine; nothing here is asserted.
"""

import argparse
import json
import os
import shutil
import socket
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_bench import (ORPHAN_GUARD, Failure, Program, StandIn, environment_for,  # noqa: E402
                       process_tree, start_xvfb, stop)

import subprocess  # noqa: E402

ATTACKS = [
    "emit-15mib-x40",
    "listen-1mib-names-x500",
    "listen-15mib-labels-x40",
    "emit-storm-10000",
    "emit-storm-100000-by-1000",
    "keyless-post-64mib",
    "channel-48mib-x40",
]
GRANTED = ["plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit",
           "plugin:event|emit_to", "plugin:bench|bytes"]
PRESENT = b"MAROVEL-DESK/1 PRESENT -\n"
APPLICATION_ID = "com.marovelpelto.desktop"


class Probe:
    """Times the program's answers on its single-instance socket, from a thread of its own."""

    def __init__(self, socket_path):
        self.socket_path = socket_path
        self.samples = []  # (sent at, answer in ms)
        self.waiting_since = None  # when the probe now unanswered was sent
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def ask(self):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as client:
            client.settimeout(120)
            client.connect(self.socket_path)
            client.sendall(PRESENT)
            reply = b""
            while not reply.endswith(b"\n"):
                chunk = client.recv(256)
                if not chunk:
                    break
                reply += chunk

    def run(self):
        while not self.stopping.is_set():
            if self.waiting_since is None:
                self.waiting_since = time.monotonic()
            try:
                self.ask()
            except OSError:
                # Not listening yet, or a backlog the loop has not taken from: once the program
                # has answered, a refused connection is a stall that goes on until it answers.
                if not self.samples:
                    self.waiting_since = None
                time.sleep(0.01)
                continue
            sent = self.waiting_since
            self.samples.append((sent, (time.monotonic() - sent) * 1000))
            self.waiting_since = None
            time.sleep(0.01)

    def between(self, start, end):
        """The answers of the probes that overlapped [start, end], in ms, with one still
        unanswered at `end` counted as waiting until then."""
        found = [ms for sent, ms in self.samples if sent <= end and sent + ms / 1000 >= start]
        waiting = self.waiting_since
        if waiting is not None and waiting <= end:
            found.append((end - waiting) * 1000)
        return sorted(found)

    def stop(self):
        self.stopping.set()
        self.thread.join(130)


def status_kb(pid, field):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def web_rss_mb(pid):
    total = 0
    for member in process_tree(pid):
        if member == pid:
            continue
        try:
            total += status_kb(member, "VmRSS")
        except OSError:
            pass
    return total / 1024


def run_attack(attack, options, service, x_name, program):
    name = "soak-" + attack
    # A fresh profile in a short folder: the program's socket path must fit an AF_UNIX address.
    home = tempfile.mkdtemp(prefix="marovel-soak-")
    socket_path = os.path.join(home, "runtime", APPLICATION_ID, "instance.socket")
    with open(os.path.join(options.work, name + ".log"), "w") as log:
        service.steer_login_to("/soak?name=%s&attack=%s" % (name, attack))
        process = subprocess.Popen([*ORPHAN_GUARD, *program.command],
                                   env=environment_for(home, x_name, program),
                                   stdout=log, stderr=log, start_new_session=True)
        probe = None
        try:
            service.wait_for_report(name + "-ready")
            probe = Probe(socket_path)
            time.sleep(options.settle)
            ready_rss = status_kb(process.pid, "VmRSS") / 1024
            started = time.monotonic()
            service.release(name + "-go")
            done = service.wait_for_report(name + "-done", timeout=options.timeout)
            ended = time.monotonic()
            time.sleep(0.2)
            figures = {
                "readyRss": ready_rss,
                "peakRss": status_kb(process.pid, "VmHWM") / 1024,
                "webRss": web_rss_mb(process.pid),
                "stalls": probe.between(started, ended),
                "page": done["data"],
                "seconds": ended - started,
            }
        finally:
            if probe:
                probe.stop()
            stop(process)
            shutil.rmtree(home, ignore_errors=True)
    return figures


def print_figures(attack, figures):
    page = figures["page"]
    stalls = figures["stalls"]
    if stalls:
        p99 = stalls[min(len(stalls) - 1, int(0.99 * len(stalls)))]
        stall = "stall max %7.1f ms  p99 %7.1f ms  (%d probes)" % (stalls[-1], p99, len(stalls))
    else:
        stall = "stall: no probe answered during the attack"
    print("%-27s UI RSS peak %6.0f MB (ready %4.0f)  web RSS %6.0f MB  %s  %.1f s" % (
        attack, figures["peakRss"], figures["readyRss"], figures["webRss"], stall,
        figures["seconds"]))
    if "failure" in page:
        print("    the page failed: %s" % page["failure"])
        return
    print("    calls %d: %d accepted, %d refused; deliveries %d of %d owed; channel messages %d "
          "(%.0f MB)" % (page["calls"], page["accepted"], page["refused"], page["deliveries"],
                         page["deliveriesOwed"], page["channelMessages"],
                         page["channelBytes"] / 1e6))
    for refusal in page["refusals"]:
        print("    refused: %s" % refusal)


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--shell", required=True, help="the bench copy of the program")
    parser.add_argument("--stand-in", required=True, help="stand_in_service.py")
    parser.add_argument("--port", type=int, required=True,
                        help="the stand-in's port (the bench copy opens this one)")
    parser.add_argument("--work", required=True, help="a folder for profiles and logs")
    parser.add_argument("--attack", action="append", choices=ATTACKS,
                        help="run only this attack (again for more); all by default")
    parser.add_argument("--settle", type=float, default=1.0,
                        help="seconds between the page's load and the attack")
    parser.add_argument("--timeout", type=float, default=300,
                        help="seconds an attack may take before the run gives up")
    parser.add_argument("--display", help="an X display to start Xvfb on, such as :92")
    return parser.parse_args()


def main():
    options = parse_arguments()
    options.work = os.path.abspath(options.work)
    os.makedirs(options.work, exist_ok=True)
    grants = os.path.join(options.work, "grants.json")
    with open(grants, "w") as file:
        json.dump({"allow": {command: [{"windows": ["*"]}] for command in GRANTED}}, file)
    program = Program("shell", [options.shell], {"MAROVEL_TEST_GRANT_TABLE": grants})
    server, x_name = start_xvfb(options.display)
    service = None
    service_log = open(os.path.join(options.work, "stand-in.log"), "w")
    try:
        service = StandIn(options.stand_in, options.port, service_log)
        load = os.getloadavg()
        print("load average %.2f %.2f %.2f, %d cores" % (*load, os.cpu_count()), flush=True)
        for attack in options.attack or ATTACKS:
            print_figures(attack, run_attack(attack, options, service, x_name, program))
            sys.stdout.flush()
    finally:
        if service:
            service.stop()
        service_log.close()
        server.terminate()
        server.wait(10)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as failure:
        print("run-soak: " + str(failure), file=sys.stderr)
        sys.exit(1)
