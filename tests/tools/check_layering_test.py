#!/usr/bin/env python3
"""The layering check on small trees made for each case: what it lets
through and what it refuses."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "tools" / "check-layering.py"


def check(files):
    """Runs the check on a tree of {path: included headers}; its exit code and output."""
    with tempfile.TemporaryDirectory() as root:
        for path, includes in files.items():
            file = pathlib.Path(root, path)
            file.parent.mkdir(parents=True, exist_ok=True)
            file.write_text("".join(f'#include "{header}"\n' for header in includes) + "#include <QString>\n")
        run = subprocess.run([sys.executable, str(SCRIPT), root], capture_output=True, text=True)
        return run.returncode, run.stdout


# A tree that keeps the rule, with a desk folder and a future service.
KEPT = {
    "ui/kit/CControlUI.h": [],
    "ui/CMenuWnd.h": ["ui/kit/CControlUI.h", "text/DateText.h"],
    "text/DateText.h": [],
    "store/engine/Variant.h": [],
    "store/CAdoConnection.h": ["store/engine/Variant.h", "text/DateText.h"],
    "journal/Journal.h": ["store/CAdoConnection.h"],
    "query/InvoiceQuery.h": ["store/CAdoConnection.h", "journal/Journal.h"],
    "desk/QueryDesk.h": ["query/InvoiceQuery.h"],
    "app/CKestrinWnd.h": ["desk/QueryDesk.h", "ui/CMenuWnd.h", "ui/kit/CControlUI.h"],
    "cli/main.cpp": ["desk/QueryDesk.h", "query/InvoiceQuery.h"],
    "tests/support/Fixture.h": ["app/CKestrinWnd.h"],
    "tests/query/QueryTest.cpp": ["tests/support/Fixture.h", "query/InvoiceQuery.h"],
}


class CheckLayeringTest(unittest.TestCase):
    def test_a_tree_that_keeps_the_rule_passes(self):
        code, out = check(KEPT)
        self.assertEqual(code, 0, out)

    def test_each_breach_is_refused_and_named(self):
        cases = [
            ("the kit includes a folder of ours", "ui/kit/CButtonUI.h", ["text/DateText.h"], "ui/kit/ may not include text/"),
            ("the engine includes the store", "store/engine/Dialect.h", ["store/CAdoConnection.h"],
             "store/engine/ may not include store/"),
            ("a service includes a window", "query/QuerySort.h", ["ui/CMenuWnd.h"], "query/ may not include ui/"),
            ("a service includes a desk", "store/Statements.h", ["desk/QueryDesk.h"], "store/ may not include desk/"),
            ("a desk includes the kit", "desk/ScanDesk.h", ["ui/kit/CControlUI.h"], "desk/ may not include ui/kit/"),
            ("a desk includes the window", "desk/ScanDesk.h", ["app/CKestrinWnd.h"], "desk/ may not include app/"),
            ("the command line includes app", "cli/CliDatabase.cpp", ["app/CKestrinWnd.h"], "cli/ may not include app/"),
            ("the command line includes a window", "cli/CliDatabase.cpp", ["ui/CMenuWnd.h"], "cli/ may not include ui/"),
            ("a window includes a service", "ui/CFileDlg.h", ["query/InvoiceQuery.h"], "ui/ may not include query/"),
            ("the program includes a test", "app/main.cpp", ["tests/support/Fixture.h"], "app/ may not include tests/"),
            ("a folder without a rule", "vaults/Vault.h", ["store/CAdoConnection.h"], "vaults/ has sources but no place"),
            ("two services in a circle", "text/Clock.h", ["query/InvoiceQuery.h"], "circle: "),
            ("text includes the engine", "text/DateText.cpp", ["store/engine/Variant.h"],
             "text/ may not include store/engine/"),
        ]
        for name, path, includes, expected in cases:
            with self.subTest(name):
                code, out = check({**KEPT, path: includes})
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)

    def test_the_engine_may_read_its_dates_with_text(self):
        code, out = check({**KEPT, "store/engine/Dialect.cpp": ["text/DateText.h", "store/engine/Variant.h"]})
        self.assertEqual(code, 0, out)

    def test_headers_not_in_the_tree_are_no_edges(self):
        # A header beside its source or a generated one names no folder.
        code, out = check({**KEPT, "ui/kit/CListUI.cpp": ["CListUI.h", "ui_generated.h"]})
        self.assertEqual(code, 0, out)


if __name__ == "__main__":
    unittest.main()
