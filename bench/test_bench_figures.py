#!/usr/bin/python3
"""The whole-process benchmarks' own arithmetic and parsing: how a row's figure and its interval
are made from the runs, and how a callgrind dump is read into a total and each function's own
instructions. A fault here would print a wrong figure with nothing to show it."""

import shutil
import sys
import tempfile
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import gtk_process_bench as bench  # noqa: E402
import handler_time  # noqa: E402
import main_process_instructions as instructions  # noqa: E402


def runs(key, values):
    return [{key: value} for value in values]


class RowFigures(unittest.TestCase):
    # Ours and theirs of three rounds: the rounds' ratios are 1, 2 and 0.5 (median 1), while the
    # two medians are 10 and 5 (ratio 2, difference 5); the rounds' differences are 0, 5 and -100.
    OURS = runs("t", [1.0, 10.0, 100.0])
    THEIRS = runs("t", [1.0, 5.0, 200.0])

    def test_each_way_of_comparing(self):
        cases = [("paired ratio", 1.0), ("ratio", 2.0), ("diff", 5.0)]
        for compared, expected in cases:
            with self.subTest(compared=compared):
                value, _, _ = bench.compare(self.OURS, "t", self.THEIRS, "t", compared)
                self.assertAlmostEqual(value, expected)

    def test_the_interval_bounds_the_rounds_own_figures(self):
        _, low, high = bench.compare(self.OURS, "t", self.THEIRS, "t", "paired ratio")
        self.assertEqual((low, high), (0.5, 2.0))
        _, low, high = bench.compare(self.OURS, "t", self.THEIRS, "t", "diff")
        self.assertEqual((low, high), (-100.0, 5.0))

    def test_median_interval_by_order_statistics(self):
        # At 15 values the 4th and the 12th smallest; at 5 the whole range; the order given does
        # not matter.
        fifteen = [7, 14, 1, 12, 3, 9, 15, 5, 11, 2, 13, 6, 10, 4, 8]
        self.assertEqual(bench.median_interval(fifteen), (4, 12))
        self.assertEqual(bench.median_interval([3, 1, 5, 2, 4]), (1, 5))
        self.assertEqual(bench.median_interval([42]), (42, 42))


# A callgrind dump in the compressed form valgrind writes: names given once with their ids, a called
# function first named on its cfn= line, and after each calls= line the call's inclusive cost, which
# belongs to the callee, not to the caller's own instructions.
DUMP = """# callgrind format
version: 1
creator: callgrind-3.19.0
desc: Trigger: dump loop
positions: line
events: Ir
summary: 1000

ob=(1) /usr/bin/program
fl=(1) main.c
fn=(1) main
10 100
cfn=(2) handle
calls=3 20
11 700
12 50
fn=(2)
20 600
cfn=(3) g_free
calls=6 0
21 100
fl=(2) gfree.c
fn=(3)
5 100
totals: 1012
"""


class CallgrindDump(unittest.TestCase):
    def setUp(self):
        self.work = Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.work)

    def test_total_and_own_instructions(self):
        dump = self.work / "program.callgrind.1"
        dump.write_text(DUMP)
        total, own = instructions.totals(dump)
        self.assertEqual(total, 1000)  # the summary, not the totals line
        self.assertEqual(own, {"main": 150, "handle": 600, "g_free": 100})

    def test_inclusive_instructions_add_the_calls(self):
        dump = self.work / "program.callgrind.1"
        dump.write_text(DUMP)
        _, _, inclusive = instructions.costs(dump)
        self.assertEqual(inclusive, {"main": 850, "handle": 700, "g_free": 100})

    def test_a_dump_without_a_summary_is_an_error(self):
        dump = self.work / "program.callgrind.1"
        dump.write_text(DUMP.replace("summary: 1000\n", ""))
        with self.assertRaises(RuntimeError):
            instructions.totals(dump)


class HandlerClock(unittest.TestCase):
    def test_figures_per_request_between_two_readings(self):
        # Four requests between the marks took 8 us in all, 2 of them in the engine's calls.
        figures = handler_time.per_call((10, 5_000, 1_000), (14, 13_000, 3_000))
        self.assertEqual(figures["requests"], 4)
        self.assertAlmostEqual(figures["handler_us"], 2.0)
        self.assertAlmostEqual(figures["engine_us"], 0.5)
        self.assertAlmostEqual(figures["own_us"], 1.5)

    def test_no_request_between_the_marks_is_an_error(self):
        with self.assertRaises(RuntimeError):
            handler_time.per_call((3, 100, 10), (3, 100, 10))

    def test_the_counters_file_as_the_clock_writes_it(self):
        work = Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, work)
        counters = work / "clock"
        counters.write_bytes((7).to_bytes(8, sys.byteorder) + (9000).to_bytes(8, sys.byteorder) +
                             (4000).to_bytes(8, sys.byteorder))
        self.assertEqual(handler_time.read_counters(counters), (7, 9000, 4000))


if __name__ == "__main__":
    unittest.main()
