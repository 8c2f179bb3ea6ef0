#!/usr/bin/env python3
"""The workbench page of marrowby serve, opened in headless Chromium.

Starts marrowby serve on a free port of the loopback with the demo tables, opens its page in
Chromium over the DevTools protocol (as report_in_browser.py does) and checks what a user would
meet: the page loads with no console error and no request for anything but the server's own calls,
its Content-Security-Policy allows nothing else, "Load an example" of admitted care and "Group"
show the HRG the server answers for that record (the request the page sent is the example), with
the account of the grouping as a list of steps, and an invalid Age shows its error beside Age. A
second server, with a bearer token, makes the page ask for the token and send it.

Usage: serve_in_browser.py --tool MARROWBY --data DEMO_TABLES --requests DEMO_REQUESTS
                           --work FOLDER [--screenshot PNG]

Chromium is found as report_in_browser.py finds it; without it the script exits 77 (skipped),
unless MARROWBY_REQUIRE_BROWSER=1, when that is a failure.
"""

import argparse
import base64
import json
import os
import signal
import subprocess
import sys
import time
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from report_in_browser import MEASURE_PNG, SKIPPED, Browser, find_chromium  # noqa: E402

CALLS = {"/", "/v1/tables", "/v1/schema", "/v1/group", "/v1/explain"}


class Server:
    """One marrowby serve on 127.0.0.1, port 0."""

    def __init__(self, tool, data, work, *arguments):
        self.log_path = os.path.join(work, "serve-%d.log" % len(os.listdir(work)))
        environment = {k: v for k, v in os.environ.items() if k != "MARROWBY_TABLE_KEY"}
        self.process = subprocess.Popen([tool, "serve", "--listen", "127.0.0.1:0", "--data", data, *arguments],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=open(self.log_path, "w"), env=environment, text=True)
        line = self.process.stdout.readline().strip()
        if not line.startswith("listening on http://"):
            raise RuntimeError("no listening line: %r; the log: %s" % (line, open(self.log_path).read()))
        self.url = line[len("listening on "):]

    def post(self, path, body, headers=None):
        request = urllib.request.Request(self.url.rstrip("/") + path, data=body.encode(), method="POST",
                                         headers=headers or {})
        with urllib.request.urlopen(request, timeout=30) as response:
            return json.loads(response.read())

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        return self.process.wait(timeout=30)


def wait_until(browser, expression, timeout=30):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = browser.evaluate(expression)
        if value:
            return value
        time.sleep(0.05)
    raise RuntimeError("the page never met: " + expression)


def click(browser, text):
    browser.evaluate("""Array.from(document.querySelectorAll('button')).find(function (b) {
      return b.textContent === %s; }).click()""" % json.dumps(text))


READ_ANSWER = """(function () {
  var hrg = document.getElementById('hrg');
  if (!hrg || document.getElementById('group').disabled || !document.querySelector('#steps li')) return null;
  return {hrg: hrg.textContent, success: document.getElementById('success').textContent,
          steps: Array.from(document.querySelectorAll('#steps > li')).map(function (li) { return li.firstChild.textContent; }),
          chosen: Array.from(document.querySelectorAll('#steps li.yes')).map(function (li) { return li.textContent; })};
})()"""

AGE_ERROR = """(function () {
  var row = document.querySelector('fieldset.episode .field[data-name="Age"]');
  return {error: row.querySelector('.field-error').textContent,
          invalid: row.querySelector('input').getAttribute('aria-invalid'),
          beside: row.querySelector('.field-error').getBoundingClientRect().top - row.querySelector('input').getBoundingClientRect().bottom < 40};
})()"""


