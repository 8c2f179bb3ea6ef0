#!/usr/bin/env python3
"""The grouping report of the demo run, opened in headless Chromium.

Groups the demo requests of every mode in one run with --report, opens the page in Chromium over
its DevTools protocol and checks what a user would meet: the page loads with no console error and
no request for anything but itself, every chart is there with the figures of the run (read from
the DOM and compared with the run's own answers and summary: admitted care's spell HRGs before its
episodes', failed records never ranked, the spells with a failed episode beside the spells
failed), the errors table sorts when its heading is pressed, printed every table stands whole with
its headings, and a screenshot of the page is not blank. A second run, of the admitted-care CSV
with a Provider column and --report-by, shows the table per provider of the spells' first rows.

Usage: report_in_browser.py --tool MARROWBY --data DEMO_TABLES --requests DEMO_REQUESTS
                            --work FOLDER [--screenshot PNG]

Chromium is found as $MARROWBY_CHROMIUM, else chromium or chromium-browser on PATH. Without it the
script exits 77 (skipped), unless MARROWBY_REQUIRE_BROWSER=1, when that is a failure.
"""

import argparse
import base64
import collections
import csv
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request

MODES = ["apc", "nac", "em", "acc", "ncc", "pcc", "nrd"]
SKIPPED = 77


