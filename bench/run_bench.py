#!/usr/bin/python3
"""Runs the shell and the bare-engine reference side by side and prints what each costs.

Both programs start on a private Xvfb display against the loopback stand-in service
(tests/support/stand_in_service.py), in rounds that alternate which of the two goes first. Each
round starts each program twice: once with a fresh profile (cold), once more with the profile the
first start left (warm). The cold start's page then times the bridge and a large result.

Figures, per program and round:
  exec -> window mapped   the first MapNotify of a top-level window of the process (X events)
  exec -> page loaded     when the stand-in received the page's report from its load event
  UI RSS / PSS / USS      /proc/PID/smaps_rollup of the program's own process, once loaded
  all PSS                 the same summed over the program and every process under it (WebKit's)
  calls                   sequential and parallel calls, p50/p99 latency and calls per second:
                          the shell's refused call and its channel fetch, each against the
                          reference's scheme echo; the refused call against the same call made
                          by hand on the reference, which reads the bridge's headers and sends
                          its reply with none of the shell's checks (the engine's own cost of
                          the protocol); and the refused call against the reference's message
                          handler with reply
  bytes                   a block of --bytes through the shell's channel against the reference's
                          raw scheme reply

The table shows, per figure, each side's median and [min-max] and the shell/reference ratio of
every round. With --smoke it runs one short round and fails unless every figure was produced;
it asserts no timing.
"""

import argparse
import json
import math
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import time
import urllib.error
import urllib.request

from Xlib import X, display as xdisplay

WAIT_SECONDS = 60
# The kernel ends every process the benchmark starts when the benchmark itself dies, so a run
# killed at a timeout leaves no server or program behind. setpriv execs, keeping the pid.
ORPHAN_GUARD = ["setpriv", "--pdeathsig", "TERM", "--"]


class Failure(Exception):
    pass


# -- the X server ----------------------------------------------------------------------------

