#!/usr/bin/env python3
"""Drives the program through a real WebDriver session, as a desk team's QA would.

Starts WebKitWebDriver on a free loopback port, which starts the program (through a small
wrapper that records its exit status) with --automation; then signs in on the stand-in's login
page, reads back the session cookie, calls a refused bridge command, takes a screenshot and
quits. Every step prints one line; any unmet expectation ends the run with status 1.

Usage: webdriver_session.py PROGRAM SERVICE_URL OUTPUT_FOLDER
"""
import os
import socket
import subprocess
import sys
import time

from selenium import webdriver
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait
from selenium.webdriver.webkitgtk.options import Options

INVOKE = """
const done = arguments[arguments.length - 1];
window.__SHELL_INTERNALS__.invoke('plugin:window|set_title', {title: 'x'})
  .then(value => done('resolved: ' + value), error => done('rejected: ' + error));
"""

PAINTED = """
const done = arguments[arguments.length - 1];
requestAnimationFrame(() => requestAnimationFrame(() => done('painted')));
"""


def expect(condition, what):
    if not condition:
        print("FAILED: " + what, flush=True)
        sys.exit(1)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_for_port(port, deadline):
    while time.monotonic() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
            return True
        except OSError:
            time.sleep(0.05)
    return False


def write_wrapper(program, output):
    """The driver starts this instead of the program, so the program's own status is seen."""
    status_file = os.path.join(output, "program-status")
    wrapper = os.path.join(output, "program-wrapper.sh")
    with open(wrapper, "w") as script:
        # Written whole and then renamed, so a reader never sees the file half written.
        script.write('#!/bin/sh\n"%s" "$@"\necho $? > "%s.part"\nmv "%s.part" "%s"\n'
                     % (program, status_file, status_file, status_file))
    os.chmod(wrapper, 0o755)
    return wrapper, status_file


def processes_tagged(tag):
    """Processes, other than this one, whose environment carries this run's tag."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        if int(pid) == os.getpid():
            continue
        try:
            with open("/proc/%s/environ" % pid, "rb") as environ:
                if tag.encode() in environ.read().split(b"\0"):
                    found.append(int(pid))
        except OSError:
            pass
    return found


def drive(program, service_url, output):
    wrapper, status_file = write_wrapper(program, output)
    tag = "MAROVEL_WEBDRIVER_RUN=%d" % os.getpid()
    environment = dict(os.environ)
    environment["MAROVEL_WEBDRIVER_RUN"] = str(os.getpid())
    port = free_port()
    log = open(os.path.join(output, "webdriver.log"), "w")
    driver_process = subprocess.Popen(
        ["WebKitWebDriver", "--port=%d" % port, "--host=local"],
        env=environment, stdout=log, stderr=subprocess.STDOUT)
    try:
        expect(wait_for_port(port, time.monotonic() + 10), "WebKitWebDriver listens")
        options = Options()
        options.binary_location = wrapper
        options.add_argument("--automation")
        options.set_capability("browserName", "marovel-pelto")
        session = webdriver.Remote(command_executor="http://127.0.0.1:%d" % port, options=options)
        caps = session.capabilities
        print("session: browserName=%s browserVersion=%s" %
              (caps.get("browserName"), caps.get("browserVersion")), flush=True)
        expect(caps.get("browserName") == "marovel-pelto", "the session names the program")

        size = session.get_window_size()
        print("window: %dx%d" % (size["width"], size["height"]), flush=True)
        expect((size["width"], size["height"]) == (1440, 900), "the window keeps its size")

        session.get(service_url)
        print("login page: title=%r" % session.title, flush=True)
        expect(session.title == "Sign in", "the login page loads")
        session.find_element(By.CSS_SELECTOR, "#login button").click()
        WebDriverWait(session, 10).until(lambda s: s.current_url.endswith("/welcome"))
        print("signed in: url=%s" % session.current_url, flush=True)
        cookie = session.get_cookie("session")
        print("cookie: %s" % (None if cookie is None else cookie["name"] + "=" + cookie["value"]),
              flush=True)
        expect(cookie is not None and cookie["value"].startswith("desk-"), "the session cookie")

        session.set_script_timeout(10)
        outcome = session.execute_async_script(INVOKE)
        print("invoke plugin:window|set_title: %s" % outcome, flush=True)
        expect(outcome == "rejected: Command plugin:window|set_title not allowed by ACL",
               "the bridge refuses the command")

        # The screenshot is of what the page last painted: let the signed-in page paint first.
        painted = session.execute_async_script(PAINTED)
        expect(painted == "painted", "the page paints")
        shot = os.path.join(output, "webdriver-screenshot.png")
        expect(session.save_screenshot(shot), "a screenshot")
        print("screenshot: %s (%d bytes)" % (shot, os.path.getsize(shot)), flush=True)

        session.quit()
        print("quit", flush=True)
        deadline = time.monotonic() + 20
        while not os.path.exists(status_file) and time.monotonic() < deadline:
            time.sleep(0.1)
        expect(os.path.exists(status_file), "the program ends after quit")
        with open(status_file) as status:
            code = status.read().strip()
        print("program exit status: %s" % code, flush=True)
        expect(code == "0", "the program ends with status 0")
    finally:
        driver_process.terminate()
        driver_process.wait(10)
        log.close()
    deadline = time.monotonic() + 10
    while processes_tagged(tag) and time.monotonic() < deadline:
        time.sleep(0.1)
    left = processes_tagged(tag)
    print("processes left: %d" % len(left), flush=True)
    expect(not left, "no process of the session is left")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    drive(*sys.argv[1:])