class WebSocket:
    """A minimal client of the WebSocket protocol (text frames), enough for DevTools."""

    def __init__(self, url):
        assert url.startswith("ws://")
        host_port, _, path = url[5:].partition("/")
        host, _, port = host_port.partition(":")
        self.sock = socket.create_connection((host, int(port)), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        request = (f"GET /{path} HTTP/1.1\r\nHost: {host_port}\r\nUpgrade: websocket\r\n"
                   f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n")
        self.sock.sendall(request.encode())
        response = b""
        while b"\r\n\r\n" not in response:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise RuntimeError("DevTools closed the connection during the handshake")
            response += chunk
        head, _, self.buffer = response.partition(b"\r\n\r\n")
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise RuntimeError("DevTools refused the WebSocket: " + head.decode(errors="replace"))

    def send(self, text):
        payload = text.encode()
        header = bytes([0x81])
        mask = os.urandom(4)
        if len(payload) < 126:
            header += bytes([0x80 | len(payload)])
        elif len(payload) < 65536:
            header += bytes([0x80 | 126]) + struct.pack(">H", len(payload))
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", len(payload))
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.sock.sendall(header + mask + masked)

    def _read(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(1 << 16)
            if not chunk:
                raise RuntimeError("DevTools closed the connection")
            self.buffer += chunk
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data

    def receive(self):
        message = b""
        while True:
            first, second = self._read(2)
            length = second & 0x7F
            if length == 126:
                length = struct.unpack(">H", self._read(2))[0]
            elif length == 127:
                length = struct.unpack(">Q", self._read(8))[0]
            payload = self._read(length)
            opcode = first & 0x0F
            if opcode == 0x8:
                raise RuntimeError("DevTools closed the connection")
            if opcode in (0x9, 0xA):  # ping, pong
                continue
            message += payload
            if first & 0x80:
                return message.decode()


class Browser:
    """One headless Chromium with one page, driven over DevTools."""

    def __init__(self, chromium):
        self.profile = tempfile.mkdtemp(prefix="marrowby-chromium-")
        arguments = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--hide-scrollbars", "--remote-debugging-port=0", "--user-data-dir=" + self.profile,
                     "about:blank"]
        # Chromium will not start as root with its sandbox; users are not root.
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            arguments.insert(1, "--no-sandbox")
        self.process = subprocess.Popen(arguments, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.time() + 60
        while not (os.path.exists(port_file) and open(port_file).read().count("\n") >= 1):
            if time.time() > deadline or self.process.poll() is not None:
                raise RuntimeError("Chromium did not open its DevTools port")
            time.sleep(0.1)
        port = int(open(port_file).read().split("\n")[0])
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=30) as response:
            pages = [t for t in json.load(response) if t["type"] == "page"]
        self.socket = WebSocket(pages[0]["webSocketDebuggerUrl"])
        self.next_id = 0
        self.events = []
        self.waited = set()

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.receive())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})
            self.events.append(message)

    def wait_for(self, method, timeout=60):
        """The first event of method not waited for before: a second page's load is not taken for
        the first one's, which arrived while the first page was still being read."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            for position, event in enumerate(self.events):
                if event.get("method") == method and position not in self.waited:
                    self.waited.add(position)
                    return event
            self.events.append(json.loads(self.socket.receive()))
        raise RuntimeError(f"no {method} within {timeout} s")

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError("script failed: " + json.dumps(result["exceptionDetails"]))
        return result["result"].get("value")

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
        shutil.rmtree(self.profile, ignore_errors=True)


def ranked(counter):
    return sorted(counter.items(), key=lambda item: (-item[1], item[0]))


def expected_figures(requests, answers_path):
    """Per mode, the HRG and chapter counts of the run's answers (one answer per request line): of
    grouped records only, and for admitted care of grouped spells first."""
    answers = open(answers_path, encoding="utf-8").read().splitlines()
    figures = {}
    at = 0
    for mode in MODES:
        lines = [line for line in open(os.path.join(requests, mode + ".jsonl"), encoding="utf-8")]
        hrgs, spell_hrgs = collections.Counter(), collections.Counter()
        for answer in answers[at:at + len(lines)]:
            answer = json.loads(answer)
            if answer.get("Success") and answer.get("HRG"):
                spell_hrgs[answer["HRG"]] += 1
            for episode in answer.get("Episodes", []):
                if episode.get("Success") and episode.get("HRG"):
                    hrgs[episode["HRG"]] += 1
        at += len(lines)
        chapters = collections.Counter()
        for hrg, count in (spell_hrgs or hrgs).items():
            chapters[hrg[0]] += count
        figures[mode.upper()] = {"hrgs": ranked(hrgs)[:25], "spell_hrgs": ranked(spell_hrgs)[:25],
                                 "chapters": ranked(chapters)}
    return figures


def csv_with_column(requests, path):
    """The demo admitted-care CSV with a Provider column: one value per spell on its first row,
    another on the rows after it (which the report must not count by)."""
    with open(os.path.join(requests, "apc.csv"), encoding="utf-8", newline="") as source:
        rows = list(csv.reader(source))
    header, body = rows[0], rows[1:]
    out, spells, last = [header + ["Provider"]], 0, None
    for row in body:
        first = row[0] != last
        if first:
            spells += 1
        last = row[0]
        out.append(row + [("RX%d" % (spells % 3)) if first else "LATER"])
    with open(path, "w", encoding="utf-8", newline="") as target:
        csv.writer(target, lineterminator="\n").writerows(out)


def expected_by_provider(csv_path, answers_path):
    """Per Provider of each spell's first row: records, grouped, failed and the five most frequent
    spell HRGs of grouped spells, as the report's table rows."""
    with open(csv_path, encoding="utf-8", newline="") as source:
        rows = list(csv.DictReader(source))
    providers, last = [], None
    for row in rows:
        if row["SpellId"] != last:
            providers.append(row["Provider"])
        last = row["SpellId"]
    answers = [json.loads(line) for line in open(answers_path, encoding="utf-8")]
    tally = {}
    for provider, answer in zip(providers, answers):
        t = tally.setdefault(provider, {"records": 0, "grouped": 0, "failed": 0, "hrgs": collections.Counter()})
        for episode in answer["Episodes"]:
            t["records"] += 1
            t["grouped" if episode.get("Success") else "failed"] += 1
        if answer.get("Success") and answer.get("HRG"):
            t["hrgs"][answer["HRG"]] += 1
    table = []
    for provider, t in sorted(tally.items(), key=lambda item: (-item[1]["records"], item[0])):
        hrgs = ", ".join(f"{hrg} {count}" for hrg, count in ranked(t["hrgs"])[:5])
        table.append([provider, str(t["records"]), str(t["grouped"]), str(t["failed"]),
                      "%.1f%%" % (100.0 * t["failed"] / t["records"]), hrgs])
    return table


