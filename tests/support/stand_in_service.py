#!/usr/bin/env python3
"""A stand-in for the ship-broking service, for the end-to-end tests of the desktop program.

It listens on 127.0.0.1 only, on the port given on the command line (0 picks a free one), and
prints "ready <port>" once it accepts connections. With --tls-port it serves the same pages over
TLS on that port too, with a self-signed certificate made at start (which no browser trusts), and
prints "tls <port>" before "ready". It stops on SIGTERM or when its standard input
reaches end of file, so it never outlives the test that started it.

Pages (what the program's browser view loads):
  GET  /login              the login page; while the test has queued targets (POST /control/next),
                           a bare GET /login answers 303 to the next target instead
  GET  /login?autologin=1  the login page, submitted by its own script; `next` says where to go
  POST /login              sets the cookie session=...; Path=/; Max-Age=86400 and answers 303
  GET  /welcome            reports "welcome"
  GET  /storage            stores localStorage[key] = value and reports `name` (default "storage")
  GET  /check              reports `name` (default "check"): cookies, local storage, user agent,
                           prefers-color-scheme and the page's origin
  GET  /go?to=URL          reports "go", then navigates to URL (for example on the other origin)
  GET  /ask?name=N&next=URL  reports "N-ready" with Notification.permission, the permission
                           query's state and the page's height; shows a page-filling button
                           whose click asks for notification permission; reports "N-resized"
                           when the page gets shorter (a strip above it), then N with the answer
                           ({"result", "permission", "query"}), then goes on to `next`. With
                           notify=TITLE&body=TEXT, a granted page then shows that notification,
                           reports "N-shown" when it is shown and "N-clicked" on its click
  GET  /step?name=N&next=URL  reports N each time the page is shown, with how it came
                           ({"navigation": "navigate"|"reload"|"back_forward", "persisted"});
                           with `next`, the page is one link there (a click is a user's step,
                           which the history keeps)
  GET  /links?name=N&to=A&also=B  two links filling the page's top and bottom halves, to A and
                           B (say a mailto: address); reports "N-ready" with the page's height,
                           "N-resized" each time the page gets shorter (a strip above it) and
                           "N-restored" each time it gets its height back, once painted
  GET  /download-link      reports "download-link", then follows a link to the attachment
  GET  /download/report.txt  an attachment (Content-Disposition: attachment)
  GET  /export-link        reports "export-link", then follows a link to the export
  GET  /export/fixtures.xls  a spreadsheet with no Content-Disposition, a type no page shows
  GET  /poll-export?name=N&path=P&times=K  polls GET /ping every 40 ms and follows a link to P
                           K times, 1.5 s apart; reports N with, for each time, how many polls
                           failed while it was under way ({"exports": [{"polls", "failed"}]})
  GET  /ping               answers "pong"
  GET  /slow-file/F?seconds=S  an attachment named F of 1,000,000 bytes, sent in pieces over S
                           seconds (default 30): a download that runs for a while; it stops
                           early when the program drops it
  GET  /broken-file/F      an attachment named F that promises 100,000 bytes, sends 1,000 and
                           drops the connection: a download that fails
  GET  /slow-export/F      an attachment named F, answered after 0.6 s, as a service that
                           prepares an export does
  GET  /flip-export/F      the first time, an attachment named F answered after 0.6 s; after
                           that, a page that reports "flipped" once it is painted
  GET  /open-window        a page-filling button; a click on it calls window.open and clicks a
                           target=_blank link, then reports "open-window" with what open returned
  GET  /close-self         holds a request open, reports "closing" and calls window.close()
  GET  /draft              a page-filling text area with a draft in it, whose beforeunload
                           handler asks to stay; reports "draft-ready", and "draft-touched" on
                           the first click, which lets the page ask
  GET  /hang               reports "hang-ready" with the page's height; a click sends it into
                           an endless loop
  GET  /title?to=TEXT      sets document.title and reports "title" once the change is painted
  GET  /hold?name=N        a response that never ends; when the page drops it, the stand-in
                           itself files the report "gone-N"
  GET  /status?code=N&name=M  an error page of the service's own with status N (say 503), which
                           reports M, then goes on to `next` when given
  GET  /await?name=N       answers only once the test released N (POST /control/release), or
                           408 after `timeout` ms (default 30000): lets a page wait for the test
  GET  /invoke?name=N&calls=JSON  runs each call of the JSON list [{"cmd", "payload", "options"}]
                           through __SHELL_INTERNALS__.invoke, one after the other, and reports N
                           with every outcome ({"outcome": "ok"|"err", "value"}) in order. With
                           csp=1 a Content-Security-Policy keeps the page from reaching the
                           bridge scheme, so the bridge must post its calls; rounds=K reloads the
                           page, with a callback left registered, until it has run K times,
                           reporting "N-1" ... "N-K"; next=URL is where the page goes after its
                           last report
  GET  /listen?name=N&listeners=JSON  subscribes, through plugin:event|listen, one page callback
                           per entry of the JSON list [{"event", "target"}] and reports "N-ready"
                           with every outcome; each event delivered then is reported as
                           "N:<event>:<k>" (k counting that event's deliveries from 1) with the
                           envelope and the index of the listener that got it. then=JSON maps
                           an event name to what the page does after reporting its first
                           delivery: "reload", or {"cmd", "payload"} to invoke, reported as
                           "N:then:<event>". A reloaded page listens no more and reports
                           "N-reloaded"
  GET  /forged-calls       posts a call with a wrong invoke key and sends one to the bridge scheme
                           directly, reports "forged-sent", waits for the release "forged-dropped",
                           then makes one real call and reports "forged" with what settled
  GET  /sandboxed-frame    a sandboxed srcdoc frame (origin "null") looks at its bridge and calls
                           the bridge scheme directly; reports "sandboxed-frame" with what it saw
  GET  /bench?name=N&mode=load|full&calls=C&parallel=P&bytes=B&repeat=R
                           the benchmark's page, for the shell and for the bare-engine reference
                           alike: reports "N-loaded" once loaded; with mode=full it then waits for
                           the release "N-go", times C sequential and P parallel calls of each
                           kind (the shell: a refused call and the always-allowed channel fetch;
                           the reference: its scheme echo and its message handler's reply) and R
                           fetches of B bytes (through the
                           bench copy's channel or the reference's raw scheme reply), and reports
                           "N-results"
  GET  /soak?name=N&attack=A  the soak's page (bench/run_soak.py): reports "N-ready" once loaded,
                           waits for the release "N-go", makes the calls of attack A (see
                           SOAK_SCRIPT), waits until every event its accepted emits raised and
                           every channel message its accepted calls sent has reached it (or 60 s
                           passed) and reports "N-done" with the calls accepted and refused, each
                           distinct refusal text once, and the deliveries and channel messages it
                           got
  POST /report             {"name": ..., "data": ...} from a page's script; the stand-in adds
                           "received", its monotonic clock (seconds) when the report came

Test side (never recorded as page requests):
  POST /control/next           body: a path or absolute URL for the next bare GET /login
  GET  /control/reports?wait=NAME&timeout=MS   the first report called NAME, waiting up to MS
                                               for it; 408 when none came. With count=N, the
                                               Nth report called NAME
  GET  /control/requests       every page request so far, oldest first
  POST /control/release        body: a name; pages waiting on GET /await?name=NAME go on

The page on http://localhost:<port>/ is another origin than http://127.0.0.1:<port>/ although the
same server answers both.
"""

