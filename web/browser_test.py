"""The browser build played in headless Chromium through Selenium (tools/web --test).

Each step is what a player does, through the page's own pointer events: the splash and its privacy
question answered with a click, the menu; the same on a phone (Chromium's emulation: 390 x 844 CSS pixels
at device pixel ratio 3, touch only) with the race's driving buttons held by a finger; a race started from
the address with autoplay whose JSON line must equal the desktop build's for the same options; the
privacy answer still stored after a reload. A screenshot of each step goes to docs/web/.
"""
import functools
import http.server
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.pointer_input import PointerInput
from selenium.webdriver.common.actions import interaction

RACE = {"scene": "SunsetOval", "race": "Circuit", "laps": "1", "opponents": "3", "difficulty": "Medium",
        "autoplay": "", "seed": "1", "headless": ""}
TIMING_FIELDS = {"wall_seconds"}


class Failure(Exception):
    pass


class Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, *args):
        pass


def serve(site):
    sock = socket.socket()
    sock.bind(("127.0.0.1", 0))
    port = sock.getsockname()[1]
    sock.close()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(Quiet, directory=str(site)))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{port}/"


def chromium(profile_dir, phone=False):
    o = webdriver.ChromeOptions()
    o.binary_location = "/usr/bin/chromium"
    for a in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
              "--disable-component-update", "--disable-sync", f"--user-data-dir={profile_dir}",
              # WebGL2 on the CPU (SwiftShader), the software renderer the desktop figures are set against.
              "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
              "--autoplay-policy=no-user-gesture-required"]:
        o.add_argument(a)
    if os.geteuid() == 0:
        o.add_argument("--no-sandbox")
    if phone:
        o.add_experimental_option("mobileEmulation", {
            "deviceMetrics": {"width": 390, "height": 844, "pixelRatio": 3.0, "touch": True},
            "userAgent": "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) "
                         "Chrome/156.0 Mobile Safari/537.36"})
    else:
        o.add_argument("--window-size=1280,720")
    o.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    d = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=o)
    d.set_script_timeout(30)
    return d


def wait(what, check, timeout):
    end = time.time() + timeout
    while time.time() < end:
        v = check()
        if v:
            return v
        time.sleep(0.1)
    raise Failure(f"timed out after {timeout} s waiting for {what}")


def rect(d, name):
    r = d.execute_script("return Module.ccall ? Module.ccall('rampline_element_rect','string',['string'],[arguments[0]]) : ''", name)
    return json.loads(r) if r else None


def label(d, name):
    return d.execute_script("return Module.ccall ? Module.ccall('rampline_element_text','string',['string'],[arguments[0]]) : ''", name)


def press(d, name, touch, hold=0.12):
    """Presses and releases an element's centre like a player: a mouse click, or a finger's tap or hold."""
    r = wait(f"{name} on screen", lambda: rect(d, name), 40)
    # One more frame, so the element is laid out where it is drawn.
    time.sleep(0.1)
    r = rect(d, name) or r
    x, y = int(r["x"] + r["w"] / 2), int(r["y"] + r["h"] / 2)
    kind = interaction.POINTER_TOUCH if touch else interaction.POINTER_MOUSE
    ab = ActionBuilder(d, mouse=PointerInput(kind, "finger" if touch else "mouse"))
    ab.pointer_action.move_to_location(x, y).pointer_down().pause(hold).pointer_up()
    ab.perform()
    return x, y


def finger_down(d, name, finger):
    r = wait(f"{name} on screen", lambda: rect(d, name), 40)
    x, y = int(r["x"] + r["w"] / 2), int(r["y"] + r["h"] / 2)
    ab = ActionBuilder(d, mouse=PointerInput(interaction.POINTER_TOUCH, finger))
    ab.pointer_action.move_to_location(x, y).pointer_down()
    ab.perform()
    return ab


def shot(d, shots, name):
    shots.mkdir(parents=True, exist_ok=True)
    d.save_screenshot(str(shots / f"{name}.png"))


