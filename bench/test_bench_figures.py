#!/usr/bin/python3
"""The whole-process benchmarks' own arithmetic: how a row's figure and its interval are made from the
runs, and how the table judges each row against its target and shows the engine's floor. A fault here
would print a wrong figure with nothing to show it."""

import unittest

import gtk_process_bench as bench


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


class Table(unittest.TestCase):
    @staticmethod
    def results(ours, theirs):
        """Every workload of both programs with three runs, each run's figures the same."""
        def of(figure):
            keys = ("start_ms", "call_us", "main_mib", "tree_mib")
            return [dict({key: figure for key in keys}, load=0.5) for _ in range(3)]
        workloads = {workload for _, first, second, *_ in bench.ROWS for workload in (first[1], second[1])}
        return {"meludora": {workload: of(ours) for workload in workloads},
                "reference": {workload: of(theirs) for workload in workloads}}

    def rows(self, ours, theirs):
        return {row[0]: row for row in bench.table(self.results(ours, theirs))}

    def test_every_row_is_shown_with_its_target_and_floor(self):
        rows = self.rows(104.0, 100.0)
        self.assertEqual(len(rows), len(bench.ROWS))
        for name, _, _, compared, target, floor in bench.ROWS:
            with self.subTest(name=name):
                _, _, _, shown, goal, floor_text, verdict, _ = rows[name]
                if compared == "diff":
                    self.assertEqual(shown, "+4.0 MiB [+4.0 +4.0]")
                else:
                    self.assertEqual(shown, "1.04x [1.04 1.04]")
                self.assertEqual(goal == "-", target is None)
                self.assertEqual(floor_text, f"{floor:.3f}x" if floor else "-")
                self.assertEqual(verdict, "-" if target is None else
                                 ("over" if compared == "diff" else "ok"))

    def test_the_round_trip_row_carries_the_engines_floor(self):
        row = self.rows(104.0, 100.0)["bridge round trip vs same-shape fetch, side by side (us)"]
        self.assertEqual((row[4], row[5]), ("<= 1.05x", "1.046x"))

    def test_a_ratio_over_its_target_is_over(self):
        rows = self.rows(106.0, 100.0)
        self.assertEqual(rows["start to load event, starter page (ms)"][6], "over")
        self.assertEqual(rows["main process RSS (MiB)"][6], "over")
        rows = self.rows(101.5, 100.0)
        self.assertEqual(rows["main process RSS (MiB)"][6], "ok")
        self.assertEqual(rows["process tree RSS (MiB)"][6], "ok")


if __name__ == "__main__":
    unittest.main()
