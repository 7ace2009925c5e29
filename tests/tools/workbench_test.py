"""The workbench page in a real browser: headless Chromium against a `tessel serve` that the
test starts itself on the loopback address, with the sample tables. A person's way through the
page: choose the method, type a record from the examples, group, read the HRG and the errors
beside their fields; paste a request; copy an episode; use it from the keyboard and narrow."""
import json
import os
import sys
import unittest

import serve_harness

if not serve_harness.have_browser():
    print("skipped: python3-selenium, chromium and chromium-driver are needed")
    sys.exit(77)

from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.support.ui import Select, WebDriverWait  # noqa: E402


class WorkbenchTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.service = serve_harness.Service()
        cls.browser = serve_harness.Browser()
        cls.driver = cls.browser.driver

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        assert cls.service.close() == 0, "tessel serve did not stop cleanly"

    def open_page(self, method):
        self.driver.get(self.service.url)
        WebDriverWait(self.driver, 10).until(
            lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-ready") == "true")
        Select(self.driver.find_element(By.ID, "method")).select_by_value(method)

    def type_into(self, element_id, text):
        box = self.driver.find_element(By.ID, element_id)
        box.clear()
        box.send_keys(text)

    def list_rows(self, scope, name):
        return self.driver.find_elements(By.CSS_SELECTOR, 'input[id^="%s-%s-"]' % (scope, name))

    def type_episode(self, index, episode):
        scope = "ep%d" % index
        for name, value in episode.items():
            if isinstance(value, list):
                while len(self.list_rows(scope, name)) < len(value):
                    self.driver.find_element(
                        By.CSS_SELECTOR, '[aria-label="Add a %s entry"]' % name).click()
                for row, code in zip(self.list_rows(scope, name), value):
                    row.clear()
                    row.send_keys(code)
            else:
                self.type_into("%s-%s" % (scope, name), value)

    def group_and_wait(self, keys=False):
        if keys:
            self.driver.find_element(By.ID, "ep0-Id").send_keys(Keys.CONTROL, Keys.ENTER)
        else:
            self.driver.find_element(By.ID, "group").click()
        WebDriverWait(self.driver, 10).until(
            lambda d: d.find_element(By.ID, "message").text.startswith(("Grouped", "The ")))
        self.assertTrue(self.driver.find_element(By.ID, "message").text.startswith("Grouped: "),
                        self.driver.find_element(By.ID, "message").text)

    def error_beside(self, element_id):
        return self.driver.find_element(By.ID, element_id + "-error").text

    def test_a_typed_record_shows_the_hrg_the_plugin_gives_it(self):
        request = serve_harness.example("apc.jsonl", "HIP1")
        expected = json.loads(self.service.group(json.dumps(request)))
        self.open_page("APC")
        self.type_into("spell-Id", request["Spell"]["Id"])
        self.type_episode(0, request["Spell"]["Episodes"][0])
        self.group_and_wait(keys=True)  # Ctrl+Enter, from the keyboard
        self.assertEqual(self.driver.find_element(By.ID, "spell-hrg").text, expected["HRG"])
        # The outcome shows in the header too, where a narrow window may not show the answer.
        self.assertIn(expected["HRG"], self.driver.find_element(By.ID, "message").text)
        episode = self.driver.find_element(By.ID, "episode-answer-0").text
        self.assertIn(expected["Episodes"][0]["HRG"], episode)
        # The plug-in traces its answers, so the page shows why as a tree that folds: the
        # procedure step that chose the HRG is one of its branches.
        tree = self.driver.find_element(By.CSS_SELECTOR, "#answer details.tree")
        self.assertIn("Core1ProcedureLogic", tree.text)
        self.assertIn(expected["HRG"], tree.text)
        branch = tree.find_element(By.XPATH, ".//summary[text()='Core1ProcedureLogic']/..")
        self.assertIsNotNone(branch.get_attribute("open"))
        branch.find_element(By.TAG_NAME, "summary").click()
        self.assertIsNone(branch.get_attribute("open"))

    def test_errors_stand_beside_the_fields_they_name(self):
        request = serve_harness.example("acc.jsonl", "S5")  # ACC_CCUF blank, CCL3D "abc"
        self.open_page("ACC")
        self.driver.find_element(By.CSS_SELECTOR, "#paste-box summary").click()
        self.type_into("paste", json.dumps(request))
        self.driver.find_element(By.ID, "fill").click()
        self.assertEqual(self.driver.find_element(By.ID, "ep0-CCL3D").get_attribute("value"), "abc")
        self.group_and_wait()
        self.assertIn("is invalid", self.error_beside("ep0-CCL3D"))
        self.assertIn("abc", self.error_beside("ep0-CCL3D"))
        self.assertIn("is blank", self.error_beside("ep0-ACC_CCUF"))
        self.assertEqual(self.driver.find_element(By.ID, "ep0-CCL3D").get_attribute("aria-invalid"), "true")
        self.assertEqual(self.error_beside("ep0-BCSD"), "")

    def test_an_error_on_a_list_entry_stands_beside_that_row(self):
        request = serve_harness.example("apc.jsonl", "HIP1")
        episode = dict(request["Spell"]["Episodes"][0], Procedure=["W371", "U549"])
        answer = json.loads(self.service.group(json.dumps(
            dict(request, Spell=dict(request["Spell"], Episodes=[episode])))))
        wrong = [e for e in answer["Episodes"][0].get("Errors", []) if e["Field"] == "Procedure"]
        self.assertTrue(wrong, answer)
        self.open_page("APC")
        self.type_episode(0, episode)
        self.group_and_wait()
        row = "ep0-Procedure-" + wrong[0]["Index"]
        self.assertIn(wrong[0]["Value"], self.driver.find_element(By.ID, row).get_attribute("value"))
        self.assertIn(wrong[0]["Message"], self.error_beside(row))

    def paste_csv(self, text, spell_key="", episode_order=""):
        self.driver.find_element(By.CSS_SELECTOR, "#csv-box summary").click()
        self.type_into("csv-spell-key", spell_key)
        self.type_into("csv-episode-order", episode_order)
        self.driver.execute_script("document.getElementById('csv-paste').value = arguments[0];", text)
        self.driver.find_element(By.ID, "csv-fill").click()
        WebDriverWait(self.driver, 10).until(
            lambda d: d.find_element(By.ID, "message").text.startswith(("Filled", "The ")))

    def test_pasted_csv_rows_fill_the_form_and_group_as_a_csv_run_would(self):
        with open(os.path.join(serve_harness.SOURCE_DIR, "examples", "apc.csv")) as extract:
            lines = extract.read().splitlines()
        # A spell whose episodes stand out of order in the extract.
        rows = [line for line in lines if line.startswith("TRAUMA2,")]
        expected = json.loads(self.service.group(json.dumps(serve_harness.example("apc.jsonl", "TRAUMA2"))))
        self.open_page("APC")
        self.paste_csv("\n".join([lines[0]] + rows), "PROVSPNO", "EPIORDER")
        self.assertEqual(self.driver.find_element(By.ID, "message").text, "Filled from the pasted rows.")
        self.assertEqual(self.driver.find_element(By.ID, "spell-Id").get_attribute("value"), "TRAUMA2")
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR, "fieldset[id^=episode-]")), 2)
        self.group_and_wait()
        self.assertEqual(self.driver.find_element(By.ID, "spell-hrg").text, expected["HRG"])

    def test_a_header_that_cannot_be_mapped_shows_why(self):
        self.open_page("NAC")
        self.paste_csv("Spell,AGE_AT_VISIT,SEX\nS1,45,2", "Spell")
        shown = self.driver.find_element(By.ID, "csv-error").text
        self.assertIn("required field Age has no column", shown)
        self.assertIn("the header has Spell, AGE_AT_VISIT, SEX", shown)
        # The form is left as it was.
        self.assertEqual(self.driver.find_element(By.ID, "ep0-MAINSPEF").get_attribute("value"), "300")

    def test_a_further_episode_is_copied_as_the_schema_says(self):
        cases = [
            # method, what the first episode is given, what the copy must hold
            ("APC", {"Age": "70", "Diagnosis": ["M161", "I10X"], "Procedure": ["W371"], "CRITICALCAREDAYS": "3"},
             {"Id": "2", "Age": "70", "Diagnosis": ["M161"], "Procedure": [], "CRITICALCAREDAYS": "0"}),
            ("NCC", {"CCDate": "20190228", "Age_days": "4", "GestLen": "31"},
             {"CCDate": "20190301", "Age_days": "5", "GestLen": "31"}),
        ]
        for method, given, copied in cases:
            with self.subTest(method=method):
                self.open_page(method)
                self.type_episode(0, given)
                self.driver.find_element(By.ID, "add-episode").click()
                for name, value in copied.items():
                    if isinstance(value, list):
                        self.assertEqual([r.get_attribute("value") for r in self.list_rows("ep1", name)], value, name)
                    else:
                        self.assertEqual(self.driver.find_element(By.ID, "ep1-" + name).get_attribute("value"), value, name)

    def test_required_fields_are_marked_and_defaults_filled(self):
        self.open_page("NAC")
        self.assertEqual(self.driver.find_element(By.ID, "ep0-MAINSPEF").get_attribute("value"), "300")
        required = self.driver.find_element(By.CSS_SELECTOR, '[data-field="ep0:FIRSTATT"] .req')
        self.assertEqual(required.get_attribute("title"), "required")
        self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, '[data-field="ep0:Procedure"] > .label .req'), [])

    def test_the_page_fits_a_laptop_screen_and_a_narrow_window(self):
        for width, height in ((1280, 800), (420, 800)):
            with self.subTest(width=width):
                self.driver.set_window_size(width, height)
                self.open_page("APC")
                overflow = self.driver.execute_script(
                    "return document.documentElement.scrollWidth - document.documentElement.clientWidth")
                self.assertLessEqual(overflow, 0)
        self.driver.set_window_size(1280, 800)


if __name__ == "__main__":
    unittest.main()