def first_frame(d, timeout=60):
    return wait("the first frame", lambda: d.execute_script("return window.ramplineFirstFrameMs"), timeout)


def splash_privacy_menu(d, url, shots, prefix, touch):
    """The splash asks about privacy; a press on Accept answers it; the menu follows the splash."""
    d.get(url)
    ms = first_frame(d)
    wait("the privacy question", lambda: rect(d, "PrivacyAccept"), 30)
    time.sleep(0.3)
    shot(d, shots, f"{prefix}splash-privacy")
    saves = d.execute_script("return window.ramplineSaves || 0")
    press(d, "PrivacyAccept", touch)
    wait("the privacy question to go", lambda: rect(d, "PrivacyAccept") is None, 10)
    # The answer is committed within a second of game time and then copied into the browser's storage;
    # in headless Chromium the copy was seen 10 to 13 s after the press, later on a busy machine.
    wait("the answer to be stored", lambda: d.execute_script("return window.ramplineSaves || 0") > saves, 60)
    shot(d, shots, f"{prefix}splash-answered")
    wait("the menu", lambda: rect(d, "GarageButton"), 40)
    time.sleep(0.5)
    shot(d, shots, f"{prefix}menu")
    return ms


def page_errors(d):
    """Lines of the page's console that say the browser build went wrong: a GL call WebGL refused, an
    uncaught exception, an abort. (The game's own error lines, such as a simulated ad that did not
    load, are the desktop build's too and are not the page's fault.)"""
    bad = ("INVALID_", "GL_INVALID", "Uncaught", "Aborted(", "could not be saved", "could not be read")
    return [e["message"][:300] for e in d.get_log("browser") if any(b in e["message"] for b in bad)]


def query(opts):
    return "?" + "&".join(k if v == "" else f"{k}={v}" for k, v in opts.items())


def desktop_line(binary, opts):
    args = [str(binary)]
    for k, v in opts.items():
        args.append(f"--{k}")
        if v != "":
            args.append(v)
    with tempfile.TemporaryDirectory() as data:
        out = subprocess.run(args + ["--data-dir", data], capture_output=True, text=True, timeout=600)
    lines = [l for l in out.stdout.splitlines() if l.startswith("{")]
    if not lines:
        raise Failure(f"the desktop build printed no JSON line ({out.stderr[-400:]})")
    return lines[-1]


def without_timing(line):
    j = json.loads(line)
    for k in TIMING_FIELDS:
        j.pop(k, None)
    return json.dumps(j, sort_keys=True, separators=(",", ":"))


# Steps that are known to fail for a reason the game has not fixed yet. A failing known step is printed
# as such and does not fail the run, unless the run is strict (tools/web --test --strict, or
# RAMPLINE_WEB_STRICT=1); a known step that passes says so, so that its entry here can go.
KNOWN_GAPS: dict[str, str] = {}


