#!/usr/bin/python3
"""browser_test.py: the page in headless Chromium, through chromium-driver and selenium.

Loads the page from a loopback server, opens the house example through the file input, waits
for the picture and holds its pixels and bytes to native drawview's PNG, downloads the SVG and
holds it to native drawview's, then opens a drawing that keeps the renderer busy and checks
that the page still answers and opens the next drawing. A browser that does not start fails
the test with the reason.

    /usr/bin/python3 web/tests/browser_test.py NATIVE_BUILD WEB_BUILD [SCREENSHOT.png]

With a third argument it also saves a screenshot of the page with the house (docs/web.md's).
"""
import base64
import functools
import http.server
import os
import pathlib
import subprocess
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

native_build, web_build = (pathlib.Path(p).resolve() for p in sys.argv[1:3])
screenshot = pathlib.Path(sys.argv[3]).resolve() if len(sys.argv) > 3 else None
site = web_build / "web/site"
drawview = native_build / "tools/drawview/drawview"
house = native_build / "examples/house.sgf"
native_env = dict(os.environ, FONTCONFIG_FILE=str(web_build / "web/fontroot/fonts.conf"))
scratch = pathlib.Path(tempfile.mkdtemp(prefix="drawview-web-browser-"))
# Only a hang trips these; nothing here is timed.
PATIENCE_S = 120


def native(*args):
    subprocess.run([str(drawview), *args], env=native_env, check=True, capture_output=True)


def serve():
    """The site on a free loopback port, in a thread of this process."""
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    handler = functools.partial(Quiet, directory=str(site))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def start_browser(downloads):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                 "--window-size=1000,620", "--force-device-scale-factor=1"):
        options.add_argument(flag)
    options.add_experimental_option("prefs", {
        "download.default_directory": str(downloads),
        "download.prompt_for_download": False,
    })
    try:
        return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    except WebDriverException as e:
        sys.exit(f"FAIL: the browser did not start: {e.msg or e}")


def wait_for(browser, what, script):
    try:
        return WebDriverWait(browser, PATIENCE_S, poll_frequency=0.1).until(
            lambda b: b.execute_script(script))
    except Exception:
        status = browser.execute_script("return document.getElementById('status').textContent")
        sys.exit(f"FAIL: {what} never came; the page says: {status}")


def check(condition, what):
    if not condition:
        sys.exit("FAIL: " + what)
    print("ok:", what)


# The pixels of two PNGs as the browser decodes them, compared in the page: the count of
# differing bytes, or -1 when the sizes differ.
COMPARE_PIXELS = """
const [a, b, done] = arguments;
const load = (src) => new Promise((resolve, reject) => {
    const img = new Image(); img.onload = () => resolve(img); img.onerror = reject; img.src = src; });
const pixels = (img) => { const c = document.createElement('canvas');
    c.width = img.naturalWidth; c.height = img.naturalHeight;
    const g = c.getContext('2d'); g.drawImage(img, 0, 0);
    return g.getImageData(0, 0, c.width, c.height).data; };
Promise.all([load(a), load(b)]).then(([x, y]) => {
    if (x.naturalWidth !== y.naturalWidth || x.naturalHeight !== y.naturalHeight) return done(-1);
    const p = pixels(x), q = pixels(y); let n = 0;
    for (let i = 0; i < p.length; i++) if (p[i] !== q[i]) n++;
    done(n); }, () => done(-2));
"""

PICTURE_BYTES = """
const done = arguments[0];
fetch(document.getElementById('picture').src).then((r) => r.arrayBuffer()).then((b) => {
    let s = ''; const u = new Uint8Array(b);
    for (let i = 0; i < u.length; i++) s += String.fromCharCode(u[i]);
    done(btoa(s)); });
"""


