"""b2drive as a user runs it: the built program and library in a folder of their own."""

import json
import os
import pathlib
import pty
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import urllib.parse

from service import Service

KEY, PROXY_PASSWORD = "SecretKeyOfTheTests", "SecretOfTheProxy"
NAMES = "b2_list_file_names"
# A shell's background jobs ignore interrupts, and so would what they start.
signal.signal(signal.SIGINT, signal.default_int_handler)


def entry(name, size=1):
    return {"action": "upload", "fileId": "i", "fileName": name, "uploadTimestamp": 0,
            "contentLength": size}


class B2DriveCase(unittest.TestCase):
    retries = 0

    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.scratch = pathlib.Path(scratch.name)
        self.work = self.scratch / "work"
        for folder in "bin", "lib", "Frameworks", "work":
            (self.scratch / folder).mkdir()
        self.program = shutil.copy(os.environ["B2DRIVE"], self.scratch / "bin")
        self.library = shutil.copy(os.environ["B2_PLUGIN"], self.scratch / "lib")
        self.service = Service(
            "--ca-file", self.scratch / "Frameworks/cacert.pem", "--recommended-part-size=100000",
            "--key", KEY, "--proxy-user=user", "--proxy-password", PROXY_PASSWORD,
            proxy_login="user:" + PROXY_PASSWORD)
        self.addCleanup(lambda: self.assertEqual(self.service.stop(), 0))
        self.environment = {
            "B2_APPLICATION_KEY_ID": self.service.account, "B2_APPLICATION_KEY": KEY,
            "B2DRIVE_PROXY": f"http://user:{PROXY_PASSWORD}@127.0.0.1:{self.service.port}"}

    def start(self, *arguments, shell=(), **streams):
        return subprocess.Popen([*shell, self.program, f"--retries={self.retries}", *arguments],
                                cwd=self.work, env=self.environment, stdout=subprocess.PIPE,
                                encoding="utf-8", stderr=subprocess.PIPE, **streams)

    def run_to_end(self, code, *arguments, given="", **how):
        """Gives what it prints and what it complains about."""
        program = self.start(*arguments, stdin=subprocess.PIPE, **how)
        said = program.communicate(given)
        self.assertEqual(program.returncode, code, (arguments, said[1]))
        return said

    def output(self, *arguments, **how):
        return self.run_to_end(0, *arguments, **how)[0]

    def assert_fails(self, code, line, *arguments):
        out, error = self.run_to_end(code, *arguments)
        self.assertEqual((out, error.count("\n")), ("", 1), error)
        self.assertIn(line, error)

    def agree(self, meanwhile, *arguments):
        """Says yes when asked and once `meanwhile` is done; gives exit code and complaints."""
        terminal, its_end = pty.openpty()
        program, asked = self.start(*arguments, stdin=its_end), ""
        while "[y/N]" not in asked:
            one = program.stderr.read(1)
            self.assertTrue(one, asked)
            asked += one
        meanwhile()
        os.write(terminal, b"y\n")
        error = program.communicate()[1]
        os.close(terminal)
        os.close(its_end)
        return program.returncode, error

    def interrupt(self, call, *arguments):
        """Slowly, until in the midst of a call; gives exit code and complaints."""
        program = self.start("--limit", "1000", *arguments)
        while program.poll() is None and not self.calls(call):
            time.sleep(0.01)
        time.sleep(0.3)
        program.send_signal(signal.SIGINT)
        error = program.communicate()[1]
        return program.returncode, error

    def store(self, name, text="x"):
        self.service.add(urllib.parse.quote(name), text.encode())

    def write(self, name, text="x"):
        path = self.work / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
        return path

    def answer(self, call, body, **fault):
        self.service.fault(call=call, status=200, body=json.dumps(body), **fault)

    def calls(self, name):
        return self.service.control("counts").json["calls"].get(name, 0)

    def assert_stored(self, names):
        self.assertEqual(self.service.page(NAMES), names)
