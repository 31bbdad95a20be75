#!/usr/bin/env python3
"""A report's HTML page as a browser draws it: pursreport's --html, or the sample page.

    check_page.py PAGE OUTDIR EXPECTED.json

Loads PAGE (a file) in headless Chromium with the network shut off, reads the drawn page
through the DevTools protocol, and checks it against EXPECTED.json:

    {
      "title": "Cash expenses: 2026",        the <title> and the <h1>
      "text": ["112 transactions"],           texts the page must show (optional)
      "pages": [1, 2],                        how many pages its printout may have
                                              (optional, on A4 and on Letter; default 1 or 2)
      "sections": [                           every table's section, in page order
        {"title": "2026 month by month",
         "bars": [["January", 84231], ...]},  each row's bar: its key and cents, in order
        {"title": "2026 budgets",
         "gauges": [["Gifts", 54000, 60000],  key, spent cents, budget cents (null: the
                    ["Books", 35620, null]]},   row has no budget, so no gauge)
        {"title": "Largest transactions"}     a table without a chart
      ]                                       ([] for a page that says there is nothing,
    }                                          its words in "text")

What it checks: the keys and values of the bars (rect.bar data-key, data-value) and their
drawn widths, proportional to the values within a pixel or 1%, a negative value drawing
nothing; each gauge's track as wide as its share of the largest budget, its fill the share
of the budget spent, capped at the track and marked when over; each bar level with its
table row where the chart is beside the table (at 1280 pixels it must be), the chart under
the table and nothing wider than the screen at a phone's 390; no <script>, no request but
the page itself, no console error or exception; the printout on the pages allowed. It
leaves in OUTDIR, named after PAGE: -desktop.png, -phone.png and -print.png (the page at
A4's printed width, as print media), -a4.pdf and -letter.pdf, and chromium.log.

Chromium is PURS_CHROMIUM, else chromium on the PATH. Exit status 0 when everything holds,
1 when something does not (each failure on a line) or the browser cannot be run, 2 on a
wrong command line or EXPECTED file. As a module: check_page(page, outdir, expected) gives
the list of failures.
"""

import base64
import ctypes
import hashlib
import json
import os
import pathlib
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

TIME_LIMIT = 90  # seconds for the whole check, the browser's start included
DESKTOP = (1280, 900)
PHONE = (390, 844)
A4 = (8.27, 11.69)  # inches
LETTER = (8.5, 11.0)
# A4's width less @page's 12 mm margins, in CSS pixels: how wide the printout's page is.
A4_PRINTED_WIDTH = 703


class BrowserError(Exception):
    """Chromium did not start, answer or behave as the protocol says."""


# ---------------------------------------------------------------------------------------
# A WebSocket client (RFC 6455), as much as the DevTools protocol needs: text messages
# both ways, masked from the client, fragments joined, pings answered.