import argparse
import collections
import html
import itertools
import json
import os
import select
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

DOWNLOAD_NAME = "report.txt"
DOWNLOAD_TEXT = "Fixture voyage report\nMV Aino: laycan 12-14, rate 18.75\n"
EXPORT_NAME = "fixtures.xls"
EXPORT_BYTES = b"\xd0\xcf\x11\xe0fixture list\n"

REPORT_SCRIPT = """
async function report(name, data) {
  await fetch('/report', {
    method: 'POST',
    headers: {'Content-Type': 'application/json'},
    body: JSON.stringify({name: name, page: location.href, data: data}),
  });
}
function settle(promise) {
  return promise.then(
    (value) => ({outcome: 'ok', value: value}),
    (value) => ({outcome: 'err', value: value instanceof Error ? String(value) : value}));
}
function pageState() {
  const storage = {};
  for (let i = 0; i < localStorage.length; i++) {
    const key = localStorage.key(i);
    storage[key] = localStorage.getItem(key);
  }
  return {
    cookie: document.cookie,
    localStorage: storage,
    userAgent: navigator.userAgent,
    prefersDark: matchMedia('(prefers-color-scheme: dark)').matches,
    origin: location.origin,
    href: location.href,
  };
}
"""

# The benchmark's measurements, the same page for the shell and the bare-engine reference. Every
# kind of call is first run unmeasured, all of them before any is timed, so that neither side pays
# its first-call set-up or its script compiler's early tiers inside the figures, whichever kind
# happens to be timed first.
BENCH_SCRIPT = """
const internals = window.__SHELL_INTERNALS__;
const nextIds = [2967653706, 312901274];
const kinds = internals ? {
  refused: () => internals.invoke('plugin:window|set_title', {title: 'x'}).then(
      () => { throw new Error('a refused call was let through'); },
      (failure) => { if (!String(failure).includes('not allowed')) throw new Error(failure); }),
  channelFetch: () => internals.invoke('plugin:__SHELL_CHANNEL__|fetch', null,
                                       {headers: {'Shell-Channel-Id': '4000000000'}}).then(
      () => { throw new Error('a channel fetch found data'); },
      (failure) => { if (String(failure) !== 'data not found') throw new Error(failure); }),
} : {
  echo: () => fetch('ipc://localhost/echo', {
    method: 'POST', headers: {'Content-Type': 'application/json'}, body: '{"n":1}',
  }).then((response) => response.text()).then((text) => {
    if (text !== '{"n":1}') throw new Error('the echo answered ' + text);
  }),
  // A refused call as the page's bridge makes it and reads its answer, by hand: the same URL,
  // headers, body and reply, without the bridge's script.
  protocolCall: () => fetch('ipc://localhost/plugin%3Awindow%7Cset_title', {
    method: 'POST',
    headers: {'Content-Type': 'application/json', 'Shell-Callback': String(nextIds[0]++),
              'Shell-Error': String(nextIds[1]++), 'Shell-Invoke-Key': 'zox0Osw.eV@P@RLL0kR}'},
    body: JSON.stringify({title: 'x'}),
  }).then((response) => {
    const picked = response.headers.get('Shell-Response') === 'ok';
    return response.json().then((value) => {
      if (picked || !String(value).includes('not allowed')) throw new Error('answered ' + value);
    });
  }),
  reply: () => window.webkit.messageHandlers.ipc.postMessage({n: 1}).then((value) => {
    if (!value || value.n !== 1) throw new Error('the reply was ' + JSON.stringify(value));
  }),
};
function channelBytes(size) {
  return new Promise((resolve, reject) => {
    const id = internals.transformCallback((message) => {
      if (!message.end) resolve(message.message);
    });
    internals.invoke('plugin:bench|bytes', {size: size, onBytes: '__CHANNEL__:' + id})
        .catch(reject);
  });
}
function schemeBytes(size) {
  return fetch('ipc://localhost/bytes?n=' + size).then((response) => response.arrayBuffer());
}
function quantile(sorted, q) {
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}
function summary(latencies, elapsed) {
  const sorted = latencies.slice().sort((a, b) => a - b);
  return {p50: quantile(sorted, 0.5), p99: quantile(sorted, 0.99),
          perSecond: latencies.length / (elapsed / 1000)};
}
async function timed(call) {
  const start = performance.now();
  await call();
  return performance.now() - start;
}
async function sequential(call, count) {
  const latencies = [];
  const start = performance.now();
  for (let i = 0; i < count; i++) latencies.push(await timed(call));
  return summary(latencies, performance.now() - start);
}
async function parallel(call, count) {
  const start = performance.now();
  const latencies = await Promise.all(Array.from({length: count}, () => timed(call)));
  return summary(latencies, performance.now() - start);
}
async function measure() {
  const results = {shell: !!internals, calls: {}, bytes: []};
  for (const call of Object.values(kinds)) {
    for (let i = 0; i < 100; i++) await call();
  }
  for (const [kind, call] of Object.entries(kinds)) {
    results.calls[kind] = {
      sequential: await sequential(call, settings.calls),
      parallel: await parallel(call, settings.parallel),
    };
  }
  const fetchBytes = internals ? channelBytes : schemeBytes;
  await fetchBytes(1024 * 1024);
  for (let i = 0; i < settings.repeat; i++) {
    let got = null;
    const ms = await timed(async () => { got = await fetchBytes(settings.bytes); });
    const size = got && (got.byteLength !== undefined ? got.byteLength : got.length);
    if (size !== settings.bytes) throw new Error('got ' + size + ' bytes of ' + settings.bytes);
    results.bytes.push(ms);
  }
  return results;
}
async function run() {
  let tick = 0;
  for (let start = performance.now(); tick === 0;) tick = performance.now() - start;
  await report(settings.name + '-loaded', {shell: !!internals, isolated: self.crossOriginIsolated,
                                           tick: tick});
  if (!settings.full) return;
  await fetch('/await?name=' + encodeURIComponent(settings.name + '-go'));
  let results;
  try {
    results = await measure();
  } catch (failure) {
    results = {failure: String(failure)};
  }
  await report(settings.name + '-results', results);
}
if (document.readyState === 'complete') run(); else addEventListener('load', run);
"""