# Reads every chart of every mode section: its title and its bars' labels and values, and
# whether a table of numbers stands beside it.
READ_CHARTS = """
Array.from(document.querySelectorAll('section.mode')).map(function (section) {
  return {id: section.id, charts: Array.from(section.querySelectorAll('svg.chart')).map(function (svg) {
    var row = svg.closest('.figure-row');
    return {title: svg.getAttribute('aria-label'),
            hasTable: !!(row && row.querySelector('table tbody tr')),
            bars: Array.from(svg.querySelectorAll('.bar')).map(function (g) {
              return [g.getAttribute('data-label'), Number(g.getAttribute('data-value'))];
            })};
  })};
})
"""

# The tiles of every mode section, by name.
READ_TILES = """
Object.fromEntries(Array.from(document.querySelectorAll('section.mode')).map(function (section) {
  return [section.id, Object.fromEntries(Array.from(section.querySelectorAll('.tile')).map(function (tile) {
    return [tile.querySelector('.name').textContent, Number(tile.querySelector('.figure').textContent.replace(/,/g, ''))];
  }))];
}))
"""

# With the print media: the boxes that would scroll or clip a table, and the sortable headings
# whose text would not print.
READ_PRINT = """
(function () {
  var clipped = Array.from(document.querySelectorAll('.numbers')).filter(function (box) {
    var style = getComputedStyle(box);
    return box.scrollHeight > box.clientHeight + 1 || style.overflowY !== 'visible' || style.maxHeight !== 'none';
  }).length;
  var silent = Array.from(document.querySelectorAll('table.sortable thead th')).filter(function (th) {
    var before = getComputedStyle(th, '::before').content;
    return before !== JSON.stringify(th.textContent.trim());
  }).length;
  return {boxes: document.querySelectorAll('.numbers').length, clipped: clipped, silent: silent};
})()
"""

# The rows of the table under the "Records by Provider" heading, cell by cell.
READ_BY_VALUE = """
(function () {
  var heading = Array.from(document.querySelectorAll('h3')).find(function (h) {
    return h.textContent === 'Records by Provider';
  });
  if (!heading) return null;
  var table = heading.nextElementSibling.querySelector('table');
  return Array.from(table.tBodies[0].rows).map(function (row) {
    return Array.from(row.cells).map(function (cell) { return cell.textContent; });
  });
})()
"""

# Presses the "errors" heading of the first errors table twice; gives the column before and after.
SORT_ERRORS = """
(function () {
  function errorsColumn(table) {
    return Array.from(table.querySelectorAll('thead th')).findIndex(function (th) {
      return th.textContent.trim().indexOf('errors') === 0;
    });
  }
  var table = Array.from(document.querySelectorAll('section.mode table.sortable')).find(function (t) {
    return errorsColumn(t) >= 0 && t.tBodies[0].rows.length > 2;
  });
  var headers = Array.from(table.querySelectorAll('thead th'));
  var column = errorsColumn(table);
  function values() {
    return Array.from(table.tBodies[0].rows).map(function (row) {
      return Number(row.cells[column].textContent.replace(/,/g, ''));
    });
  }
  var before = values();
  headers[column].querySelector('button').click();
  var descending = values();
  headers[column].querySelector('button').click();
  return {before: before, descending: descending, ascending: values(),
          sort: headers[column].getAttribute('aria-sort')};
})()
"""

# Draws the screenshot on a canvas and counts its colours and the pixels that are not white.
MEASURE_PNG = """
new Promise(function (resolve) {
  var image = new Image();
  image.onload = function () {
    var canvas = document.createElement('canvas');
    canvas.width = image.width; canvas.height = image.height;
    var context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    var data = context.getImageData(0, 0, image.width, image.height).data;
    var colours = new Set(), inked = 0;
    for (var i = 0; i < data.length; i += 16) {
      colours.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
      if (data[i] < 240 || data[i + 1] < 240 || data[i + 2] < 240) inked++;
    }
    resolve({width: image.width, height: image.height, colours: colours.size,
             inked: inked / (data.length / 16)});
  };
  image.onerror = function () { resolve(null); };
  image.src = 'data:image/png;base64,%s';
})
"""