def start_xvfb(requested):
    """Xvfb on `requested` (":N") or, without one, on a display number it picks itself."""
    command = [*ORPHAN_GUARD, "Xvfb", "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
               "-noreset"]
    if requested:
        server = subprocess.Popen([*command, requested], stderr=subprocess.DEVNULL)
        socket = "/tmp/.X11-unix/X" + requested.lstrip(":")
        deadline = time.monotonic() + 10
        while not os.path.exists(socket):
            if server.poll() is not None or time.monotonic() > deadline:
                raise Failure("Xvfb did not start on " + requested)
            time.sleep(0.05)
        return server, requested
    read_end, write_end = os.pipe()
    server = subprocess.Popen([*command, "-displayfd", str(write_end)], pass_fds=[write_end],
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        ready, _, _ = select.select([numbers], [], [], 10)
        number = numbers.readline().strip() if ready else ""
    if not number:
        server.kill()
        raise Failure("Xvfb reported no display")
    return server, ":" + number


class MapWatch:
    """Top-level windows the X server maps, as the events arrive."""

    def __init__(self, name):
        self.display = xdisplay.Display(name)
        self.root = self.display.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.pid_atom = self.display.intern_atom("_NET_WM_PID")
        self.display.sync()

    def drain(self):
        while self.display.pending_events():
            self.display.next_event()

    def window_pid(self, window):
        try:
            value = window.get_full_property(self.pid_atom, X.AnyPropertyType)
        except Exception:
            return None
        return int(value.value[0]) if value and len(value.value) else None

    def wait_for_map(self, pid, process, timeout=WAIT_SECONDS):
        """The monotonic time at which a top-level window of `pid` was reported mapped."""
        deadline = time.monotonic() + timeout
        while True:
            while self.display.pending_events():
                event = self.display.next_event()
                if event.type != X.MapNotify or event.override:
                    continue
                seen = time.monotonic()
                if self.window_pid(event.window) == pid:
                    return seen
            if process.poll() is not None:
                raise Failure("the program ended before it showed a window")
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failure("no window was mapped")
            select.select([self.display.fileno()], [], [], min(left, 0.5))


# -- the stand-in ------------------------------------------------------------------------------

class StandIn:
    def __init__(self, script, port, log):
        self.port = port
        self.process = subprocess.Popen(
            [*ORPHAN_GUARD, "/usr/bin/python3", script, "--port", str(port)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log, text=True,
            env={**os.environ, "PYTHONUNBUFFERED": "1", "PYTHONDONTWRITEBYTECODE": "1"})
        line = self.process.stdout.readline()
        if not line.startswith("ready "):
            raise Failure("the stand-in did not start on port %d" % port)

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def exchange(self, path, body=None, timeout=WAIT_SECONDS + 5):
        request = urllib.request.Request(self.url(path), data=body,
                                         method="POST" if body is not None else "GET")
        try:
            with urllib.request.urlopen(request, timeout=timeout) as reply:
                text = reply.read()
        except urllib.error.HTTPError as error:
            raise Failure("%s answered %d" % (path, error.code)) from None
        return json.loads(text) if text else None

    def steer_login_to(self, path):
        self.exchange("/control/next", path.encode())

    def release(self, name):
        self.exchange("/control/release", name.encode())

    def wait_for_report(self, name, timeout=WAIT_SECONDS):
        return self.exchange("/control/reports?wait=%s&timeout=%d" % (name, timeout * 1000),
                             timeout=timeout + 5)

    def stop(self):
        self.process.stdin.close()
        self.process.terminate()
        self.process.wait(10)


# -- memory ----------------------------------------------------------------------------------

def children_of(pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            found.append(int(entry))
    return found


def process_tree(pid):
    tree, pending = [], [pid]
    while pending:
        current = pending.pop()
        tree.append(current)
        pending.extend(children_of(current))
    return tree


def rollup(pid):
    """Rss, Pss and Uss of one process in MB."""
    values = {}
    with open("/proc/%d/smaps_rollup" % pid) as smaps:
        for line in smaps:
            parts = line.split()
            if len(parts) >= 2 and parts[0].endswith(":") and parts[1].isdigit():
                values[parts[0][:-1]] = int(parts[1]) / 1024
    return {"rss": values["Rss"], "pss": values["Pss"],
            "uss": values.get("Private_Clean", 0) + values.get("Private_Dirty", 0)}


def memory(pid):
    own = rollup(pid)
    total = 0.0
    for member in process_tree(pid):
        try:
            total += rollup(member)["pss"]
        except (OSError, KeyError):
            pass  # a helper that ended meanwhile
    return {"uiRss": own["rss"], "uiPss": own["pss"], "uiUss": own["uss"], "allPss": total}


# -- one start of one program ------------------------------------------------------------------

class Program:
    def __init__(self, label, command, extra_environment):
        self.label = label
        self.command = command
        self.extra_environment = extra_environment


def environment_for(home, display_name, program):
    environment = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "LANG": "C.UTF-8",
        "HOME": home,
        "XDG_DATA_HOME": os.path.join(home, "data"),
        "XDG_CONFIG_HOME": os.path.join(home, "config"),
        "XDG_CACHE_HOME": os.path.join(home, "cache"),
        "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
        "DISPLAY": display_name,
        "GDK_BACKEND": "x11",
        "NO_AT_BRIDGE": "1",
    }
    for folder in ("data", "config", "cache", "runtime"):
        os.makedirs(os.path.join(home, folder), mode=0o700, exist_ok=True)
    environment.update(program.extra_environment)
    return environment


def stop(process):
    if process.poll() is None:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            pass
    try:
        os.killpg(process.pid, signal.SIGKILL)  # whatever the engine left behind
    except ProcessLookupError:
        pass
    process.wait()


def start_once(program, home, page, watch, service, x_name, log):
    """Starts `program` on `page` and returns its process and the figures of its start."""
    service.steer_login_to(page)
    watch.drain()
    started = time.monotonic()
    process = subprocess.Popen([*ORPHAN_GUARD, *program.command],
                               env=environment_for(home, x_name, program),
                               stdout=log, stderr=log, start_new_session=True)
    try:
        mapped = watch.wait_for_map(process.pid, process)
    except Failure:
        stop(process)
        raise
    return process, started, mapped - started


def run_program(program, round_index, options, watch, service, x_name):
    """The cold start with the measurements, then the warm start."""
    name = "%s-r%d" % (program.label, round_index)
    home = os.path.join(options.work, name)
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(home)
    figures = {}
    with open(os.path.join(options.work, name + ".log"), "w") as log:
        page = "/bench?name=%s&mode=full&calls=%d&parallel=%d&bytes=%d&repeat=%d" % (
            name, options.calls, options.parallel, options.bytes, options.repeat)
        process, started, figures["mapped"] = start_once(program, home, page, watch, service,
                                                         x_name, log)
        try:
            loaded = service.wait_for_report(name + "-loaded")
            figures["loadedCold"] = (loaded["received"] - started) * 1000
            figures["mapped"] *= 1000
            time.sleep(options.settle)
            figures.update(memory(process.pid))
            service.release(name + "-go")
            results = service.wait_for_report(name + "-results", timeout=300)["data"]
        finally:
            stop(process)
        if "failure" in results:
            raise Failure("%s: the page failed: %s" % (name, results["failure"]))
        for kind, modes in results["calls"].items():
            for mode, summary in modes.items():
                for key, value in summary.items():
                    figures["%s.%s.%s" % (kind, mode, key)] = value
        figures["bytes.ms"] = statistics.median(results["bytes"])

        warm = name + "-warm"
        process, started, _ = start_once(program, home, "/bench?name=%s&mode=load" % warm, watch,
                                         service, x_name, log)
        try:
            loaded = service.wait_for_report(warm + "-loaded")
            figures["loadedWarm"] = (loaded["received"] - started) * 1000
        finally:
            stop(process)
    return figures


# -- the table -------------------------------------------------------------------------------

def rows(options):
    size = "%g MB" % (options.bytes / 1e6)
    table = [
        ("exec -> window mapped (ms)", "mapped", "mapped"),
        ("exec -> page loaded, cold (ms)", "loadedCold", "loadedCold"),
        ("exec -> page loaded, warm (ms)", "loadedWarm", "loadedWarm"),
        ("UI process RSS (MB)", "uiRss", "uiRss"),
        ("UI process PSS (MB)", "uiPss", "uiPss"),
        ("UI process USS (MB)", "uiUss", "uiUss"),
        ("all processes PSS (MB)", "allPss", "allPss"),
    ]
    pairs = (("refused", "echo", "refused call vs scheme echo"),
             ("refused", "protocolCall", "refused call vs bare protocol call"),
             ("channelFetch", "echo", "channel fetch vs scheme echo"),
             ("refused", "reply", "refused call vs message reply"))
    for shell_kind, reference_kind, label in pairs:
        for mode, count in (("sequential", options.calls), ("parallel", options.parallel)):
            for key, unit in (("p50", "p50 (ms)"), ("p99", "p99 (ms)"), ("perSecond", "calls/s")):
                table.append(("%s x%d, %s: %s" % (mode, count, label, unit),
                              "%s.%s.%s" % (shell_kind, mode, key),
                              "%s.%s.%s" % (reference_kind, mode, key)))
    table.append(("%s result: channel vs raw scheme (ms)" % size, "bytes.ms", "bytes.ms"))
    return table


def figure(value):
    """Four significant digits, never in exponent form."""
    return "%.0f" % value if abs(value) >= 1000 else "%.4g" % value


def spread(values):
    return "%s [%s-%s]" % (figure(statistics.median(values)), figure(min(values)),
                           figure(max(values)))


def print_table(rounds, options):
    lines = [("figure", "shell", "reference", "ratio", "ratio per round")]
    for label, shell_key, reference_key in rows(options):
        shell = [r["shell"][shell_key] for r in rounds]
        reference = [r["reference"][reference_key] for r in rounds]
        ratios = [s / r for s, r in zip(shell, reference) if r]
        lines.append((label, spread(shell), spread(reference),
                      "%.2fx" % statistics.median(ratios) if ratios else "-",
                      " ".join("%.2f" % ratio for ratio in ratios)))
    widths = [max(len(line[i]) for line in lines) for i in range(5)]
    for index, line in enumerate(lines):
        print("  ".join(cell.ljust(width) for cell, width in zip(line, widths)).rstrip())
        if index == 0:
            print("  ".join("-" * width for width in widths))


def missing_figures(rounds, options):
    missing = []
    for index, results in enumerate(rounds):
        for label, shell_key, reference_key in rows(options):
            for side, key in (("shell", shell_key), ("reference", reference_key)):
                value = results[side].get(key)
                if not isinstance(value, (int, float)) or not math.isfinite(value) or value <= 0:
                    missing.append("round %d, %s: %s = %r" % (index + 1, side, label, value))
    return missing


# -- main ------------------------------------------------------------------------------------

def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--shell", required=True, help="the bench copy of the program")
    parser.add_argument("--reference", required=True, help="the bare-engine reference")
    parser.add_argument("--stand-in", required=True, help="stand_in_service.py")
    parser.add_argument("--port", type=int, required=True,
                        help="the loopback port the bench copy opens")
    parser.add_argument("--work", required=True, help="a folder for profiles and logs")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--calls", type=int, default=1000, help="sequential calls of each kind")
    parser.add_argument("--parallel", type=int, default=1000, help="parallel calls of each kind")
    parser.add_argument("--bytes", type=int, default=10 * 1000 * 1000)
    parser.add_argument("--repeat", type=int, default=5, help="large results per start")
    parser.add_argument("--settle", type=float, default=1.0,
                        help="seconds between page loaded and the memory figures")
    parser.add_argument("--display", help="an X display to start Xvfb on, such as :91")
    parser.add_argument("--smoke", action="store_true",
                        help="one short round; fails unless every figure was produced")
    options = parser.parse_args()
    if options.smoke:
        options.rounds, options.calls, options.parallel = 1, 50, 100
        options.bytes, options.repeat, options.settle = 1000 * 1000, 1, 0.2
    return options


def main():
    options = parse_arguments()
    # The programs' runtime folders live under it, and the shell takes only absolute ones.
    options.work = os.path.abspath(options.work)
    os.makedirs(options.work, exist_ok=True)
    grants = os.path.join(options.work, "grants.json")
    with open(grants, "w") as file:
        # The bench page, on the service's own origin, may ask the bench copy for its bytes.
        json.dump({"allow": {"plugin:bench|bytes": [{"windows": ["*"]}]}}, file)
    programs = {
        "shell": Program("shell", [options.shell], {"MAROVEL_TEST_GRANT_TABLE": grants}),
        "reference": Program("reference", [options.reference,
                                           "http://127.0.0.1:%d/login" % options.port], {}),
    }
    server, x_name = start_xvfb(options.display)
    service = None
    service_log = open(os.path.join(options.work, "stand-in.log"), "w")
    try:
        watch = MapWatch(x_name)
        service = StandIn(options.stand_in, options.port, service_log)
        rounds = []
        for index in range(options.rounds):
            order = ["reference", "shell"] if index % 2 == 0 else ["shell", "reference"]
            results = {}
            for label in order:
                results[label] = run_program(programs[label], index + 1, options, watch,
                                             service, x_name)
            rounds.append(results)
            print("round %d of %d done (%s first)" % (index + 1, options.rounds, order[0]),
                  file=sys.stderr, flush=True)
    finally:
        if service:
            service.stop()
        service_log.close()
        server.terminate()
        server.wait(10)
    load = os.getloadavg()
    print("%d round(s), load average %.2f %.2f %.2f, %d cores" % (options.rounds, *load,
                                                                os.cpu_count()))
    print_table(rounds, options)
    missing = missing_figures(rounds, options)
    if missing:
        print("figures not produced:\n  " + "\n  ".join(missing), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as failure:
        print("run-bench: " + str(failure), file=sys.stderr)
        sys.exit(1)