def main(site, shots, desktop_binary, strict=False):
    site, shots = Path(site), Path(shots)
    if not (site / "index.html").exists():
        print(f"browser test: no page at {site} (tools/web --build)", file=sys.stderr)
        return 1
    server, base = serve(site)
    profiles = Path(tempfile.mkdtemp(prefix="rampline-chromium-"))
    failures = []
    known = []
    figures = {}
    strict = strict or os.environ.get("RAMPLINE_WEB_STRICT") == "1"

    def step(name, fn):
        t0 = time.time()
        try:
            fn()
            print(f"browser test: {name}: ok ({time.time() - t0:.1f} s)", flush=True)
            if name in KNOWN_GAPS:
                print(f"browser test: {name}: passes now; take it out of KNOWN_GAPS", flush=True)
        except Exception as e:  # a failed step is reported and the others still run
            if name in KNOWN_GAPS and not strict:
                known.append(name)
                print(f"browser test: {name}: KNOWN GAP, not counted ({KNOWN_GAPS[name]}): {e}", flush=True)
                return
            failures.append(name)
            print(f"browser test: {name}: FAILED: {e}", flush=True)

    desk = chromium(profiles / "desktop")
    try:
        def desktop_flow():
            figures["first_frame_ms"] = splash_privacy_menu(desk, base, shots, "desktop-", touch=False)
            errors = page_errors(desk)
            if errors:
                raise Failure("the page logged errors:\n  " + "\n  ".join(errors[:10]))

        def reload_keeps_answer():
            # The privacy answer is in the store; after a reload the splash does not ask again.
            desk.get(base)
            first_frame(desk)
            deadline = time.time() + 40
            while time.time() < deadline and not rect(desk, "GarageButton"):
                if rect(desk, "PrivacyAccept"):
                    raise Failure("the privacy question came back after a reload: the answer was not kept")
                time.sleep(0.2)
            if not rect(desk, "GarageButton"):
                raise Failure("no menu after the reload")
            shot(desk, shots, "desktop-reload-menu")

        def race_equals_desktop():
            desk.get(base + query(RACE))
            line = wait("the race's JSON line", lambda: desk.execute_script("return window.ramplineResult"), 600)
            want = desktop_line(desktop_binary, RACE)
            if without_timing(line) != without_timing(want):
                raise Failure(f"the browser's line differs from the desktop's\n  browser: {line}\n  desktop: {want}")
            figures["race_wall_seconds_browser"] = json.loads(line).get("wall_seconds")
            figures["race_wall_seconds_desktop"] = json.loads(want).get("wall_seconds")

        step("desktop: splash, privacy click, menu", desktop_flow)
        step("desktop: the stored answer survives a reload", reload_keeps_answer)
        step("desktop: autoplay race equals the desktop build's JSON line", race_equals_desktop)
    finally:
        desk.quit()

    phone = chromium(profiles / "phone", phone=True)
    try:
        def phone_flow():
            splash_privacy_menu(phone, base, shots, "phone-", touch=True)
            size = phone.execute_script("return [innerWidth, innerHeight, devicePixelRatio, "
                                        "document.getElementById('canvas').width, document.getElementById('canvas').height]")
            if size[:3] != [390, 844, 3]:
                raise Failure(f"not a phone's screen: {size}")
            if size[3] != 1170 or size[4] != 2532:
                raise Failure(f"the canvas does not fill the screen at the pixel ratio: {size}")

        def phone_drives():
            phone.get(base + query({"scene": "SunsetOval", "race": "Circuit", "laps": "1", "opponents": "1",
                                    "platform": "android", "seed": "1"}))
            first_frame(phone)
            # SunsetOval opens on its starting grid: the player taps START, then the lights count down.
            press(phone, "Start", touch=True)
            wait("the driving buttons", lambda: rect(phone, "AccelerateButton"), 60)
            time.sleep(5)  # the start lights
            before = label(phone, "Speed")
            hold = finger_down(phone, "AccelerateButton", "thumb")
            time.sleep(4)
            during = label(phone, "Speed")
            shot(phone, shots, "phone-race-touch")
            hold.pointer_action.pointer_up()
            hold.perform()

            def number(text):
                digits = "".join(c for c in (text or "") if c.isdigit())
                return int(digits) if digits else 0
            if number(during) <= number(before) or number(during) < 10:
                raise Failure(f"holding the accelerate button did not speed the car up ({before!r} -> {during!r})")

        step("phone: splash, privacy tap, menu", phone_flow)
        step("phone: the accelerate button answers a finger", phone_drives)
    finally:
        phone.quit()
        server.shutdown()
        shutil.rmtree(profiles, ignore_errors=True)

    if figures:
        print("browser test: figures " + json.dumps(figures), flush=True)
    if known:
        print(f"browser test: {len(known)} known gap(s) not counted: {', '.join(known)}", flush=True)
    if failures:
        print(f"browser test: {len(failures)} step(s) failed: {', '.join(failures)}", file=sys.stderr)
        return 1
    print("browser test: every other step passed" if known else "browser test: all steps passed")
    return 0


if __name__ == "__main__":
    root = Path(__file__).resolve().parent.parent
    sys.exit(main(root / "build-web" / "site", root / "docs" / "web", root / "build" / "rampline"))
