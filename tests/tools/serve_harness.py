"""Starts `tessel serve` on a free loopback port and headless Chromium for the workbench tests
and the README's screenshots. The build folder comes from TESSEL_BUILD_DIR (set by ctest)."""
import json
import os
import shutil
import signal
import subprocess
import tempfile
import urllib.request

BUILD_DIR = os.environ.get("TESSEL_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
SOURCE_DIR = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


class Service:
    """One `tessel serve` process; stops it (SIGTERM) on close and checks that it exited 0."""

    def __init__(self, *args):
        self.process = subprocess.Popen(
            [os.path.join(BUILD_DIR, "tessel"), "serve", "--listen", "127.0.0.1:0", "--workers", "2", *args],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        line = self.process.stderr.readline()
        if "listening on " not in line:
            self.process.kill()
            raise RuntimeError("tessel serve did not start: " + line + self.process.stderr.read())
        self.url = line.split("listening on ", 1)[1].split()[0]

    def group(self, request_text):
        """The service's answer to one request, as text."""
        call = urllib.request.Request(self.url + "v1/group", data=request_text.encode(),
                                      headers={"Content-Type": "application/json"})
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        with opener.open(call, timeout=10) as answer:
            return answer.read().decode()

    def close(self):
        self.process.send_signal(signal.SIGTERM)
        status = self.process.wait(timeout=20)
        self.process.stderr.close()
        return status


def example(file_name, spell_id):
    """The request of examples/<file_name> whose spell Id is `spell_id`, parsed."""
    with open(os.path.join(SOURCE_DIR, "examples", file_name)) as lines:
        for line in lines:
            if line.strip() and json.loads(line)["Spell"].get("Id") == spell_id:
                return json.loads(line)
    raise KeyError(spell_id)


def _program(setting, name):
    """A browser program: the environment's setting, else the one on PATH, else Debian's."""
    return os.environ.get(setting) or shutil.which(name) or "/usr/bin/" + name


CHROMIUM = _program("TESSEL_CHROMIUM", "chromium")
CHROMEDRIVER = _program("TESSEL_CHROMEDRIVER", "chromedriver")


class Browser:
    """Headless Chromium through chromedriver, with a profile of its own that is removed after."""

    def __init__(self, width=1280, height=800):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service as DriverService
        self.profile = tempfile.mkdtemp(prefix="tessel-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--no-proxy-server", "--user-data-dir=" + self.profile,
                     "--window-size=%d,%d" % (width, height)):
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
        self.driver = webdriver.Chrome(service=DriverService(CHROMEDRIVER), options=options)
        self.driver.set_window_size(width, height)

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)


def have_browser():
    try:
        import selenium  # noqa: F401
    except ImportError:
        return False
    return os.path.exists(CHROMIUM) and os.path.exists(CHROMEDRIVER)