SOAK_SCRIPT = r"""
const internals = window.__SHELL_INTERNALS__;
const MiB = 1024 * 1024;
const got = {deliveries: 0, channelMessages: 0, channelBytes: 0};
function listenCounting(event) {
  return internals.invoke('plugin:event|listen', {
    event: event, target: {kind: 'Any'},
    handler: internals.transformCallback(() => { got.deliveries++; }),
  });
}
const emit = (payload) => internals.invoke('plugin:event|emit', {event: 'soak', payload: payload});
const listenWith = (event, label) => internals.invoke('plugin:event|listen', {
  event: event, target: {kind: 'AnyLabel', label: label},
  handler: internals.transformCallback(() => {}),
});
// Runs `count` calls made by `make`, at most `inFlight` at once.
async function calls(count, inFlight, make) {
  const outcomes = [];
  let next = 0;
  async function lane() {
    while (next < count) {
      next++;
      outcomes.push(await settle(make()));
    }
  }
  await Promise.all(Array.from({length: Math.min(inFlight, count)}, lane));
  return outcomes;
}
// Each attack answers the outcomes of its calls and how many deliveries the accepted ones owe.
const attacks = {
  'emit-15mib-x40': async () => {
    await listenCounting('soak');
    const big = 'x'.repeat(15 * MiB);
    return calls(40, 40, () => emit(big));
  },
  'listen-1mib-names-x500': async () => {
    const name = 'n'.repeat(MiB);
    return calls(500, 500, () => listenWith(name, 'main'));
  },
  'listen-15mib-labels-x40': async () => {
    const label = 'l'.repeat(15 * MiB);
    return calls(40, 40, () => listenWith('soak', label));
  },
  'emit-storm-10000': async () => {
    await listenCounting('soak');
    return calls(10000, 10000, () => emit(1));
  },
  'emit-storm-100000-by-1000': async () => {
    await listenCounting('soak');
    return calls(100000, 1000, () => emit(1));
  },
  'keyless-post-64mib': async () => {
    window.ipc.postMessage(JSON.stringify({cmd: 'plugin:event|emit', callback: 1, error: 2,
                                           payload: 'k'.repeat(64 * MiB)}));
    // The shell drops it unanswered; a call after it shows the shell still answers.
    return [await settle(internals.invoke('plugin:event|unlisten', {event: 'soak', eventId: 0}))];
  },
  'channel-48mib-x40': async () => calls(40, 40, () => internals.invoke('plugin:bench|bytes', {
    size: 48 * MiB,
    onBytes: '__CHANNEL__:' + internals.transformCallback((message) => {
      if (message.end) return;
      got.channelMessages++;
      got.channelBytes += message.message.byteLength;
    }),
  })),
};
async function run() {
  await report(settings.name + '-ready', {});
  await fetch('/await?name=' + encodeURIComponent(settings.name + '-go'));
  const attack = attacks[settings.attack];
  if (!attack) return report(settings.name + '-done', {failure: 'no attack ' + settings.attack});
  const started = performance.now();
  const outcomes = await attack();
  const accepted = outcomes.filter((o) => o.outcome === 'ok').length;
  const refusals = [...new Set(outcomes.filter((o) => o.outcome === 'err')
                                       .map((o) => String(o.value).slice(0, 300)))];
  const owed = settings.attack.startsWith('emit') ? accepted : 0;
  const messagesOwed = settings.attack.startsWith('channel') ? accepted : 0;
  for (const end = performance.now() + 60000;
       (got.deliveries < owed || got.channelMessages < messagesOwed) && performance.now() < end;) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  await report(settings.name + '-done', {
    calls: outcomes.length, accepted: accepted, refused: outcomes.length - accepted,
    refusals: refusals, deliveriesOwed: owed, deliveries: got.deliveries,
    channelMessages: got.channelMessages, channelBytes: got.channelBytes,
    ms: performance.now() - started,
  });
}
if (document.readyState === 'complete') run(); else addEventListener('load', run);
"""


