"""The peer runner against sides that misbehave, and against the real vortane driver and Python
side on a small workload: a missing, silent, dying or babbling peer gives "peer not available"
in its row, never a crash, and both sides report the digest of the same input.

Usage: test_peers.py <vortane driver>
"""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import peers  # noqa: E402

DRIVER = sys.argv[1] if len(sys.argv) > 1 else None


def fake_side(directory, name, body):
    """A side made of a small Python script."""
    path = os.path.join(directory, name + ".py")
    with open(path, "w") as f:
        f.write("import sys\n" + textwrap.dedent(body))
    return peers.Side(name, [sys.executable, path])


class ReplyParsing(unittest.TestCase):
    def test_replies(self):
        cases = [
            (["ok", "0.5", "17"], (0.5, "17")),
            (None, (None, "no reply")),
            ([], (None, "empty reply")),
            (["ok", "fast", "17"], (None, "malformed reply: ok fast 17")),
            (["ok", "0.5"], (None, "malformed reply: ok 0.5")),
            (["ok", "-1", "17"], (None, "malformed reply: ok -1 17")),
            (["ok", "nan", "17"], (None, "malformed reply: ok nan 17")),
            (["ok", "0.5", "x"], (None, "malformed reply: ok 0.5 x")),
            (["unavailable", "No", "module"], (None, "No module")),
            (["whatever"], (None, "malformed reply: whatever")),
        ]
        for words, expected in cases:
            self.assertEqual(peers.parse_run_reply(words), expected, words)


@unittest.skipIf(DRIVER is None, "no vortane driver given")
class Runner(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.vortane = peers.Side("vortane", [DRIVER])
        self.python = peers.Side("python", [sys.executable, os.path.join(HERE, "python_peer.py")])
        self.python.greet()

    def tearDown(self):
        self.vortane.close()
        self.python.close()
        self.dir.cleanup()

    def run_row(self, peer_side_name, sides):
        row = peers.Row("self test", "selftest", peer_side_name, peer_title="peer")
        all_sides = {"vortane": self.vortane}
        all_sides.update(sides)
        results = peers.run_rows([row], all_sides, 5, self.dir.name)
        return results[0], peers.table(results)

    def test_both_sides_time_the_same_input(self):
        cell, text = self.run_row("python", {"python": self.python})
        self.assertIn("ratio", cell, text)
        self.assertGreater(cell["vortane"], 0)
        self.assertGreater(cell["peer"], 0)
        self.assertNotIn("MISMATCH", cell["digest"])
        self.assertIn(cell["digest"], text)

    def test_command_beside_engine_at_both_sizes(self):
        # The command workload on the engine's input, and the row again at its large size
        # ("<workload>@<size>", which the Python side strips).
        row = peers.Row("self test", "selftest", "python", peer_title="peer", command="selftest",
                        floor="selftest", large="2000", size_text="small", large_text="large")
        sides = {"vortane": self.vortane, "python": self.python}
        results = peers.run_rows([row], sides, 5, self.dir.name, quick=False)
        self.assertEqual([c["size"] for c in results], ["small", "large"])
        text = peers.table(results)
        for cell in results:
            self.assertGreater(cell["command"], 0, text)
            self.assertGreater(cell["floor"], 0, text)
            self.assertIn("%.2f (" % (cell["floor"] / cell["vortane"]), text)
            self.assertIn("command_ratio", cell, text)
            self.assertNotIn("MISMATCH", cell["digest"])
        self.assertEqual(len(peers.run_rows([row], sides, 5, self.dir.name, quick=True)), 1)
        self.assertIn("| self test | large |", text)

    def test_a_changed_input_is_flagged(self):
        side = fake_side(self.dir.name, "liar", """
            for line in sys.stdin:
                if line.startswith("quit"): break
                print("ok 0.001 12345", flush=True)
            """)
        cell, text = self.run_row("liar", {"liar": side})
        side.close()
        self.assertIn("MISMATCH", cell["digest"])
        self.assertIn("MISMATCH", text)

    def test_misbehaving_peers_are_reported_not_fatal(self):
        bodies = {
            "dies": "sys.exit(3)\n",
            "babbles": """
                for line in sys.stdin:
                    print("ok soon", flush=True)
                """,
            "refuses": """
                for line in sys.stdin:
                    print("unavailable no module named numpy", flush=True)
                """,
        }
        for name, body in bodies.items():
            side = fake_side(self.dir.name, name, body)
            cell, text = self.run_row(name, {name: side})
            side.close()
            self.assertIn("peer_failure", cell, name)
            self.assertIn("peer not available", text, name)
            self.assertGreater(cell["vortane"], 0, name)
        missing = peers.Side("missing", [os.path.join(self.dir.name, "no-such-program")])
        cell, text = self.run_row("missing", {"missing": missing})
        self.assertIn("peer not available (cannot start", text)
        cell, text = self.run_row("nobody", {})
        self.assertIn("peer not available (no such side)", text)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=1)