class WebSocket:
    GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"

    def __init__(self, port, path, deadline):
        self.deadline = deadline
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=self._left())
        self.buffer = bytearray()
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
                           "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                           f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        while b"\r\n\r\n" not in self.buffer:
            self._fill()
        end = self.buffer.index(b"\r\n\r\n") + 4
        head = bytes(self.buffer[:end]).decode("latin-1")
        del self.buffer[:end]
        lines = head.split("\r\n")
        if len(lines[0].split()) < 2 or lines[0].split()[1] != "101":
            raise BrowserError(f"the DevTools socket refused the WebSocket: {lines[0]}")
        headers = {k.strip().lower(): v.strip() for k, _, v in (line.partition(":") for line in lines[1:] if line)}
        accept = base64.b64encode(hashlib.sha1((key + self.GUID).encode()).digest()).decode()
        if headers.get("sec-websocket-accept") != accept:
            raise BrowserError("the DevTools socket answered the WebSocket handshake wrongly")

    def _left(self):
        left = self.deadline - time.monotonic()
        if left <= 0:
            raise BrowserError(f"no answer from Chromium within {TIME_LIMIT} s")
        return left

    def _fill(self):
        self.sock.settimeout(self._left())
        try:
            data = self.sock.recv(1 << 20)
        except socket.timeout:
            raise BrowserError(f"no answer from Chromium within {TIME_LIMIT} s") from None
        if not data:
            raise BrowserError("Chromium closed the DevTools connection")
        self.buffer += data

    def _take(self, n):
        while len(self.buffer) < n:
            self._fill()
        out = bytes(self.buffer[:n])
        del self.buffer[:n]
        return out

    def _send_frame(self, opcode, payload):
        n = len(payload)
        if n < 126:
            header = struct.pack("!BB", 0x80 | opcode, 0x80 | n)
        elif n < 1 << 16:
            header = struct.pack("!BBH", 0x80 | opcode, 0x80 | 126, n)
        else:
            header = struct.pack("!BBQ", 0x80 | opcode, 0x80 | 127, n)
        mask = os.urandom(4)
        if n:
            stream = (mask * (n // 4 + 1))[:n]
            payload = (int.from_bytes(payload, "big") ^ int.from_bytes(stream, "big")).to_bytes(n, "big")
        self.sock.settimeout(self._left())
        self.sock.sendall(header + mask + payload)

    def send(self, text):
        self._send_frame(0x1, text.encode())

    def receive(self):
        message = bytearray()
        while True:
            first, second = self._take(2)
            opcode, n = first & 0x0F, second & 0x7F
            if n == 126:
                n = struct.unpack("!H", self._take(2))[0]
            elif n == 127:
                n = struct.unpack("!Q", self._take(8))[0]
            mask = self._take(4) if second & 0x80 else None
            payload = self._take(n)
            if mask:
                payload = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
            if opcode == 0x9:
                self._send_frame(0xA, payload)
            elif opcode == 0x8:
                raise BrowserError("Chromium closed the DevTools connection")
            elif opcode in (0x0, 0x1, 0x2):
                message += payload
                if first & 0x80:
                    return message.decode()

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


# ---------------------------------------------------------------------------------------
# The DevTools protocol over it: commands and their results, events kept as they come.

class DevTools:
    def __init__(self, ws):
        self.ws = ws
        self.last_id = 0
        self.events = []

    def call(self, method, params=None, session=None):
        self.last_id += 1
        message = {"id": self.last_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self.ws.send(json.dumps(message))
        while True:
            answer = json.loads(self.ws.receive())
            if answer.get("id") == self.last_id:
                if "error" in answer:
                    raise BrowserError(f"{method}: {answer['error'].get('message')}")
                return answer.get("result", {})
            if "method" in answer:
                self.events.append(answer)

    def wait_for(self, since, test):
        """The first event from index since on that test accepts, waiting for it."""
        i = since
        while True:
            while i < len(self.events):
                if test(self.events[i]):
                    return self.events[i]
                i += 1
            answer = json.loads(self.ws.receive())
            if "method" in answer:
                self.events.append(answer)

    def evaluate(self, expression, session):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True}, session)
        if "exceptionDetails" in result:
            raise BrowserError(f"evaluating in the page: {result['exceptionDetails'].get('text')}")
        return result["result"].get("value")


def find_chromium():
    named = os.environ.get("PURS_CHROMIUM")
    if named:
        return named if os.access(named, os.X_OK) else None
    for name in ("chromium", "chromium-browser"):
        found = shutil.which(name)
        if found:
            return found
    return None


def _die_with_parent():
    """In the browser's process before it starts: killed when this script is, however it
    ends (a test's time limit), so that no browser outlives its test."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


class Browser:
    """Headless Chromium in a profile of its own, the network shut off: every host name
    fails to resolve and every connection goes to a proxy on a port nothing listens on."""

    def __init__(self, chromium, log_path, deadline):
        self.profile = tempfile.mkdtemp(prefix="purs-chromium-")
        self.log = open(log_path, "wb")
        env = dict(os.environ, HOME=self.profile, XDG_CONFIG_HOME=self.profile, XDG_CACHE_HOME=self.profile)
        for proxy in ("http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"):
            env.pop(proxy, None)
        # No sandbox: it cannot start as root nor in most containers, and the page is ours.
        args = [chromium, "--headless=new", "--disable-gpu", "--no-sandbox", "--disable-dev-shm-usage",
                f"--user-data-dir={self.profile}", "--remote-debugging-port=0",
                "--proxy-server=127.0.0.1:9", "--proxy-bypass-list=<-loopback>",
                "--host-resolver-rules=MAP * ~NOTFOUND", "--no-first-run", "--no-default-browser-check",
                "--disable-extensions", "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--disable-default-apps", "--disable-breakpad", "--mute-audio",
                "--hide-scrollbars", "--force-color-profile=srgb", "about:blank"]
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
                                        env=env, start_new_session=True, preexec_fn=_die_with_parent)
        self.ws = None
        try:
            port, path = self._wait_for_port(deadline)
            self.ws = WebSocket(port, path, deadline)
        except BaseException:
            self.close()
            raise
        self.devtools = DevTools(self.ws)

    def _wait_for_port(self, deadline):
        active = os.path.join(self.profile, "DevToolsActivePort")
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise BrowserError(f"Chromium exited at its start with status {self.process.returncode}")
            try:
                with open(active) as f:
                    lines = f.read().split("\n")
                if len(lines) >= 2 and lines[0].strip().isdigit() and lines[1].startswith("/"):
                    return int(lines[0]), lines[1].strip()
            except FileNotFoundError:
                pass
            time.sleep(0.1)
        raise BrowserError(f"Chromium did not open its DevTools port within {TIME_LIMIT} s")

    def close(self):
        if self.ws:
            try:
                self.devtools.call("Browser.close")
            except (BrowserError, OSError):
                pass
            self.ws.close()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            # The browser's own process group: it and the helpers it started, nothing else.
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)


# ---------------------------------------------------------------------------------------
# The page as drawn.

MEASURE = r"""(() => {
  const box = e => { const r = e.getBoundingClientRect();
                     return {x: r.left + scrollX, y: r.top + scrollY, w: r.width, h: r.height}; };
  const texts = g => [...g.querySelectorAll('text')].map(t => t.textContent).join(' ');
  return {
    title: document.title,
    h1: [...document.querySelectorAll('h1')].map(h => h.textContent),
    charset: document.characterSet,
    scripts: document.querySelectorAll('script').length,
    text: document.body.innerText,
    pageWidth: document.documentElement.scrollWidth,
    viewWidth: document.documentElement.clientWidth,
    sections: [...document.querySelectorAll('section')].map(s => {
      const table = s.querySelector('table'), svg = s.querySelector('svg');
      return {
        title: (s.querySelector('h2') || {}).textContent,
        table: table && box(table),
        chart: svg && box(svg),
        rows: table ? [...table.querySelectorAll('tbody tr')].map(
                  tr => ({key: tr.cells[0] ? tr.cells[0].textContent : '', box: box(tr)})) : [],
        bars: [...s.querySelectorAll('rect.bar')].map(r => ({
                  key: r.dataset.key, value: r.dataset.value, box: box(r), text: texts(r.parentNode)})),
        gauges: [...s.querySelectorAll('rect.gauge')].map(r => {
                  const g = r.parentNode, track = g.querySelector('rect.gauge-track'),
                        mark = g.querySelector('.over-mark');
                  return {key: r.dataset.key, value: r.dataset.value, budget: r.dataset.budget,
                          over: r.classList.contains('over'), box: box(r), track: track && box(track),
                          mark: mark && box(mark), fill: getComputedStyle(r).fill, text: texts(g)};
                }),
      };
    }),
  };
})()"""


def near(a, b, scale):
    """Equal within a pixel or 1% of scale, whichever is more."""
    return abs(a - b) <= max(1.0, 0.01 * scale)


def money_digits(cents):
    """1,234.50 for 123450 or -123450: the digits every way of writing the amount shows."""
    return f"{abs(cents) // 100:,}.{abs(cents) % 100:02d}"


def check_bars(where, expected, drawn, failures):
    got = [(b["key"], b["value"]) for b in drawn]
    want = [(k, str(v)) for k, v in expected]
    if got != want:
        failures.append(f"{where}: the bars are {got}, expected {want}")
        return
    # Pixels a cent: the middle of what the bars of positive values show, so that a bar out
    # of proportion stands out against the others.
    ratios = sorted(b["box"]["w"] / v for b, (_, v) in zip(drawn, expected) if v > 0)
    if not ratios:
        return
    scale = ratios[len(ratios) // 2]
    full = max(v for _, v in expected) * scale
    if full < 40:
        failures.append(f"{where}: the longest bar is {full:.1f} px wide")
    for b, (key, value) in zip(drawn, expected):
        want_w = max(value, 0) * scale
        if not near(b["box"]["w"], want_w, full):
            failures.append(f"{where}: bar {key!r} ({value} cents) is {b['box']['w']:.2f} px wide, "
                            f"{want_w:.2f} px would be in proportion")
        if money_digits(value) not in b["text"]:
            failures.append(f"{where}: bar {key!r} does not say its amount {money_digits(value)}: {b['text']!r}")


def check_gauges(where, expected, drawn, failures):
    by_key = {g["key"]: g for g in drawn}
    with_budget = [(k, s, b) for k, s, b in expected if b is not None]
    want_keys = [k for k, _, _ in with_budget]
    if [g["key"] for g in drawn] != want_keys:
        failures.append(f"{where}: gauges for {[g['key'] for g in drawn]}, expected for {want_keys}")
    largest = max((b for _, _, b in with_budget), default=0)
    widest = next((by_key[k]["track"]["w"] for k, _, b in with_budget
                   if b == largest and k in by_key and by_key[k]["track"]), 0)
    normal_fill = {g["fill"] for g in drawn if not g["over"]}
    for key, spent, budget in with_budget:
        g = by_key.get(key)
        if g is None:
            continue
        name = f"{where}: gauge {key!r}"
        if (g["value"], g["budget"]) != (str(spent), str(budget)):
            failures.append(f"{name} has data-value {g['value']} data-budget {g['budget']}, "
                            f"expected {spent} and {budget}")
        if not g["track"]:
            failures.append(f"{name} has no track")
            continue
        track, fill = g["track"]["w"], g["box"]["w"]
        if largest > 0 and budget > 0 and not near(track, budget / largest * widest, widest):
            failures.append(f"{name}: its track is {track:.2f} px, {budget / largest * widest:.2f} px "
                            "would be in proportion to the largest budget")
        want_fill = track * min(max(spent, 0), budget) / budget if budget > 0 else 0
        if fill > track + 0.5:
            failures.append(f"{name}: its fill ({fill:.2f} px) is longer than its track ({track:.2f} px)")
        elif not near(fill, want_fill, track):
            failures.append(f"{name}: its fill is {fill:.2f} px of a {track:.2f} px track, {want_fill:.2f} "
                            "would show what was spent")
        over = spent > budget
        if g["over"] != over:
            failures.append(f"{name} is {'' if g['over'] else 'not '}marked over budget, spending {spent} "
                            f"of {budget}")
        if over and (not g["mark"] or g["mark"]["w"] <= 0 or "over" not in g["text"]):
            failures.append(f"{name} is over budget without a visible mark and 'over' beside it: {g['text']!r}")
        if over and g["fill"] in normal_fill:
            failures.append(f"{name} is over budget in the colour of the gauges within it ({g['fill']})")
        if not over and g["mark"]:
            failures.append(f"{name} has the over-budget mark but is within its budget")


def check_layout(where, section, beside, failures):
    """The chart beside the table with each bar level with its row, or under the table."""
    table, chart = section["table"], section["chart"]
    if not table or not chart:
        return
    is_beside = chart["x"] >= table["x"] + table["w"] - 0.5 and chart["y"] < table["y"] + table["h"]
    is_under = chart["y"] >= table["y"] + table["h"] - 0.5
    if beside and not is_beside:
        failures.append(f"{where}: the chart is not beside its table (table {table}, chart {chart})")
        return
    if not beside:
        if not is_under:
            failures.append(f"{where}: the chart is not under its table (table {table}, chart {chart})")
        return
    rows = {}
    for r in section["rows"]:
        rows.setdefault(r["key"], r["box"])
    for mark in section["bars"] + section["gauges"]:
        row = rows.get(mark["key"])
        if row is None:
            failures.append(f"{where}: the chart's {mark['key']!r} has no row in the table")
            continue
        middle, row_middle = mark["box"]["y"] + mark["box"]["h"] / 2, row["y"] + row["h"] / 2
        if abs(middle - row_middle) > 2:
            failures.append(f"{where}: {mark['key']!r} is drawn at {middle:.1f} px, its row's middle is at "
                            f"{row_middle:.1f} px")


def check_drawn(view, page, expected, beside, failures):
    where = f"at {view}"
    if page["scripts"]:
        failures.append(f"{where}: the page has {page['scripts']} <script> elements")
    if page["charset"] != "UTF-8":
        failures.append(f"{where}: the page was read as {page['charset']}, not UTF-8")
    if "title" in expected and (page["title"] != expected["title"] or page["h1"] != [expected["title"]]):
        failures.append(f"{where}: title {page['title']!r} and headings {page['h1']}, expected {expected['title']!r}")
    for text in expected.get("text", []):
        if text not in page["text"]:
            failures.append(f"{where}: the page does not show {text!r}")
    if page["pageWidth"] > page["viewWidth"]:
        failures.append(f"{where}: the page is {page['pageWidth']} px wide on a {page['viewWidth']} px screen")
    titles = [s["title"] for s in page["sections"]]
    want_titles = [s["title"] for s in expected["sections"]]
    if titles != want_titles:
        failures.append(f"{where}: the sections are {titles}, expected {want_titles}")
        return
    for want, got in zip(expected["sections"], page["sections"]):
        name = f"{where}, {want['title']!r}"
        if not got["table"]:
            failures.append(f"{name}: no table")
        if "bars" in want:
            check_bars(name, want["bars"], got["bars"], failures)
        elif got["bars"]:
            failures.append(f"{name}: bars that are not expected")
        if "gauges" in want:
            check_gauges(name, want["gauges"], got["gauges"], failures)
        elif got["gauges"]:
            failures.append(f"{name}: gauges that are not expected")
        if "bars" not in want and "gauges" not in want and got["chart"]:
            failures.append(f"{name}: a chart where none is expected")
        check_layout(name, got, beside, failures)


def page_count(pdf):
    return len(re.findall(rb"/Type\s*/Page(?![A-Za-z])", pdf))


def screenshot(devtools, session, width, mobile, path):
    """The whole page at that width, however long."""
    metrics = {"width": width, "height": 600, "deviceScaleFactor": 1, "mobile": mobile}
    devtools.call("Emulation.setDeviceMetricsOverride", metrics, session)
    metrics["height"] = devtools.evaluate("document.documentElement.scrollHeight", session)
    devtools.call("Emulation.setDeviceMetricsOverride", metrics, session)
    shot = devtools.call("Page.captureScreenshot", {"format": "png"}, session)
    with open(path, "wb") as f:
        f.write(base64.b64decode(shot["data"]))


def check_page(page_path, outdir, expected, chromium=None):
    """The failures, each a line; none when the page is drawn as expected."""
    chromium = chromium or find_chromium()
    if not chromium:
        return ["chromium not found (neither PURS_CHROMIUM nor chromium on the PATH): "
                "scripts/deps tests installs it"]
    os.makedirs(outdir, exist_ok=True)
    stem = os.path.join(outdir, os.path.splitext(os.path.basename(page_path))[0])
    url = pathlib.Path(os.path.abspath(page_path)).as_uri()
    deadline = time.monotonic() + TIME_LIMIT
    log_path = os.path.join(outdir, "chromium.log")
    failures = []
    try:
        browser = Browser(chromium, log_path, deadline)
    except (BrowserError, OSError) as e:
        return [f"cannot run {chromium}: {e} (its output: {log_path})"]
    try:
        devtools = browser.devtools
        target = devtools.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = devtools.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        for domain in ("Page", "Runtime", "Log", "Network"):
            devtools.call(f"{domain}.enable", {}, session)
        devtools.call("Page.setLifecycleEventsEnabled", {"enabled": True}, session)

        def mine(event):
            return event.get("sessionId") == session

        width, height = DESKTOP
        devtools.call("Emulation.setDeviceMetricsOverride", {"width": width, "height": height,
                                                             "deviceScaleFactor": 1, "mobile": False}, session)
        since = len(devtools.events)
        navigation = devtools.call("Page.navigate", {"url": url}, session)
        if navigation.get("errorText"):
            raise BrowserError(f"cannot load {url}: {navigation['errorText']}")
        devtools.wait_for(since, lambda e: mine(e) and e["method"] == "Page.lifecycleEvent"
                          and e["params"]["name"] == "load" and e["params"]["frameId"] == navigation["frameId"])
        devtools.evaluate("document.fonts.ready.then(() => true)", session)

        check_drawn(f"{width} px", devtools.evaluate(MEASURE, session), expected, True, failures)
        screenshot(devtools, session, width, False, stem + "-desktop.png")

        width, height = PHONE
        devtools.call("Emulation.setDeviceMetricsOverride", {"width": width, "height": height,
                                                             "deviceScaleFactor": 1, "mobile": True}, session)
        check_drawn(f"{width} px", devtools.evaluate(MEASURE, session), expected, False, failures)
        screenshot(devtools, session, width, True, stem + "-phone.png")

        # The page as the printer has it, to look at (the PDFs hold the same).
        devtools.call("Emulation.setEmulatedMedia", {"media": "print"}, session)
        screenshot(devtools, session, A4_PRINTED_WIDTH, False, stem + "-print.png")
        devtools.call("Emulation.setEmulatedMedia", {"media": ""}, session)
        devtools.call("Emulation.clearDeviceMetricsOverride", {}, session)

        allowed = expected.get("pages", [1, 2])
        for name, (paper_width, paper_height) in (("a4", A4), ("letter", LETTER)):
            pdf = base64.b64decode(devtools.call("Page.printToPDF", {
                "paperWidth": paper_width, "paperHeight": paper_height, "printBackground": False,
                "preferCSSPageSize": False}, session)["data"])
            with open(f"{stem}-{name}.pdf", "wb") as f:
                f.write(pdf)
            if page_count(pdf) not in allowed:
                failures.append(f"printed on {name}, the page takes {page_count(pdf)} pages, not {allowed}")

        for event in devtools.events:
            if not mine(event):
                continue
            method, params = event["method"], event["params"]
            if method == "Runtime.consoleAPICalled" and params["type"] in ("error", "assert"):
                text = " ".join(str(a.get("value", a.get("description", ""))) for a in params["args"])
                failures.append(f"console error: {text}")
            elif method == "Runtime.exceptionThrown":
                details = params["exceptionDetails"]
                failures.append(f"exception: {details.get('exception', {}).get('description', details.get('text'))}")
            elif method == "Log.entryAdded" and params["entry"]["level"] == "error":
                failures.append(f"console error ({params['entry']['source']}): {params['entry']['text']}")
            elif method == "Network.requestWillBeSent" and params["request"]["url"] != url:
                failures.append(f"the page asked for {params['request']['url']}")
    except (BrowserError, OSError) as e:
        failures.append(f"{chromium}: {e} (its output: {log_path})")
    finally:
        browser.close()
    return failures


def load_expected(path):
    """The expected drawing, its form checked; a ValueError says what is wrong."""
    with open(path, encoding="utf-8") as f:
        expected = json.load(f)
    if not isinstance(expected, dict) or not isinstance(expected.get("sections"), list):
        raise ValueError("wants an object with a list of sections")
    for s in expected["sections"]:
        if not isinstance(s, dict) or not isinstance(s.get("title"), str):
            raise ValueError(f"a section without a title: {s!r}")
        for key, width in (("bars", 2), ("gauges", 3)):
            for row in s.get(key, []):
                if (not isinstance(row, list) or len(row) != width or not isinstance(row[0], str)
                        or not all(isinstance(v, int) or (v is None and key == "gauges" and i == 2)
                                   for i, v in enumerate(row[1:], 1))):
                    raise ValueError(f"{s['title']!r}: a row of {key} is [key, cents"
                                     f"{', cents or null' if key == 'gauges' else ''}], not {row!r}")
    return expected


def main(argv):
    if len(argv) != 4:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    page, outdir, expected_path = argv[1:]
    try:
        expected = load_expected(expected_path)
    except (OSError, ValueError) as e:
        print(f"check_page: {expected_path}: {e}", file=sys.stderr)
        return 2
    # A SIGTERM (ctest's time limit) closes the browser on the way out.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("check_page: stopped by SIGTERM"))
    if not os.path.isfile(page):
        print(f"check_page: {page}: no such file", file=sys.stderr)
        return 1
    failures = check_page(page, outdir, expected)
    for failure in failures:
        print(f"FAIL: {failure}")
    if os.path.isdir(outdir):
        print(f"check_page: screenshots, PDFs and the browser's log in {os.path.abspath(outdir)}")
    if not failures:
        print(f"check_page: {page} is drawn as {expected_path} expects")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