def problems(events, origin, allow_401=False):
    found, seen_page = [], False
    for event in events:
        method, params = event.get("method"), event.get("params", {})
        if method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
            found.append("console error: " + json.dumps(params.get("args")))
        elif method == "Runtime.exceptionThrown":
            found.append("script error: " + json.dumps(params.get("exceptionDetails")))
        elif method == "Log.entryAdded" and params["entry"].get("level") == "error":
            text = params["entry"].get("text", "")
            if not (allow_401 and "401" in text):
                found.append("browser error: " + text)
        elif method == "Network.requestWillBeSent":
            url = urllib.parse.urlsplit(params["request"]["url"])
            if url.scheme + "://" + url.netloc + "/" != origin or url.path not in CALLS:
                found.append("request for another resource: " + params["request"]["url"])
            seen_page = seen_page or url.path == "/"
    if not seen_page:
        found.append("the request for the page itself was not seen")
    return found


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
    example = json.loads(open(os.path.join(options.requests, "apc.jsonl"), encoding="utf-8").readline())
    token = "workbench-token-1"
    token_file = os.path.join(options.work, "token.txt")
    with open(token_file, "w") as out:
        out.write(token + "\n")

    failures = []
    server = Server(options.tool, options.data, options.work)
    guarded = Server(options.tool, options.data, options.work, "--token-file", token_file)
    expected = server.post("/v1/group", json.dumps(example))
    invalid = json.loads(json.dumps(example))
    invalid["Spell"]["Episodes"][0]["Age"] = "abc"
    expected_invalid = server.post("/v1/group", json.dumps(invalid))
    age_errors = [e for e in expected_invalid["Episodes"][0].get("Errors", []) if e["Field"] == "Age"]
    browser = Browser(chromium)
    shot = None
    try:
        for domain in ("Page", "Runtime", "Log", "Network"):
            browser.call(domain + ".enable")
        browser.call("Emulation.setDeviceMetricsOverride", width=1280, height=1000, deviceScaleFactor=1, mobile=False)
        browser.call("Page.navigate", url=server.url)
        browser.wait_for("Page.loadEventFired")
        wait_until(browser, "document.body.getAttribute('data-ready') === 'true'")
        browser.evaluate("var m = document.getElementById('mode'); m.value = 'APC'; m.dispatchEvent(new Event('change'))")
        click(browser, "Load an example")
        click(browser, "Group")
        answer = wait_until(browser, READ_ANSWER)
        if answer["hrg"] != expected["HRG"] or answer["success"] != "grouped":
            failures.append("the APC example shows %s (%s); the server answers %s" %
                            (answer["hrg"], answer["success"], expected["HRG"]))
        if not any("diagnosis HRG" in step for step in answer["steps"]) or \
                not any(("chosen: HRG " + expected["HRG"]) in text for text in answer["chosen"]):
            failures.append("the account does not show the steps and the row chosen: " + json.dumps(answer))
        sent = [json.loads(e["params"]["request"].get("postData", "null")) for e in browser.events
                if e.get("method") == "Network.requestWillBeSent"
                and urllib.parse.urlsplit(e["params"]["request"]["url"]).path == "/v1/group"]
        if sent != [example]:
            failures.append("the page sent %s for the example %s" % (json.dumps(sent), json.dumps(example)))
        browser.evaluate("window.scrollTo(0, 0)")
        shot = browser.call("Page.captureScreenshot", format="png")["data"]

        browser.evaluate("""(function () {
          var input = document.querySelector('fieldset.episode .field[data-name="Age"] input');
          input.value = 'abc'; input.dispatchEvent(new Event('input')); })()""")
        click(browser, "Group")
        wait_until(browser, "!document.getElementById('group').disabled && document.getElementById('success') && "
                            "document.getElementById('success').textContent === 'not grouped'")
        shown = browser.evaluate(AGE_ERROR)
        want = "; ".join(e["Message"] + (" (" + e["Value"] + ")" if e["Value"] else "") for e in age_errors)
        if not age_errors or shown["error"] != want or shown["invalid"] != "true" or not shown["beside"]:
            failures.append("an invalid Age shows %s beside Age; the server answers %s" %
                            (json.dumps(shown), json.dumps(age_errors)))

        policy = [e for e in browser.events if e.get("method") == "Network.responseReceived"
                  and e["params"]["response"]["url"] == server.url]
        csp = policy[0]["params"]["response"]["headers"].get("Content-Security-Policy", "") if policy else ""
        if not csp.startswith("default-src 'none';") or "unsafe" in csp or "connect-src 'self'" not in csp:
            failures.append("the page's Content-Security-Policy is not strict: " + csp)
        failures += problems(browser.events, server.url)

        # With a token the page asks for it, and sends it with its calls.
        browser.events.clear()
        browser.call("Page.navigate", url=guarded.url)
        browser.wait_for("Page.loadEventFired")
        wait_until(browser, "!document.getElementById('token-box').hidden")
        browser.evaluate("document.getElementById('token').value = %s" % json.dumps(token))
        click(browser, "Use the token")
        wait_until(browser, "document.body.getAttribute('data-ready') === 'true'")
        click(browser, "Load an example")
        click(browser, "Group")
        guarded_answer = wait_until(browser, READ_ANSWER)
        if guarded_answer["hrg"] != expected["HRG"]:
            failures.append("with the token, the example shows " + guarded_answer["hrg"])
        failures += problems(browser.events, guarded.url, allow_401=True)

        browser.call("Page.navigate", url="about:blank")
        time.sleep(0.3)
        measured = browser.evaluate(MEASURE_PNG % shot)
        if measured is None or measured["width"] != 1280 or measured["colours"] < 8 or measured["inked"] < 0.05:
            failures.append("the screenshot looks blank: " + json.dumps(measured))
    finally:
        browser.close()
        for running in (server, guarded):
            code = running.stop()
            if code != 0:
                failures.append("marrowby serve ended with %d after SIGTERM" % code)
    log = open(server.log_path).read() + open(guarded.log_path).read()
    if token in log or "AEPatGroup" in log or "K297" in log:
        failures.append("the log holds a token or a body")

    if shot:
        png = base64.b64decode(shot)
        with open(os.path.join(options.work, "workbench.png"), "wb") as out:
            out.write(png)
        if options.screenshot:
            with open(options.screenshot, "wb") as out:
                out.write(png)
    for failure in failures:
        print("FAIL: " + failure)
    if failures:
        return 1
    print("workbench page checked in %s; screenshot %s" % (chromium, os.path.join(options.work, "workbench.png")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
