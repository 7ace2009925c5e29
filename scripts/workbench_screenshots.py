#!/usr/bin/python3
"""Takes the README's screenshots of the workbench (docs/workbench*.png) the way the browser
test drives it: `tessel serve` on a free loopback port, headless Chromium, a record from the
examples pasted in and grouped. Run after a build: scripts/workbench_screenshots.py [BUILD]."""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "tools"))
if len(sys.argv) > 1:
    os.environ["TESSEL_BUILD_DIR"] = os.path.abspath(sys.argv[1])

import serve_harness  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402


def shoot(service, request, width, height, path):
    browser = serve_harness.Browser(width, height)
    try:
        driver = browser.driver
        driver.get(service.url)
        WebDriverWait(driver, 10).until(
            lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-ready") == "true")
        driver.find_element(By.CSS_SELECTOR, "#paste-box summary").click()
        driver.find_element(By.ID, "paste").send_keys(json.dumps(request))
        driver.find_element(By.ID, "fill").click()
        driver.find_element(By.CSS_SELECTOR, "#paste-box summary").click()
        driver.find_element(By.ID, "group").click()
        WebDriverWait(driver, 10).until(
            lambda d: d.find_element(By.ID, "message").text.startswith("Grouped"))
        driver.execute_script("window.scrollTo(0, 0)")
        driver.save_screenshot(path)
    finally:
        browser.close()


def main():
    docs = os.path.join(serve_harness.SOURCE_DIR, "docs")
    request = serve_harness.example("apc.jsonl", "HIP1")
    first = request["Spell"]["Episodes"][0]
    # A second episode with a procedure the sample tables refuse, so that an error shows.
    second = dict(first, Id="2", Procedure=["W371", "U549"])
    request["Spell"]["Episodes"] = [first, second]
    service = serve_harness.Service()
    try:
        shoot(service, request, 1280, 800, os.path.join(docs, "workbench.png"))
        shoot(service, serve_harness.example("acc.jsonl", "S5"), 420, 900,
              os.path.join(docs, "workbench-narrow.png"))
    finally:
        service.close()


if __name__ == "__main__":
    main()