def main():
    server = serve()
    downloads = scratch / "downloads"
    downloads.mkdir()
    browser = start_browser(downloads)
    browser.set_script_timeout(PATIENCE_S)
    try:
        url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
        browser.get(url)
        wait_for(browser, "the renderer", "return document.getElementById('status')"
                 ".textContent.startsWith('Ready')")
        print("ok: the page loaded its renderer")

        # The house through the file input: the picture, its pixels and its bytes.
        browser.find_element(By.ID, "file").send_keys(str(house))
        wait_for(browser, "the house's picture",
                 "const p = document.getElementById('picture');"
                 "return p.dataset.status === 'drawn' && p.complete && p.naturalWidth > 0")
        width = browser.execute_script("return document.getElementById('picture').naturalWidth")
        native_png = scratch / "house.png"
        native("render", str(house), "--width", str(width), "-o", str(native_png))
        picture = base64.b64decode(browser.execute_async_script(PICTURE_BYTES))
        check(picture == native_png.read_bytes(),
              f"the page's picture is drawview's PNG at width {width}, byte for byte")
        native_url = "data:image/png;base64," + base64.b64encode(native_png.read_bytes()).decode()
        differing = browser.execute_async_script(
            COMPARE_PIXELS, browser.execute_script(
                "return document.getElementById('picture').src"), native_url)
        check(differing == 0, f"its pixels are drawview's ({differing} bytes differ)")
        items = browser.execute_script("return document.getElementById('items').textContent")
        native_dump = subprocess.run([str(drawview), "dump", "--json", str(house)], env=native_env,
                                     check=True, capture_output=True).stdout.decode()
        check(items == native_dump, "the item list is drawview's dump --json")
        info = browser.execute_script("return document.getElementById('info').textContent")
        check(info.startswith("check: whole\n") and "records: 25" in info,
              "the info panel gives the check verdict and the facts: " + info.split("\n")[0])
        if screenshot:
            browser.save_screenshot(str(screenshot))
            print("saved", screenshot)

        # The SVG download.
        browser.find_element(By.CSS_SELECTOR, ".download[data-format=svg]").click()
        svg = downloads / "house.svg"
        deadline = time.monotonic() + PATIENCE_S
        while not (svg.exists() and svg.stat().st_size > 0) and time.monotonic() < deadline:
            time.sleep(0.1)
        native_svg = scratch / "native.svg"
        native("render", str(house), "-o", str(native_svg))
        check(svg.exists() and svg.read_bytes() == native_svg.read_bytes(),
              "the downloaded SVG is drawview's")

        # Zoomed in past the picture's own size, it is drawn again, sharper, at the same place.
        before = browser.execute_script(
            "const p = document.getElementById('picture');"
            "for (let i = 0; i < 6; i++) document.getElementById('zoom-in').click();"
            "return [p.naturalWidth, p.getBoundingClientRect().width]")
        wait_for(browser, "the sharper picture",
                 f"return document.getElementById('picture').naturalWidth > {before[0]}")
        after = browser.execute_script(
            "const p = document.getElementById('picture');"
            "return [p.naturalWidth, p.getBoundingClientRect().width]")
        check(abs(after[1] - before[1]) < 1,
              f"zoomed in, the picture is drawn again at {after[0]} pixels wide, shown as before")

        # A drawing that keeps the renderer busy: the page must answer while it draws, and
        # the next drawing must open without waiting for it.
        hostile = scratch / "busy.sgf"
        source = scratch / "busy.src"
        lines = ["version 1", "background #ffffff", "extent 0 0 32000 24000", "object-version 5"]
        lines += [f"rectangle corner1={i % 50},{i % 40} corner2={32000 - i % 50},{24000 - i % 40}"
                  " fill=cross fill-colour=#204080 colour=#000000 pen-width=400"
                  for i in range(4000)]
        source.write_text("\n".join(lines) + "\nend\n")
        native("make", str(source), "-o", str(hostile))
        browser.find_element(By.ID, "file").send_keys(str(hostile))
        wait_for(browser, "the busy drawing's start",
                 "return document.getElementById('status').textContent.startsWith('Reading busy')")
        answered = browser.execute_script(
            "document.getElementById('zoom-in').click();"
            "return [document.getElementById('picture').style.transform,"
            " document.getElementById('status').textContent]")
        check(answered[1].startswith("Reading busy"),
              "the page answers while the renderer is busy: " + answered[0])
        browser.find_element(By.ID, "file").send_keys(str(house))
        wait_for(browser, "the house after the busy drawing",
                 "const p = document.getElementById('picture');"
                 "return p.dataset.status === 'drawn' && p.complete && p.naturalWidth > 0"
                 " && document.getElementById('status').textContent.startsWith('house')")
        print("ok: the next drawing opened while the busy one was drawing")

        # A drawing by address, from the page's own server only.
        (site / "drawings").mkdir(exist_ok=True)
        (site / "drawings/house.sgf").write_bytes(house.read_bytes())
        browser.get(url + "?src=drawings/house.sgf")
        wait_for(browser, "the house by ?src=",
                 "const p = document.getElementById('picture');"
                 "return p.dataset.status === 'drawn' && p.complete && p.naturalWidth > 0")
        print("ok: ?src= opens a drawing from the same origin")
        browser.get(url + "?src=http://192.0.2.1/house.sgf")
        wait_for(browser, "the refusal of another origin", "return document.getElementById('status')"
                 ".textContent.includes('own server only')")
        print("ok: ?src= refuses another origin")

        # The single file from file://: its worker from a Blob, the wasm inside.
        browser.get((site / "drawview-viewer.html").as_uri())
        wait_for(browser, "the single file's renderer", "return document.getElementById('status')"
                 ".textContent.startsWith('Ready')")
        browser.find_element(By.ID, "file").send_keys(str(house))
        wait_for(browser, "the house from file://",
                 "const p = document.getElementById('picture');"
                 "return p.dataset.status === 'drawn' && p.complete && p.naturalWidth > 0")
        print("ok: the single file draws the house from file://")
    finally:
        browser.quit()
        server.shutdown()
    print("browser test passed")


if __name__ == "__main__":
    main()
