#!/usr/bin/python3
"""Starts the shipped program under Wine, where no WebView2 Runtime is installed, and checks what
the user meets: the main window, then the "Error" dialog that names the download page, and after
OK the end of start-up with its fatal line and exit status.

A second process (dialog_probe.exe) reads and clicks the dialog. The environment names the parts
(tests/windows/CMakeLists.txt sets it):
  MAROVEL_WINE          the wine program
  MAROVEL_PROGRAM       the shipped program's .exe
  MAROVEL_DIALOG_PROBE  dialog_probe.exe
  MAROVEL_BINARY_DIR    the build folder; screenshots go to test-output/ under it
  WINEPREFIX            the prefix, with its server already up
  DISPLAY               the X server Wine draws on
"""
import json
import os
import pathlib
import pwd
import re
import shutil
import struct
import subprocess
import tempfile
import time
import unittest
import zlib

from Xlib import X, display

DOWNLOAD_PAGE = "https://developer.microsoft.com/microsoft-edge/webview2/"
DIALOG_TEXT = (
    "Could not find the WebView2 Runtime.\n\n"
    f"Make sure it is installed or download it from {DOWNLOAD_PAGE}\n\n"
    "You may have it installed on another user account, but it is not available for this one.\n")
FATAL_LINE = ("main: Failed to setup app: Could not find the webview runtime, "
              "make sure it is installed")
# 0xC0000409, the status fail-fast ends a process with; wine passes on its low byte.
FAIL_FAST_EXIT = 0xC0000409 & 0xFF
PROFILE_FOLDER = "com.marovelpelto.desktop"
IDOK = 1
LINK = re.compile(r'<A HREF="([^"]*)">([^<]*)</A>')

STARTUP_SECONDS = 30
EXIT_SECONDS = 30
BROWSER_SECONDS = 30


def environment(name):
    value = os.environ.get(name)
    if not value:
        raise RuntimeError(f"{name} is not set; run this through CTest")
    return value


def wait_until(condition, seconds, what):
    """Polls until condition() is true or fails the test once `seconds` have passed."""
    deadline = time.monotonic() + seconds
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() >= deadline:
            raise AssertionError(f"timed out after {seconds} s waiting for {what}")
        time.sleep(0.05)


def run_wine(arguments, seconds, output=subprocess.DEVNULL):
    """Runs a Windows program to its end. Wine's helpers keep inherited pipes open, so output
    goes to a file and the wait is for the process, never for end of file on a pipe."""
    process = subprocess.Popen([environment("MAROVEL_WINE"), *arguments], stdin=subprocess.DEVNULL,
                               stdout=output, stderr=subprocess.DEVNULL)
    try:
        return process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        raise


def local_app_data():
    users = pathlib.Path(environment("WINEPREFIX"), "drive_c", "users")
    for name in (os.environ.get("USER"), pwd.getpwuid(os.getuid()).pw_name, "root"):
        if name and (users / name / "AppData" / "Local").is_dir():
            return users / name / "AppData" / "Local"
    raise AssertionError(f"no user's AppData\\Local under {users}")