def find_chromium():
    given = os.environ.get("MARROWBY_CHROMIUM")
    if given:
        return given
    return shutil.which("chromium") or shutil.which("chromium-browser")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--requests", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--screenshot", help="also keep the screenshot here")
    options = parser.parse_args()

    chromium = find_chromium()
    if chromium is None:
        message = "chromium not found (install Debian's chromium, or set MARROWBY_CHROMIUM)"
        if os.environ.get("MARROWBY_REQUIRE_BROWSER") == "1":
            print("FAIL: " + message)
            return 1
        print("SKIP: " + message)
        return SKIPPED

    os.makedirs(options.work, exist_ok=True)
    # The report names its input as given; the page is opened by its absolute path.
    work = options.work
    requests = os.path.join(work, "demo.jsonl")
    with open(requests, "w", encoding="utf-8") as out:
        for mode in MODES:
            out.write(open(os.path.join(options.requests, mode + ".jsonl"), encoding="utf-8").read())
    answers, summary, report = (os.path.join(work, name) for name in ("demo-out.jsonl", "summary.json", "report.html"))
    environment = {k: v for k, v in os.environ.items() if k != "MARROWBY_TABLE_KEY"}
    subprocess.run([options.tool, "group", "--data", options.data, requests, "-o", answers,
                    "--summary", summary, "--report", report], check=True, env=environment,
                   stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    figures = expected_figures(options.requests, answers)
    counts = json.load(open(summary))["modes"]
    by_csv, by_answers, by_report = (os.path.join(work, name) for name in ("apc-provider.csv", "apc-provider.jsonl",
                                                                           "by-provider.html"))
    csv_with_column(options.requests, by_csv)
    subprocess.run([options.tool, "group", "--data", options.data, by_csv, "-o", by_answers,
                    "--report", by_report, "--report-by", "Provider"], check=True, env=environment,
                   stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    by_provider = expected_by_provider(by_csv, by_answers)

    failures = []
    browser = Browser(chromium)
    try:
        for domain in ("Page", "Runtime", "Log", "Network"):
            browser.call(domain + ".enable")
        browser.call("Emulation.setDeviceMetricsOverride", width=1280, height=1600, deviceScaleFactor=1,
                     mobile=False)
        url = "file://" + os.path.abspath(report)
        browser.call("Page.navigate", url=url)
        browser.wait_for("Page.loadEventFired")
        charts = browser.evaluate(READ_CHARTS)
        tiles = browser.evaluate(READ_TILES)
        sorting = browser.evaluate(SORT_ERRORS)
        browser.evaluate("window.scrollTo(0, 0)")
        shot = browser.call("Page.captureScreenshot", format="png")["data"]
        browser.call("Emulation.setEmulatedMedia", media="print")
        printed = browser.evaluate(READ_PRINT)
        pdf = base64.b64decode(browser.call("Page.printToPDF")["data"])
        browser.call("Emulation.setEmulatedMedia", media="")
        by_url = "file://" + os.path.abspath(by_report)
        browser.call("Page.navigate", url=by_url)
        browser.wait_for("Page.loadEventFired")
        by_rows = browser.evaluate(READ_BY_VALUE)

        for event in browser.events:
            method, params = event.get("method"), event.get("params", {})
            if method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
                failures.append("console error: " + json.dumps(params.get("args")))
            elif method == "Runtime.exceptionThrown":
                failures.append("script error: " + json.dumps(params.get("exceptionDetails")))
            elif method == "Log.entryAdded" and params["entry"].get("level") == "error":
                failures.append("browser error: " + params["entry"].get("text", ""))
            elif method == "Network.requestWillBeSent" and params["request"]["url"] not in (url, by_url):
                failures.append("request for another resource: " + params["request"]["url"])

        # The page's own request shows that requests are seen at all.
        if not any(e.get("method") == "Network.requestWillBeSent" and e["params"]["request"]["url"] == url
                   for e in browser.events):
            failures.append("the request for the page itself was not seen")

        sections = {section["id"]: section["charts"] for section in charts}
        for mode, expected in figures.items():
            found = sections.get("mode-" + mode)
            if found is None:
                failures.append(f"no section for {mode}")
                continue
            by_title = {chart["title"]: chart for chart in found}
            if not all(chart["hasTable"] for chart in found):
                failures.append(f"{mode}: a chart without its table of numbers")
            c = counts[mode]
            outcome = by_title.get("Records by outcome", {}).get("bars")
            want = [["grouped", c["episodes"]["grouped"] - c["groupedWithoutHrg"]],
                    ["grouped without an HRG", c["groupedWithoutHrg"]], ["failed", c["episodes"]["failed"]]]
            if outcome != want:
                failures.append(f"{mode}: outcome {outcome}, the run gave {want}")
            # Admitted care ranks its spells' HRGs first, then its episodes'.
            by_spell = bool(expected["spell_hrgs"])
            titles = [chart["title"] for chart in found]
            episode_title = "The 25 most frequent episode HRGs" if by_spell else "The 25 most frequent HRGs"
            chapter_title = ("Spells by the chapter of their HRG (first letter)" if by_spell
                             else "Records by HRG chapter (first letter)")
            if by_spell:
                spell_hrgs = by_title.get("The 25 most frequent spell HRGs", {}).get("bars")
                if spell_hrgs != [list(entry) for entry in expected["spell_hrgs"]]:
                    failures.append(f"{mode}: spell HRG chart {spell_hrgs}, the run gave {expected['spell_hrgs']}")
                elif titles.index("The 25 most frequent spell HRGs") > titles.index(episode_title):
                    failures.append(f"{mode}: the spell HRGs do not come first: {titles}")
            hrgs = by_title.get(episode_title, {}).get("bars")
            if hrgs != [list(entry) for entry in expected["hrgs"]]:
                failures.append(f"{mode}: HRG chart {hrgs}, the run gave {expected['hrgs']}")
            chapters = by_title.get(chapter_title, {}).get("bars")
            if chapters != [list(entry) for entry in expected["chapters"]]:
                failures.append(f"{mode}: chapter chart {chapters}, the run gave {expected['chapters']}")
            # Failed records are shown as failed, never ranked as an HRG.
            for chart in found:
                if any(label == "UZ01Z" for label, _ in chart["bars"]):
                    failures.append(f"{mode}: the failure HRG ranked in {chart['title']}")
            shown = tiles.get("mode-" + mode, {})
            want_tiles = {"failed": c["episodes"]["failed"]}
            if c["spells"]["read"] != c["episodes"]["read"]:
                want_tiles.update({"spells failed": c["spells"]["failed"],
                                   "spells with a failed episode": c["spellsWithFailedEpisode"]})
            for name, value in want_tiles.items():
                if shown.get(name) != value:
                    failures.append(f"{mode}: tile {name!r} shows {shown.get(name)}, the run gave {value}")
        # Neonatal spells stay grouped whatever their days: their failed days are shown beside.
        if not (counts["NCC"]["spells"]["failed"] == 0 < counts["NCC"]["spellsWithFailedEpisode"]):
            failures.append("NCC: the demo no longer has grouped spells with failed days: " + json.dumps(counts["NCC"]))
        if "Spells by their number of episodes" not in [c["title"] for c in sections.get("mode-APC", [])]:
            failures.append("APC: no episodes-per-spell chart")

        if sorting["descending"] != sorted(sorting["before"], reverse=True) or \
                sorting["ascending"] != sorted(sorting["before"]) or sorting["sort"] != "ascending":
            failures.append("the errors table does not sort: " + json.dumps(sorting))

        if printed["boxes"] == 0 or printed["clipped"] or printed["silent"]:
            failures.append("printed, a table scrolls, is cut or loses its headings: " + json.dumps(printed))
        if not pdf.startswith(b"%PDF"):
            failures.append("the page does not print")

        if by_rows != by_provider:
            failures.append(f"--report-by Provider: the table {by_rows}, the run gave {by_provider}")

        browser.call("Page.navigate", url="about:blank")
        time.sleep(0.5)
        measured = browser.evaluate(MEASURE_PNG % shot)
        if measured is None or measured["width"] != 1280 or measured["colours"] < 8 or measured["inked"] < 0.05:
            failures.append("the screenshot looks blank: " + json.dumps(measured))
    finally:
        browser.close()

    png = base64.b64decode(shot)
    with open(os.path.join(work, "report.png"), "wb") as out:
        out.write(png)
    if options.screenshot:
        with open(options.screenshot, "wb") as out:
            out.write(png)
    for failure in failures:
        print("FAIL: " + failure)
    if failures:
        return 1
    print(f"report of {len(figures)} modes checked in {chromium}; screenshot {os.path.join(work, 'report.png')}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