def page(title, body, script):
    return f"""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>{html.escape(title)}</title>
<script>{REPORT_SCRIPT}</script></head>
<body>{body}<script>{script}</script></body></html>
""".encode()


def js_string(value):
    return json.dumps(value)


class Service:
    """What the stand-in remembers: queued login targets, page requests and reports."""

    def __init__(self):
        self.lock = threading.Condition()
        self.login_targets = collections.deque()
        self.requests = []
        self.reports = []
        self.released = set()
        self.sessions = itertools.count(1)
        self.stopping = threading.Event()

    def add_report(self, report):
        with self.lock:
            self.reports.append(report)
            self.lock.notify_all()

    def wait_for_report(self, name, timeout, count=1):
        end = time.monotonic() + timeout
        with self.lock:
            while True:
                named = [report for report in self.reports if report.get("name") == name]
                if len(named) >= count:
                    return named[count - 1]
                left = end - time.monotonic()
                if left <= 0:
                    return None
                self.lock.wait(left)

    def release(self, name):
        with self.lock:
            self.released.add(name)
            self.lock.notify_all()

    def wait_for_release(self, name, timeout):
        with self.lock:
            return self.lock.wait_for(lambda: name in self.released, timeout)


SERVICE = Service()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "MarovelStandIn/1"

    # -- plumbing -------------------------------------------------------------

    def log_message(self, format, *args):
        sys.stderr.write("stand-in: %s\n" % (format % args))

    def split(self):
        parts = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(parts.query, keep_blank_values=True))
        return parts.path, parts.query, query

    def body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def send(self, status, body=b"", content_type="text/html; charset=utf-8", headers=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def send_json(self, status, value):
        self.send(status, json.dumps(value).encode(), "application/json")

    def redirect(self, location, headers=()):
        self.send(303, headers=[("Location", location), *headers])

    def record(self):
        with SERVICE.lock:
            SERVICE.requests.append({
                "method": self.command,
                "target": self.path,
                "host": self.headers.get("Host", ""),
                "userAgent": self.headers.get("User-Agent", ""),
                "cookie": self.headers.get("Cookie", ""),
                "origin": self.headers.get("Origin", ""),
                "acceptLanguage": self.headers.get("Accept-Language", ""),
                "cacheControl": self.headers.get("Cache-Control", ""),
            })

    # -- dispatch -------------------------------------------------------------

    def do_GET(self):
        path, query_text, query = self.split()
        if path.startswith("/control/"):
            return self.control_get(path, query)
        self.record()
        routes = {
            "/login": self.login_page,
            "/welcome": self.welcome,
            "/draft": self.draft,
            "/hang": self.hang,
            "/storage": self.storage,
            "/check": self.check,
            "/go": self.go,
            "/step": self.step,
            "/ask": self.ask,
            "/links": self.links,
            "/download-link": self.download_link,
            "/download/" + DOWNLOAD_NAME: self.download,
            "/export-link": self.export_link,
            "/export/" + EXPORT_NAME: self.export,
            "/poll-export": self.poll_export,
            "/ping": self.ping,
            "/open-window": self.open_window,
            "/close-self": self.close_self,
            "/title": self.title,
            "/hold": self.hold,
            "/await": self.await_release,
            "/status": self.status_page,
            "/invoke": self.invoke,
            "/listen": self.listen,
            "/forged-calls": self.forged_calls,
            "/sandboxed-frame": self.sandboxed_frame,
            "/bench": self.bench,
            "/soak": self.soak,
        }
        route = routes.get(path)
        if path.startswith("/slow-export/"):
            route = self.slow_export
        if path.startswith("/flip-export/"):
            route = self.flip_export
        if path.startswith("/slow-file/"):
            route = self.slow_file
        if path.startswith("/broken-file/"):
            route = self.broken_file
        if route is None:
            return self.send(404, b"not here\n", "text/plain")
        return route(query_text, query)

    def do_POST(self):
        path, _, query = self.split()
        if path.startswith("/control/"):
            return self.control_post(path, query)
        self.record()
        if path == "/login":
            return self.log_in()
        if path == "/report":
            return self.take_report()
        return self.send(404, b"not here\n", "text/plain")

    # -- pages ----------------------------------------------------------------

    def login_page(self, query_text, query):
        if not query_text:
            with SERVICE.lock:
                target = SERVICE.login_targets.popleft() if SERVICE.login_targets else None
            if target is not None:
                return self.redirect(target)
        next_path = query.get("next", "/welcome")
        body = f"""<h1>Marovel Pelto</h1>
<form id="login" method="post" action="/login">
  <input name="user" value="broker">
  <input type="hidden" name="next" value="{html.escape(next_path)}">
  <button type="submit">Sign in</button>
</form>"""
        script = "report('login', pageState());"
        if query.get("autologin") == "1":
            script = "document.getElementById('login').submit();"
        self.send(200, page("Sign in", body, script))

    def log_in(self):
        form = dict(urllib.parse.parse_qsl(self.body().decode()))
        next_path = form.get("next", "/welcome")
        if not next_path.startswith("/") or next_path.startswith("//"):
            next_path = "/welcome"
        token = "desk-%d" % next(SERVICE.sessions)
        cookie = f"session={token}; Path=/; Max-Age=86400"
        self.redirect(next_path, headers=[("Set-Cookie", cookie)])

    def welcome(self, _, query):
        self.send(200, page("Welcome", "<h1>Welcome</h1>", "report('welcome', pageState());"))

    def draft(self, _, query):
        body = """<textarea id="draft" style="position: fixed; inset: 0; width: 100%; height: 100%">
Fixture for MV Nordic Star, laycan 12-15 March</textarea>"""
        script = """
addEventListener('beforeunload', (event) => {
  event.preventDefault();
  event.returnValue = 'The draft is not saved';
});
addEventListener('click', () => report('draft-touched', {}), {once: true});
report('draft-ready', {});"""
        self.send(200, page("Draft", body, script))

    def hang(self, _, query):
        script = """
addEventListener('beforeunload', (event) => event.preventDefault());
addEventListener('click', () => { for (;;) {} });
report('hang-ready', {height: innerHeight});"""
        self.send(200, page("Hang", "<h1>Busy</h1>", script))

    def storage(self, _, query):
        key = query.get("key", "note")
        value = query.get("value", "")
        name = query.get("name", "storage")
        script = f"""localStorage.setItem({js_string(key)}, {js_string(value)});
report({js_string(name)}, pageState());"""
        self.send(200, page("Storage", "<p>Stored.</p>", script))

    def check(self, _, query):
        name = query.get("name", "check")
        self.send(200, page("Check", "<p>Checking.</p>",
                            f"report({js_string(name)}, pageState());"))

    def go(self, _, query):
        target = query.get("to", "/welcome")
        script = f"""report('go', pageState()).then(() => location.assign({js_string(target)}));"""
        self.send(200, page("Go", "<p>Leaving.</p>", script))

    def ask(self, _, query):
        name = query.get("name", "ask")
        target = query.get("next", "")
        title = query.get("notify", "")
        note_body = query.get("body", "")
        body = """<button id="ask" style="position: fixed; inset: 0; width: 100%; height: 100%">
Ask for notifications</button>"""
        script = f"""
const name = {js_string(name)};
const state = async () => ({{
  permission: Notification.permission,
  query: (await navigator.permissions.query({{name: 'notifications'}})).state,
  height: innerHeight,
}});
const firstHeight = innerHeight;
addEventListener('resize', () => {{
  if (innerHeight < firstHeight) report(name + '-resized', {{height: innerHeight}});
}});
state().then((s) => report(name + '-ready', s));
document.getElementById('ask').addEventListener('click', async () => {{
  const result = await Notification.requestPermission();
  await report(name, Object.assign({{result: result}}, await state()));
  if ({js_string(title)} && result === 'granted') {{
    const note = new Notification({js_string(title)}, {{body: {js_string(note_body)}}});
    note.onshow = () => report(name + '-shown', {{}});
    note.onclick = () => report(name + '-clicked', {{}});
    window.note = note;
  }}
  if ({js_string(target)}) location.assign({js_string(target)});
}});"""
        self.send(200, page("Ask", body, script))

    def links(self, _, query):
        name = query.get("name", "links")
        style = "position: fixed; left: 0; right: 0; height: 50%; font-size: 32px"
        body = (f'<a id="to" href="{html.escape(query.get("to", ""))}" '
                f'style="{style}; top: 0">First link</a>'
                f'<a id="also" href="{html.escape(query.get("also", ""))}" '
                f'style="{style}; bottom: 0; background: #eef">Second link</a>')
        script = f"""
const name = {js_string(name)};
const firstHeight = innerHeight;
let shorter = false;
const painted = (then) => requestAnimationFrame(() => requestAnimationFrame(then));
addEventListener('resize', () => {{
  const height = innerHeight;
  if (height < firstHeight && !shorter) painted(() => report(name + '-resized', {{height}}));
  if (height >= firstHeight && shorter) painted(() => report(name + '-restored', {{height}}));
  shorter = height < firstHeight;
}});
report(name + '-ready', {{height: innerHeight}});"""
        self.send(200, page("Links", body, script))

    def step(self, _, query):
        name = query.get("name", "step")
        target = query.get("next", "")
        body = f"<h1>{html.escape(name)}</h1>"
        if target:
            body = (f'<a href="{html.escape(target)}" style="position: fixed; inset: 0; '
                    f'font-size: 40px">{html.escape(name)}: on to the next step</a>')
        script = f"""addEventListener('pageshow', (event) => {{
  const navigation = performance.getEntriesByType('navigation')[0].type;
  report({js_string(name)}, {{navigation: navigation, persisted: event.persisted}});
}});"""
        self.send(200, page("Step", body, script))

    def download_link(self, *_):
        body = f'<a id="file" href="/download/{DOWNLOAD_NAME}">Voyage report</a>'
        script = "report('download-link', pageState()).then(() => " \
                 "document.getElementById('file').click());"
        self.send(200, page("Reports", body, script))

    def download(self, *_):
        self.send(200, DOWNLOAD_TEXT.encode(), "text/plain; charset=utf-8",
                  headers=[("Content-Disposition", f'attachment; filename="{DOWNLOAD_NAME}"')])

    def poll_export(self, _, query):
        name = query.get("name", "poll-export")
        path = query.get("path", "/slow-export/fixtures.pdf")
        times = int(query.get("times", "1"))
        body = '<a id="file">Export</a>'
        script = f"""(async () => {{
  const exports = [];
  let current = null;
  setInterval(() => {{
    const counted = current;
    if (counted) counted.polls++;
    fetch('/ping', {{cache: 'no-store'}}).catch(() => {{ if (counted) counted.failed++; }});
  }}, 40);
  const link = document.getElementById('file');
  for (let i = 0; i < {times}; i++) {{
    current = {{polls: 0, failed: 0}};
    exports.push(current);
    link.href = {js_string(path)} + '?time=' + i;
    link.click();
    await new Promise((done) => setTimeout(done, 1500));
  }}
  current = null;
  await report({js_string(name)}, {{exports: exports}});
}})();"""
        self.send(200, page("Exports", body, script))

    def ping(self, *_):
        self.send(200, b"pong", "text/plain")

    def slow_export(self, *_):
        time.sleep(0.6)
        file_name = urllib.parse.unquote(self.split()[0].rsplit("/", 1)[1])
        self.send(200, b"%PDF-1.4\nfixture list\n", "application/pdf",
                  headers=[("Content-Disposition", f'attachment; filename="{file_name}"')])

    def attachment_head(self, size):
        file_name = urllib.parse.unquote(self.split()[0].rsplit("/", 1)[1])
        self.send_response(200)
        self.send_header("Content-Type", "application/pdf")
        self.send_header("Content-Disposition", f'attachment; filename="{file_name}"')
        self.send_header("Content-Length", str(size))
        self.end_headers()

    def slow_file(self, _, query):
        size, pieces = 1_000_000, 100
        pause = float(query.get("seconds", "30")) / pieces
        self.attachment_head(size)
        try:
            for _ in range(pieces):
                self.wfile.write(b"%" * (size // pieces))
                self.wfile.flush()
                time.sleep(pause)
        except OSError:
            pass  # the program stopped the download

    def broken_file(self, *_):
        self.attachment_head(100_000)
        self.wfile.write(b"%" * 1000)
        self.wfile.flush()
        self.close_connection = True
        self.connection.shutdown(socket.SHUT_RDWR)

    def flip_export(self, *_):
        path = self.split()[0]
        with SERVICE.lock:
            seen = sum(1 for request in SERVICE.requests
                       if urllib.parse.urlsplit(request["target"]).path == path)
        if seen > 1:
            return self.send(200, page(
                "Flipped", "<h1>No export today</h1>",
                "requestAnimationFrame(() => requestAnimationFrame(() => "
                "report('flipped', pageState())));"))
        self.slow_export()

    def export_link(self, *_):
        body = f'<a id="file" href="/export/{EXPORT_NAME}">Fixture list</a>'
        script = "report('export-link', pageState()).then(() => " \
                 "document.getElementById('file').click());"
        self.send(200, page("Exports", body, script))

    def export(self, *_):
        self.send(200, EXPORT_BYTES, "application/vnd.ms-excel")

    def open_window(self, *_):
        body = """<style>html, body { margin: 0; height: 100%; }
#open { display: block; width: 100%; height: 100vh; font-size: 48px; }</style>
<button id="open">Open a window</button>
<a id="blank" href="/check?name=opened-by-link" target="_blank">Open in a new window</a>"""
        script = """document.getElementById('open').addEventListener('click', () => {
  const opened = window.open('/check?name=opened-by-script');
  document.getElementById('blank').click();
  report('open-window', {openReturnedNull: opened === null, href: location.href});
});
report('open-window-ready', pageState());"""
        self.send(200, page("Open", body, script))

    def close_self(self, *_):
        script = """(async () => {
  await fetch('/hold?name=close-self');
  await report('closing', pageState());
  window.close();
})();"""
        self.send(200, page("Close", "<p>Closing.</p>", script))

    def title(self, _, query):
        text = query.get("to", "Changed by the page")
        script = f"""document.title = {js_string(text)};
requestAnimationFrame(() => requestAnimationFrame(() =>
  report('title', {{title: document.title}})));"""
        self.send(200, page("Before", "<p>Retitled.</p>", script))

    def hold(self, _, query):
        name = query.get("name", "hold")
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Cache-Control", "no-store")
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(b"held\n")
        self.wfile.flush()
        self.close_connection = True
        # The page is gone when its side of the connection closes.
        while not SERVICE.stopping.is_set():
            readable, _, _ = select.select([self.connection], [], [], 0.25)
            if readable:
                try:
                    if not self.connection.recv(1024):
                        break
                except OSError:
                    break
        if not SERVICE.stopping.is_set():
            SERVICE.add_report({"name": "gone-" + name, "data": {}, "host": self.headers["Host"]})

    def status_page(self, _, query):
        code = int(query.get("code", "503"))
        name = query.get("name", "status")
        script = f"report({js_string(name)}, pageState())"
        if query.get("next"):
            script += f".then(() => location.assign({js_string(query['next'])}))"
        self.send(code, page("Unavailable", f"<h1>{code}: the service is down for maintenance</h1>",
                             script + ";"))

    def await_release(self, _, query):
        name = query.get("name", "")
        timeout = int(query.get("timeout", "30000")) / 1000.0
        if not SERVICE.wait_for_release(name, timeout):
            return self.send(408, b"not released\n", "text/plain")
        self.send(200, b"released\n", "text/plain")

    def invoke(self, _, query):
        name = query.get("name", "invoke")
        try:
            calls = json.loads(query.get("calls", "[]"))
        except ValueError:
            return self.send(400, b"calls must be JSON\n", "text/plain")
        rounds = int(query.get("rounds", "1"))
        headers = []
        if query.get("csp") == "1":
            # The page itself may still report: only its own origin stays reachable.
            headers.append(("Content-Security-Policy", "connect-src 'self'"))
        script = f"""(async () => {{
  const name = {js_string(name)};
  const calls = {json.dumps(calls)};
  const rounds = {rounds};
  const next = {js_string(query.get("next", ""))};
  const roundKey = 'invoke-round:' + name;
  const round = Number(sessionStorage.getItem(roundKey) || '0') + 1;
  sessionStorage.setItem(roundKey, String(round));
  const blocked = [];
  document.addEventListener('securitypolicyviolation', (e) => blocked.push(e.blockedURI));
  const internals = window.__SHELL_INTERNALS__;
  const callbacksAtStart = internals.callbacks.size;
  const outcomes = [];
  for (const call of calls) {{
    outcomes.push(await settle(internals.invoke(call.cmd, call.payload, call.options)));
  }}
  await report(rounds > 1 ? name + '-' + round : name, {{
    outcomes: outcomes,
    blocked: blocked,
    callbacksAtStart: callbacksAtStart,
    callbacksAtEnd: internals.callbacks.size,
    origin: location.origin,
  }});
  if (round < rounds) {{
    // A callback still registered and a call still on its way when the page goes: the
    // reloaded page must inherit neither.
    internals.transformCallback(() => {{}});
    internals.invoke('foo');
    location.reload();
  }} else if (next) {{
    location.assign(next);
  }}
}})();"""
        self.send(200, page("Invoke", "<p>Calling the shell.</p>", script), headers=headers)

    def listen(self, _, query):
        name = query.get("name", "listen")
        try:
            listeners = json.loads(query.get("listeners", "[]"))
            then = json.loads(query.get("then", "{}"))
        except ValueError:
            return self.send(400, b"listeners and then must be JSON\n", "text/plain")
        script = f"""(async () => {{
  const name = {js_string(name)};
  const listeners = {json.dumps(listeners)};
  const then = {json.dumps(then)};
  const roundKey = 'listen-round:' + name;
  const round = Number(sessionStorage.getItem(roundKey) || '0') + 1;
  sessionStorage.setItem(roundKey, String(round));
  if (round > 1) {{
    await report(name + '-reloaded', pageState());
    return;
  }}
  const internals = window.__SHELL_INTERNALS__;
  const deliveries = {{}};
  const done = new Set();
  async function act(event) {{
    const action = then[event];
    if (action === undefined || done.has(event)) return;
    done.add(event);
    if (action === 'reload') {{
      location.reload();
    }} else {{
      const outcome = await settle(internals.invoke(action.cmd, action.payload));
      await report(name + ':then:' + event, outcome);
    }}
  }}
  const outcomes = [];
  for (const [index, listener] of listeners.entries()) {{
    // One envelope goes to every listener of an event, its id rewritten for each: it is
    // reported (and so copied) before the next listener gets it.
    const handler = internals.transformCallback((envelope) => {{
      const k = (deliveries[envelope.event] || 0) + 1;
      deliveries[envelope.event] = k;
      report(name + ':' + envelope.event + ':' + k, {{listener: index, envelope: envelope}})
          .then(() => act(envelope.event));
    }});
    outcomes.push(await settle(internals.invoke('plugin:event|listen',
        {{event: listener.event, target: listener.target, handler: handler}})));
  }}
  await report(name + '-ready', {{outcomes: outcomes}});
}})();"""
        self.send(200, page("Listen", "<p>Listening to the shell.</p>", script))

    def forged_calls(self, *_):
        script = """(async () => {
  const internals = window.__SHELL_INTERNALS__;
  // Callback ids the forged message names: anything the shell sent back would land here.
  const settled = [];
  internals.callbacks.set(1, (value) => settled.push({id: 1, value: value}));
  internals.callbacks.set(2, (value) => settled.push({id: 2, value: value}));
  window.ipc.postMessage(JSON.stringify({cmd: 'foo', callback: 1, error: 2, payload: {},
                                         options: {}, __SHELL_INVOKE_KEY__: 'wrong'}));
  let scheme = 'no answer';
  fetch('ipc://localhost/foo', {
    method: 'POST',
    headers: {'Content-Type': 'application/json', 'Shell-Callback': '3', 'Shell-Error': '4',
              'Shell-Invoke-Key': 'forged-scheme-key'},
    body: '{}',
  }).then(
    async (response) => { scheme = {status: response.status, body: await response.text()}; },
    (failure) => { scheme = {rejected: String(failure)}; });
  await report('forged-sent', {});
  const released = await fetch('/await?name=forged-dropped');
  // A real call after the forged ones: once it settles, anything sent back to them has arrived.
  const real = await settle(internals.invoke('foo'));
  await report('forged', {released: released.status, settled: settled, scheme: scheme,
                          real: real});
})();"""
        self.send(200, page("Forged calls", "<p>Forging.</p>", script))

    def sandboxed_frame(self, *_):
        frame_script = """
const seen = {
  origin: self.origin,
  hasInternals: '__SHELL_INTERNALS__' in window,
  isShell: 'isShell' in window,
  ipcType: typeof window.ipc,
};
try {
  window.ipc.postMessage('{}');
  seen.postMessage = 'returned';
} catch (failure) {
  seen.postMessage = 'threw: ' + failure.message;
}
fetch('ipc://localhost/foo', {
  method: 'POST',
  headers: {'Content-Type': 'application/json', 'Shell-Callback': '1', 'Shell-Error': '2',
            'Shell-Invoke-Key': 'not-the-key'},
  body: '{}',
}).then(
  async (response) => {
    seen.status = response.status;
    seen.contentType = response.headers.get('Content-Type');
    seen.body = await response.text();
  },
  (failure) => { seen.rejected = String(failure); },
).then(() => parent.postMessage(seen, '*'));
"""
        frame = f"<!DOCTYPE html><html><body><script>{frame_script}</script></body></html>"
        # Its origin is "null", so the frame cannot report to the stand-in itself: the page,
        # listening before the frame exists, reports for it.
        listener = """window.addEventListener('message', (event) => {
  report('sandboxed-frame', {frame: event.data, top: {
    hasInternals: '__SHELL_INTERNALS__' in window,
    ipcType: typeof window.ipc,
  }});
});"""
        body = f"""<script>{listener}</script>
<iframe sandbox="allow-scripts" srcdoc="{html.escape(frame)}"></iframe>"""
        self.send(200, page("Sandboxed frame", body, ""))

    def soak(self, _, query):
        settings = {"name": query.get("name", "soak"), "attack": query.get("attack", "")}
        self.send(200, page("Soak", "<p>Soaking.</p>",
                            f"const settings = {json.dumps(settings)};\n{SOAK_SCRIPT}"))

    def bench(self, _, query):
        settings = {
            "name": query.get("name", "bench"),
            "full": query.get("mode", "load") == "full",
            "calls": int(query.get("calls", "1000")),
            "parallel": int(query.get("parallel", "1000")),
            "bytes": int(query.get("bytes", str(10 * 1024 * 1024))),
            "repeat": int(query.get("repeat", "5")),
        }
        # Cross-origin isolated, a page's clock ticks in 20 us steps instead of 1 ms: fine enough
        # for calls that take a fraction of a millisecond.
        self.send(200, page("Bench", "<p>Measuring.</p>",
                            f"const settings = {json.dumps(settings)};\n{BENCH_SCRIPT}"),
                  headers=[("Cross-Origin-Opener-Policy", "same-origin"),
                           ("Cross-Origin-Embedder-Policy", "require-corp")])

    def take_report(self):
        try:
            report = json.loads(self.body() or b"{}")
        except ValueError:
            return self.send(400, b"not JSON\n", "text/plain")
        if not isinstance(report, dict) or not isinstance(report.get("name"), str):
            return self.send(400, b"a report needs a name\n", "text/plain")
        report["host"] = self.headers.get("Host", "")
        report["origin"] = self.headers.get("Origin", "")
        report["userAgent"] = self.headers.get("User-Agent", "")
        report["received"] = time.monotonic()
        SERVICE.add_report(report)
        self.send(204)

    # -- test side ------------------------------------------------------------

    def control_get(self, path, query):
        if path == "/control/reports":
            timeout = int(query.get("timeout", "0")) / 1000.0
            count = max(1, int(query.get("count", "1")))
            report = SERVICE.wait_for_report(query.get("wait", ""), timeout, count)
            if report is None:
                return self.send_json(408, {"error": "no report called " + query.get("wait", "")})
            return self.send_json(200, report)
        if path == "/control/requests":
            with SERVICE.lock:
                return self.send_json(200, list(SERVICE.requests))
        return self.send(404, b"no such control\n", "text/plain")

    def control_post(self, path, _):
        if path == "/control/next":
            target = self.body().decode().strip()
            if not target:
                return self.send(400, b"a target is needed\n", "text/plain")
            with SERVICE.lock:
                SERVICE.login_targets.append(target)
            return self.send(204)
        if path == "/control/release":
            name = self.body().decode().strip()
            if not name:
                return self.send(400, b"a name is needed\n", "text/plain")
            SERVICE.release(name)
            return self.send(204)
        return self.send(404, b"no such control\n", "text/plain")


def self_signed_context(folder):
    """A server context with a fresh self-signed certificate for 127.0.0.1."""
    key = os.path.join(folder, "key.pem")
    certificate = os.path.join(folder, "certificate.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                    "-keyout", key, "-out", certificate],
                   check=True, capture_output=True)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    return context


def tls_server(port, folder):
    server = ThreadingHTTPServer(("127.0.0.1", port), Handler, bind_and_activate=False)
    server.socket = self_signed_context(folder).wrap_socket(server.socket, server_side=True,
                                                            do_handshake_on_connect=False)
    server.server_bind()
    server.server_activate()
    return server


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--tls-port", type=int)
    arguments = parser.parse_args()

    ThreadingHTTPServer.daemon_threads = True
    server = ThreadingHTTPServer(("127.0.0.1", arguments.port), Handler)
    servers = [server]
    folder = tempfile.TemporaryDirectory(prefix="marovel-stand-in-")
    if arguments.tls_port is not None:
        secure = tls_server(arguments.tls_port, folder.name)
        servers.append(secure)
        threading.Thread(target=secure.serve_forever, daemon=True).start()
        print("tls %d" % secure.server_address[1], flush=True)

    def stop(*_):
        SERVICE.stopping.set()
        for each in servers:
            threading.Thread(target=each.shutdown, daemon=True).start()

    def stop_at_end_of_input():
        while sys.stdin.buffer.read(4096):
            pass
        stop()

    signal.signal(signal.SIGTERM, stop)
    threading.Thread(target=stop_at_end_of_input, daemon=True).start()
    print("ready %d" % server.server_address[1], flush=True)
    server.serve_forever()
    for each in servers:
        each.server_close()
    folder.cleanup()


if __name__ == "__main__":
    main()