def write_png(path, width, height, rgb_rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + row for row in rgb_rows)  # filter type 0 on every row
    path.write_bytes(b"\x89PNG\r\n\x1a\n" +
                     chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                     chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


class Screen:
    """The X root window, read back as RGB rows."""

    def __init__(self):
        self.display = display.Display()
        screen = self.display.screen()
        self.root = screen.root
        self.width = screen.width_in_pixels
        self.height = screen.height_in_pixels
        # The connection's set-up reply tells how the server lays out pixels.
        info = self.display.display.info
        formats = {f.depth: f.bits_per_pixel for f in info.pixmap_formats}
        if screen.root_depth != 24 or formats.get(24) != 32:
            raise AssertionError(f"expected a 24-bit screen stored in 32 bits, got depth "
                                 f"{screen.root_depth} at {formats.get(screen.root_depth)} bits")
        self.lsb_first = info.image_byte_order == X.LSBFirst

    def close(self):
        self.display.close()

    def rows(self, left, top, right, bottom):
        left, top = max(left, 0), max(top, 0)
        right, bottom = min(right, self.width), min(bottom, self.height)
        width, height = right - left, bottom - top
        data = self.root.get_image(left, top, width, height, X.ZPixmap, 0xFFFFFFFF).data
        stride = len(data) // height
        rows = []
        for y in range(height):
            line = data[y * stride:y * stride + width * 4]
            # Each pixel is 0x00RRGGBB in the server's byte order.
            if self.lsb_first:
                b, g, r = line[0::4], line[1::4], line[2::4]
            else:
                r, g, b = line[1::4], line[2::4], line[3::4]
            row = bytearray(width * 3)
            row[0::3], row[1::3], row[2::3] = r, g, b
            rows.append(bytes(row))
        return width, height, rows


def red_share(rows):
    """The share of pixels that are clearly red, as the error icon's disc is."""
    red = total = 0
    for row in rows:
        for i in range(0, len(row), 3):
            r, g, b = row[i], row[i + 1], row[i + 2]
            total += 1
            red += r > 150 and g < 90 and b < 90
    return red / total if total else 0.0


class MissingRuntime(unittest.TestCase):

    def setUp(self):
        self.program = pathlib.Path(environment("MAROVEL_PROGRAM"))
        self.probe = environment("MAROVEL_DIALOG_PROBE")
        environment("DISPLAY")
        self.scratch = pathlib.Path(tempfile.mkdtemp(prefix="missing-runtime-"))
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)
        # Start-up must make the profile folder itself, so an earlier run's is removed first.
        self.profile = local_app_data() / PROFILE_FOLDER
        shutil.rmtree(self.profile, ignore_errors=True)
        self.stderr_path = self.scratch / "program-stderr.txt"

    def start_program(self):
        with open(self.stderr_path, "wb") as stderr:
            self.process = subprocess.Popen([environment("MAROVEL_WINE"), str(self.program)],
                                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                            stderr=stderr)
        self.addCleanup(self.stop_program)

    def stop_program(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def probe_dialog(self, *options):
        """Runs the probe to its end and returns what it printed, parsed."""
        output_path = self.scratch / "probe.json"
        with open(output_path, "wb") as output:
            status = run_wine([self.probe, "--timeout", str(STARTUP_SECONDS), *options],
                              STARTUP_SECONDS + 15, output)
        printed = output_path.read_text(encoding="utf-8")
        self.assertEqual(status, 0, f"dialog_probe {' '.join(options)} failed; printed {printed!r}")
        return json.loads(printed)

    def wait_for_exit(self):
        try:
            return self.process.wait(timeout=EXIT_SECONDS)
        except subprocess.TimeoutExpired:
            self.fail(f"the program still runs {EXIT_SECONDS} s after its dialog closed")

    def check_start_up_ended(self):
        self.assertEqual(self.wait_for_exit(), FAIL_FAST_EXIT)
        lines = self.stderr_path.read_bytes().decode("utf-8").split("\n")
        while lines and lines[-1] == "":
            lines.pop()
        self.assertTrue(lines, "the program wrote nothing on stderr")
        # Text mode on Windows ends each line in CR LF.
        self.assertTrue(lines[-1].endswith("\r"), f"no CR LF after {lines[-1]!r}")
        self.assertEqual(lines[-1].removesuffix("\r"), FATAL_LINE)

    def check_dialog(self, dialog):
        self.assertEqual(dialog["title"], "Error")
        self.assertEqual(dialog["process"], self.program.name)
        controls = dialog["controls"]
        self.assertTrue(all(control["visible"] for control in controls), controls)

        buttons = [control for control in controls if control["class"] == "Button"]
        self.assertEqual([(button["text"], button["id"]) for button in buttons], [("OK", IDOK)])

        links = [control for control in controls if control["class"] == "SysLink"]
        self.assertEqual(len(links), 1, controls)
        markup = links[0]["text"]
        self.assertEqual(LINK.findall(markup), [(DOWNLOAD_PAGE, DOWNLOAD_PAGE)])
        self.assertEqual(LINK.sub(lambda link: link.group(2), markup), DIALOG_TEXT)

        # The icon is the one Static without text; the others are labels.
        icons = [control for control in controls if control["class"] == "Static"
                 and control["text"] == ""]
        self.assertEqual(len(icons), 1, controls)
        self.assertEqual(len(controls), 3, f"more than the icon, the text and OK: {controls}")
        return icons[0]

    def test_dialog_shows_then_start_up_ends(self):
        self.start_program()
        dialog = self.probe_dialog("--main-window")
        icon = self.check_dialog(dialog)

        main_window = dialog["mainWindow"]
        self.assertIsNotNone(main_window, "no main window beside the dialog")
        self.assertTrue(main_window["visible"])
        self.assertEqual(main_window["processId"], dialog["processId"])
        self.assertTrue(self.profile.is_dir(), f"{self.profile} is missing while the dialog shows")

        output = pathlib.Path(environment("MAROVEL_BINARY_DIR"), "test-output",
                              "MissingRuntime.DialogShowsThenStartUpEnds")
        output.mkdir(parents=True, exist_ok=True)
        screen = Screen()
        self.addCleanup(screen.close)
        # The dialog may show a moment before it is painted; its icon is red once it is.
        box = icon["rect"]
        wait_until(lambda: red_share(screen.rows(box["left"], box["top"], box["right"],
                                                 box["bottom"])[2]) > 0.2,
                   STARTUP_SECONDS, "the error icon to be drawn")
        rect = dialog["rect"]
        write_png(output / "dialog.png",
                  *screen.rows(rect["left"], rect["top"], rect["right"], rect["bottom"]))
        write_png(output / "screen.png", *screen.rows(0, 0, screen.width, screen.height))

        self.assertTrue(self.probe_dialog("--press-ok")["closedAfterOk"])
        self.check_start_up_ended()
        self.assertTrue(self.profile.is_dir(), f"{self.profile} is gone after start-up ended")

    def test_link_opens_the_download_page(self):
        # Wine hands http(s) addresses to winebrowser, which tries the Unix programs this value
        # lists; the stand-in writes down what it was given.
        opened = self.scratch / "opened.txt"
        browser = self.scratch / "browser.sh"
        browser.write_text("#!/bin/sh\n"
                           f"printf '%s\\n' \"$@\" > '{opened}.part' && mv '{opened}.part' "
                           f"'{opened}'\n")
        browser.chmod(0o755)
        key = r"HKCU\Software\Wine\WineBrowser"
        self.assertEqual(run_wine(["reg", "add", key, "/v", "Browsers", "/t", "REG_SZ", "/d",
                                   str(browser), "/f"], 60), 0)
        self.addCleanup(run_wine, ["reg", "delete", key, "/v", "Browsers", "/f"], 60)

        self.start_program()
        self.check_dialog(self.probe_dialog("--click-link"))
        wait_until(opened.exists, BROWSER_SECONDS, "the browser to be started")
        self.assertEqual(opened.read_text(), DOWNLOAD_PAGE + "\n")

        # Opening the page leaves the dialog up; only OK ends start-up.
        self.assertIsNone(self.process.poll(), "the program ended on the link's click")
        self.assertTrue(self.probe_dialog("--press-ok")["closedAfterOk"])
        self.check_start_up_ended()


if __name__ == "__main__":
    unittest.main()
