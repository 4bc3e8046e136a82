#!/usr/bin/env python3
"""The status page in a real browser: Debian's Chromium, headless, driven by
chromium-driver. The page must load without a console error, show every
scale with its state and the server that drives it, and show a failing
scale's error.

    status_page_browser.py VANTREL_FLEET VANTREL_SIM [SCREENSHOT.png]
                           [--engine sqlite|postgres --postgres FLEET_TEST_POSTGRES]

On PostgreSQL the helper keeps a server of its own while the page is
looked at. Exits 77 (skipped) when Chromium, its driver or Selenium, or
PostgreSQL for that engine, is missing."""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
except ImportError:
    print("skipped: python3-selenium is not installed")
    sys.exit(77)


def start_sim(sim, args):
    proc = subprocess.Popen([sim, "--listen", "127.0.0.1:0", *args], stdout=subprocess.PIPE, text=True)
    addresses = []
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        line = proc.stdout.readline()
        if not line:
            break
        found = re.match(r"listening on (\S+)", line)
        if found:
            addresses.append(found.group(1))
        if line.strip() == "ready":
            return proc, addresses
    proc.kill()
    raise RuntimeError("the simulator did not start")


def start_postgres(helper):
    """The helper's server: the database URL, with PGPASSFILE set for the
    programs started after it."""
    proc = subprocess.Popen([helper], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    found = {}
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        line = proc.stdout.readline()
        if not line:
            break
        if line.startswith("skipped:"):
            print(line.strip())
            proc.wait()
            sys.exit(77)
        key, _, value = line.strip().partition(" ")
        found[key] = value
        if key == "ready":
            os.environ["PGPASSFILE"] = found["passfile"]
            return proc, found["url"]
    proc.kill()
    raise RuntimeError("the PostgreSQL helper did not start")


def start_serve(fleet, db, out):
    proc = subprocess.Popen([fleet, "--db", db, "serve", "--http", "127.0.0.1:0", "--retry-min", "200ms",
                             "--name", "shop-12-server"],
                            stdout=open(out, "w"), stderr=subprocess.STDOUT)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        text = open(out).read()
        found = re.search(r"http on 127\.0\.0\.1:(\d+)", text)
        if found and "serving" in text:
            return proc, int(found.group(1))
        time.sleep(0.05)
    proc.kill()
    raise RuntimeError("vantrel-fleet serve did not start: " + open(out).read())


def browser(profile):
    chromium = shutil.which("chromium")
    driver = shutil.which("chromedriver") or "/usr/bin/chromedriver"
    if not chromium or not os.path.exists(driver):
        print("skipped: chromium or chromium-driver is not installed")
        sys.exit(77)
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for flag in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--window-size=1280,800",
                 "--user-data-dir=" + profile):
        options.add_argument(flag)
    # The sandbox cannot start as root; everyone else keeps it.
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(driver), options=options)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("fleet")
    parser.add_argument("sim")
    parser.add_argument("screenshot", nargs="?")
    parser.add_argument("--engine", default="sqlite", choices=["sqlite", "postgres"])
    parser.add_argument("--postgres", help="the helper that keeps a PostgreSQL server")
    args = parser.parse_args()
    fleet, sim, screenshot = args.fleet, args.sim, args.screenshot
    work = tempfile.mkdtemp(prefix="vantrel-fleet-page-")
    procs = []
    driver = None
    try:
        db = os.path.join(work, "fleet.db")
        if args.engine == "postgres":
            helper, db = start_postgres(args.postgres)
            procs.append(helper)
        sims, addresses = start_sim(sim, ["--count", "2"])
        procs.append(sims)
        run = lambda *a: subprocess.run([fleet, "--db", db, *a], check=True, capture_output=True, text=True)
        run("scale", "add", "front-counter", addresses[0], "--group", "shop-12")
        run("scale", "add", "deli", addresses[1], "--group", "shop-12")
        # Port 9 on the loopback: nothing listens there, so it fails.
        run("scale", "add", "bakery", "127.0.0.1:9", "--group", "shop-12", "--timeout", "500")
        items = os.path.join(work, "items.csv")
        with open(items, "w") as f:
            f.write("Number,Name,Price\n1,Apples,2.49\n2,Pears,1.99\n")
        run("stage", "plu", items)
        serve, port = start_serve(fleet, db, os.path.join(work, "serve.out"))
        procs.append(serve)

        driver = browser(os.path.join(work, "profile"))
        driver.set_page_load_timeout(20)
        url = "http://127.0.0.1:%d/" % port
        deadline = time.monotonic() + 20
        while True:
            driver.get(url)
            headers = [th.text for th in driver.find_elements("css selector", "thead th")]
            state, server, error = headers.index("State"), headers.index("Server"), headers.index("Last error")
            rows = {}
            for tr in driver.find_elements("css selector", "tbody tr"):
                cells = tr.find_elements("tag name", "td")
                rows[cells[0].find_element("tag name", "a").text] = (cells[state].text, cells[error].text,
                                                                      cells[server].text)
            settled = rows.get("front-counter", ("",))[0] == "ok" and rows.get("deli", ("",))[0] == "ok" \
                and rows.get("bakery", ("",))[0] == "unreachable"
            if settled or time.monotonic() > deadline:
                break
            time.sleep(0.2)
        assert set(rows) == {"front-counter", "deli", "bakery"}, rows
        assert settled, rows
        assert "cannot connect to 127.0.0.1:9" in rows["bakery"][1], rows["bakery"]
        # Which server drove each scale, and the servers of the database.
        assert all(row[2].startswith("shop-12-server") for row in rows.values()), rows
        assert "shop-12-server (this one)" in driver.find_element("css selector", "p.servers").text
        assert driver.find_element("css selector", "meta[http-equiv=refresh]") is not None
        if screenshot:
            driver.save_screenshot(screenshot)
        driver.get(url + "scales/bakery")
        assert "cannot connect to 127.0.0.1:9" in driver.find_element("tag name", "body").text
        errors = [e for e in driver.get_log("browser") if e["level"] == "SEVERE"]
        assert not errors, errors
        print("status page on %s: 3 scales shown with their server, the unreachable one with its error, "
              "no console error" % args.engine)
        return 0
    finally:
        if driver:
            driver.quit()
        for p in reversed(procs):
            if p.stdin:
                p.stdin.close()  # the PostgreSQL helper stops its server
            else:
                p.send_signal(signal.SIGTERM)
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
