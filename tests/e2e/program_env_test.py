#!/usr/bin/python3
"""Which X displays start_display may take: a display left behind by a killed server is free, one
whose server still runs is not."""

import os
import socket
import subprocess
import tempfile
import unittest
from pathlib import Path

from program_env import display_in_use


class DisplayInUse(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = Path(self.folder.name)
        (self.root / ".X11-unix").mkdir()

    def tearDown(self):
        self.folder.cleanup()

    def lock(self, number, pid):
        (self.root / f".X{number}-lock").write_text(f"{pid:>10}\n")  # as X writes it

    def socket_file(self, number, listening):
        """A socket at the display's path; a closed one stands for a killed server's."""
        server = socket.socket(socket.AF_UNIX)
        server.bind(str(self.root / ".X11-unix" / f"X{number}"))
        if listening:
            server.listen(1)
            self.addCleanup(server.close)
        else:
            server.close()

    def dead_pid(self):
        child = subprocess.Popen(["true"])
        child.wait()
        return child.pid

    def test_nothing_there_is_free(self):
        self.assertFalse(display_in_use(5, self.root))

    def test_lock_of_a_running_process_is_in_use(self):
        self.lock(5, os.getpid())
        self.assertTrue(display_in_use(5, self.root))

    def test_lock_and_socket_of_an_ended_process_are_free(self):
        self.lock(5, self.dead_pid())
        self.socket_file(5, listening=False)
        self.assertFalse(display_in_use(5, self.root))

    def test_socket_without_lock(self):
        for listening in (False, True):
            with self.subTest(listening=listening):
                self.socket_file(6 + listening, listening)
                self.assertEqual(display_in_use(6 + listening, self.root), listening)

    def test_unreadable_lock_is_left_alone(self):
        (self.root / ".X5-lock").write_text("not a pid\n")
        self.assertTrue(display_in_use(5, self.root))


if __name__ == "__main__":
    unittest.main()
