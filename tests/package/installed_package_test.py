#!/usr/bin/python3
"""Checks the Debian package as an administrator would meet it, and the program it installs.

Run by scripts/check-package after it built the package preset. The environment names what to
check:
  MAROVEL_PACKAGE        the .deb file
  MAROVEL_PACKAGE_BUILD  the build directory that made it (for `cmake --install` and its cache)
  MAROVEL_SOURCE_DIR     the source tree (for the icon sizes the package must carry)
  MAROVEL_TEST_OUTPUT    where screenshots go for people to look at
  MAROVEL_TEST_DISPLAY   optional: the X display number to use instead of a free one

The package is installed with dpkg into a throw-away root of its own and removed again, so the
machine's own package database is never touched. The installed program runs in a network
namespace of its own: it tries to reach the real service, and no test may leave the machine.
"""
import gzip
import os
import pathlib
import re
import shlex
import shutil
import stat
import struct
import subprocess
import tempfile
import threading
import time
import unittest
import zlib

APP_ID = "com.marovelpelto.desktop"
PACKAGE_NAME = "marovel-pelto"
DESKTOP_FILE = f"usr/share/applications/{APP_ID}.desktop"
METAINFO_FILE = f"usr/share/metainfo/{APP_ID}.metainfo.xml"
DOC_DIR = f"usr/share/doc/{PACKAGE_NAME}"
# Generous bounds for waits on a machine shared with other builds; no assertion is about speed.
WAIT_SECONDS = 60
# Text that only the test hooks (hooks/) put into a program: the environment variables the test
# copy heeds, a grant-file message and the bench command's argument name. The package's program
# is stripped, so it has no symbols to look for. These are literals the code hands on whole (a
# string the compiler copies into a std::string may be kept in pieces instead); the stripped test
# copy holds each of them.
HOOK_MARKERS = (b"MAROVEL_TEST_GRANT_TABLE", b"MAROVEL_TEST_WEBKIT_HELPER_DIR",
                b"cannot read the grant table", b"onBytes")

PACKAGE = pathlib.Path(os.environ.get("MAROVEL_PACKAGE", ""))
BUILD = pathlib.Path(os.environ.get("MAROVEL_PACKAGE_BUILD", ""))
SOURCE = pathlib.Path(os.environ.get("MAROVEL_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
OUTPUT = pathlib.Path(os.environ.get("MAROVEL_TEST_OUTPUT", BUILD / "test-output"))


def run(command, **options):
    """Runs a command and returns what it printed; a failure carries its output."""
    done = subprocess.run(command, capture_output=True, text=True, **options)
    if done.returncode != 0:
        raise AssertionError(f"{shlex.join(map(str, command))} ended with {done.returncode}:\n"
                             f"{done.stdout}{done.stderr}")
    return done.stdout + done.stderr


def control_fields(package):
    """The control file's fields; a long description keeps its continuation lines."""
    fields, name = {}, None
    for line in run(["dpkg-deb", "-f", package]).splitlines():
        if line.startswith(" ") and name:
            fields[name] += "\n" + line
        elif ":" in line:
            name, value = line.split(":", 1)
            fields[name] = value.strip()
    return fields


def package_owning(path):
    """The package that installed a library, under either name merged /usr gives its folder."""
    other = path.removeprefix("/usr") if path.startswith("/usr/") else "/usr" + path
    for candidate in (path, other):
        found = subprocess.run(["dpkg", "-S", candidate], capture_output=True, text=True)
        if found.returncode == 0:
            return found.stdout.split(":")[0]
    raise AssertionError(f"no package owns {path}")


def cache_value(name):
    match = re.search(rf"^{name}:[A-Z]+=(.*)$", (BUILD / "CMakeCache.txt").read_text(), re.M)
    return match.group(1) if match else None


def expected_files():
    """Every file the package carries: the program, its identity files, the Debian docs."""
    icons = SOURCE / "resources/icons/hicolor"
    sizes = sorted(p.name for p in icons.iterdir() if (p / f"apps/{APP_ID}.png").is_file())
    files = {f"usr/bin/{PACKAGE_NAME}", DESKTOP_FILE, METAINFO_FILE,
             f"{DOC_DIR}/changelog.gz", f"{DOC_DIR}/copyright"}
    files |= {f"usr/share/icons/hicolor/{size}/apps/{APP_ID}.png" for size in sizes}
    return files, sizes


def hook_markers_in(program):
    """The markers of the test hooks that stand in `program`'s bytes."""
    data = pathlib.Path(program).read_bytes()
    return [marker.decode() for marker in HOOK_MARKERS if marker in data]


def files_under(root):
    return {str(p.relative_to(root)) for p in root.rglob("*") if not p.is_dir()}


def read_png_rgba(path):
    """Pixels of an 8-bit RGBA, non-interlaced PNG (what the icons are), row by row."""
    data = path.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is no PNG"
    position, idat = 8, b""
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert (depth, colour, interlace) == (8, 6, 0), f"{path} is not 8-bit RGBA"
        elif kind == b"IDAT":
            idat += body
        position += 12 + length
    raw, stride, rows, previous = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - 4] if x >= 4 else 0
            up, corner = previous[x], previous[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                guess = left + up - corner
                nearest = min((abs(guess - left), 0, left), (abs(guess - up), 1, up),
                              (abs(guess - corner), 2, corner))[2]
                line[x] = (line[x] + nearest) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, b"".join(rows)


def write_png_rgb(path, width, height, rgb):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    rows = b"".join(b"\0" + rgb[y * width * 3:(y + 1) * width * 3] for y in range(height))
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                     + chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))


def desktop_entry(path):
    entry = {}
    for line in path.read_text().splitlines():
        if "=" in line and not line.startswith("#"):
            key, value = line.split("=", 1)
            entry[key.strip()] = value.strip()
    return entry


class ThrowAwayRoot:
    """A root folder with a dpkg database of its own, into which dpkg installs the package."""

    def __init__(self, folder):
        self.root = pathlib.Path(folder)
        admin = self.root / "var/lib/dpkg"
        for sub in ("info", "updates", "triggers"):
            (admin / sub).mkdir(parents=True, exist_ok=True)
        for name in ("status", "available"):
            (admin / name).touch()

    def dpkg(self, *arguments):
        # The dependencies live in the machine's database, not in this one; the real `apt install`
        # resolves them (see the Depends checks).
        return run(["dpkg", f"--root={self.root}", "--force-depends", "--no-triggers", *arguments])

    def installed_files(self):
        return {p for p in files_under(self.root) if not p.startswith("var/lib/dpkg/")}


def setUpModule():
    if not PACKAGE.is_file():
        raise unittest.SkipTest(f"no package at '{PACKAGE}': run scripts/check-package")


class PackageContentsTest(unittest.TestCase):
    """What `dpkg-deb` shows of the package."""

    def test_control_fields_name_the_shipped_program(self):
        fields = control_fields(PACKAGE)
        architecture = run(["dpkg", "--print-architecture"]).strip()
        self.assertEqual(fields.get("Package"), PACKAGE_NAME)
        self.assertEqual(fields.get("Version"), cache_value("CMAKE_PROJECT_VERSION"))
        self.assertEqual(fields.get("Architecture"), architecture)
        self.assertEqual(fields.get("Section"), "web")
        self.assertEqual(fields.get("Recommends"), "hunspell-en-us")
        self.assertEqual(fields.get("Priority"), "optional")
        self.assertEqual(fields.get("Maintainer"), "Marovel Labs <desk@marovelpelto.com>")
        self.assertEqual(fields.get("Homepage"), "https://desk.marovelpelto.com/")
        synopsis, *long_lines = fields.get("Description", "").split("\n")
        self.assertEqual(synopsis, "Marovel Pelto, a ship broking desk")
        self.assertGreaterEqual(len(long_lines), 2, "no long description")
        self.assertTrue(all(line.startswith(" ") and len(line) <= 80 for line in long_lines))
        self.assertEqual(PACKAGE.name, f"{PACKAGE_NAME}_{fields['Version']}_{architecture}.deb")

    def test_depends_names_the_packages_of_the_programs_own_libraries(self):
        # Computed, not written by hand: each library the program loads directly has its package
        # in Depends, and Depends names nothing else.
        with tempfile.TemporaryDirectory() as folder:
            run(["dpkg-deb", "-x", PACKAGE, folder])
            program = pathlib.Path(folder) / "usr/bin" / PACKAGE_NAME
            needed = re.findall(r"^\s*NEEDED\s+(\S+)$", run(["objdump", "-p", program]), re.M)
            linked = run(["ldd", program])
            resolved = dict(re.findall(r"^\s*(\S+) => (/\S+)", linked, re.M))
            # The dynamic loader is listed by its path alone; thread-local storage in shared
            # code makes the program name it too.
            resolved.update({pathlib.PurePath(path).name: path
                             for path in re.findall(r"^\s*(/\S+) \(0x", linked, re.M)})
        self.assertIn("libwebkit2gtk-4.1.so.0", needed)
        owners = {package_owning(resolved[library]) for library in needed}
        depends = {re.split(r"[ (]", item.strip())[0]
                   for item in control_fields(PACKAGE)["Depends"].split(",")}
        self.assertEqual(depends, owners)

    def test_carries_exactly_the_program_its_identity_files_and_debian_docs(self):
        listing = run(["dpkg-deb", "-c", PACKAGE]).splitlines()
        entries = {}
        for line in listing:
            mode, owner, _size, _date, _time, name = line.split(None, 5)
            entries[name.removeprefix("./").rstrip("/")] = (mode, owner)
        files, sizes = expected_files()
        self.assertEqual(len(sizes), 6, f"icon sizes in the source tree: {sizes}")
        self.assertEqual({n for n, (mode, _) in entries.items() if not mode.startswith("d")}, files)
        for name, (mode, owner) in entries.items():
            with self.subTest(name=name):
                self.assertEqual(owner, "root/root")
                if mode.startswith("d"):
                    self.assertEqual(mode, "drwxr-xr-x")
                elif name.startswith("usr/bin/"):
                    self.assertEqual(mode, "-rwxr-xr-x")
                else:
                    self.assertEqual(mode, "-rw-r--r--")

    def test_changelog_names_the_package_version(self):
        with tempfile.TemporaryDirectory() as folder:
            run(["dpkg-deb", "-x", PACKAGE, folder])
            changelog = gzip.decompress((pathlib.Path(folder) / DOC_DIR / "changelog.gz").read_bytes())
        version = control_fields(PACKAGE)["Version"]
        self.assertTrue(changelog.decode().startswith(f"{PACKAGE_NAME} ({version}) "))

    def test_lintian_finds_no_error(self):
        # Run as the package's reader would; warnings are printed for the closing note.
        done = subprocess.run(["lintian", "--fail-on", "error", "--tag-display-limit", "0", PACKAGE],
                              capture_output=True, text=True)
        print(f"\nlintian:\n{done.stdout}{done.stderr}", end="")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertNotRegex(done.stdout, r"(?m)^E: ")


class BuildVariantTest(unittest.TestCase):
    def test_package_build_has_no_test_hooks_or_automation(self):
        self.assertEqual(cache_value("MAROVEL_AUTOMATION"), "OFF")
        self.assertEqual(cache_value("MAROVEL_BUILD_TESTS"), "OFF")
        self.assertEqual(cache_value("MAROVEL_SERVICE_URL"), "https://desk.marovelpelto.com/login")


class CmakeInstallTest(unittest.TestCase):
    def test_installs_the_same_files_under_any_prefix_and_destdir(self):
        files, _ = expected_files()
        for prefix in ("/usr", "/opt/marovel"):
            with self.subTest(prefix=prefix), tempfile.TemporaryDirectory() as stage:
                run(["cmake", "--install", BUILD, "--prefix", prefix],
                    env={**os.environ, "DESTDIR": stage})
                moved = {f"{prefix.strip('/')}/{name.removeprefix('usr/')}" for name in files}
                self.assertEqual(files_under(pathlib.Path(stage)), moved)


class InstalledPackageTest(unittest.TestCase):
    """The package installed by dpkg into a throw-away root, then its program as a user starts it."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="marovel-root-")
        cls.root = ThrowAwayRoot(pathlib.Path(cls.folder.name) / "root")
        cls.root.dpkg("--install", PACKAGE)
        cls.usr = cls.root.root / "usr"

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_dpkg_installs_the_listed_files_and_removes_them_all(self):
        files, _ = expected_files()
        self.assertEqual(self.root.installed_files(), files)
        status = self.root.dpkg("--status", PACKAGE_NAME)
        self.assertIn("Status: install ok installed", status)
        # A second root, so the other cases keep theirs.
        with tempfile.TemporaryDirectory() as folder:
            other = ThrowAwayRoot(folder)
            other.dpkg("--install", PACKAGE)
            other.dpkg("--purge", PACKAGE_NAME)
            self.assertEqual(other.installed_files(), set())

    def test_installed_program_contains_none_of_the_test_hooks(self):
        # A marker the hooks no longer hold would pass here whatever the program contains.
        hooks = b"".join(p.read_bytes() for p in (SOURCE / "hooks").glob("*.[ch]*"))
        for marker in HOOK_MARKERS:
            self.assertIn(marker, hooks, "the hooks' sources no longer hold this marker")
        self.assertEqual(hook_markers_in(self.usr / "bin" / PACKAGE_NAME), [])

    def test_validators_accept_the_installed_identity_files(self):
        run(["desktop-file-validate", self.usr / "share/applications" / f"{APP_ID}.desktop"])
        output = run(["appstreamcli", "validate", "--pedantic", "--no-net",
                      self.usr / "share/metainfo" / f"{APP_ID}.metainfo.xml"])
        self.assertIn("Validation was successful", output)

    def test_desktop_entry_finds_the_program_and_its_icon(self):
        entry = desktop_entry(self.usr / "share/applications" / f"{APP_ID}.desktop")
        program = shlex.split(entry["Exec"])[0]
        self.assertTrue(os.access(self.usr / "bin" / program, os.X_OK), f"{program} not in bin/")
        for size in expected_files()[1]:
            self.assertTrue((self.usr / f"share/icons/hicolor/{size}/apps/{entry['Icon']}.png").is_file())
        self.assertEqual(entry["StartupWMClass"], APP_ID)

    def test_started_by_its_menu_entry_shows_a_window_the_desktop_matches_to_the_entry(self):
        from Xlib import X, Xatom, display, protocol  # python3-xlib, only needed here

        entry = desktop_entry(self.usr / "share/applications" / f"{APP_ID}.desktop")
        icon_width, icon_height, icon_rgba = read_png_rgba(
            self.usr / f"share/icons/hicolor/32x32/apps/{entry['Icon']}.png")
        isolation = network_isolation()
        if isolation is None:
            self.skipTest("cannot make a network namespace: the program would reach the real service")
        with tempfile.TemporaryDirectory() as home, XSession() as session:
            environment = user_environment(pathlib.Path(home), session.display, self.usr)
            program = subprocess.Popen([*isolation, *shlex.split(entry["Exec"])], env=environment,
                                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            lines = []
            reader = threading.Thread(target=collect_lines, args=(program.stdout, lines))
            reader.start()
            try:
                x = display.Display(session.display)
                window = wait_for(lambda: client_window(x, entry["StartupWMClass"], X),
                                  "a mapped window with the entry's WM_CLASS", program)
                self.assertEqual(window.get_wm_class()[1], entry["StartupWMClass"])
                name = window.get_full_property(x.intern_atom("_NET_WM_NAME"),
                                                x.intern_atom("UTF8_STRING"))
                self.assertEqual(name.value.decode(), entry["Name"])

                icons = window_icons(window.get_full_property(x.intern_atom("_NET_WM_ICON"),
                                                              Xatom.CARDINAL))
                self.assertIn((32, 32), [(w, h) for w, h, _ in icons], "no 32 x 32 _NET_WM_ICON")
                pixels = next(argb for w, h, argb in icons if (w, h) == (32, 32))
                self.assertEqual((icon_width, icon_height), (32, 32))
                self.assertEqual(pixels, argb_words(icon_rgba), "window icon differs from the installed one")

                # Without a network the program shows its screen for a failed load: wait until
                # something is painted on the blank page before people get their look.
                wait_for(lambda: any("trying again" in line for line in lines),
                         "line about the failed load", program)
                wait_for(lambda: not is_blank(window, X), "painted window content", program)
                screenshot(x, OUTPUT / "InstalledPackage" / "menu-entry-start.png", X)

                protocols = x.intern_atom("WM_PROTOCOLS")
                delete = x.intern_atom("WM_DELETE_WINDOW")
                window.send_event(protocol.event.ClientMessage(
                    window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0])),
                    event_mask=X.NoEventMask)
                x.flush()
                program.wait(timeout=WAIT_SECONDS)
                reader.join()
                self.assertEqual(program.returncode, 0, "".join(lines))
                x.close()
            finally:
                if program.poll() is None:
                    program.kill()
                    program.wait()
                reader.join()
                program.stdout.close()


def collect_lines(stream, lines):
    for line in stream:
        lines.append(line)


def network_isolation():
    """The prefix that starts a command without any network, or None where that is refused."""
    for prefix in (["unshare", "--net", "--"], ["unshare", "--net", "--map-root-user", "--"]):
        if shutil.which("unshare") and subprocess.run([*prefix, "true"], capture_output=True).returncode == 0:
            return prefix
    return None


def user_environment(home, display_name, usr):
    """A desktop user's environment whose PATH and data folders reach into the installed root."""
    for sub in ("data", "config", "cache", "runtime"):
        (home / sub).mkdir(mode=0o700)
    keep = {k: v for k, v in os.environ.items() if k in ("LANG", "LC_ALL", "TZ")}
    return {**keep, "HOME": str(home), "DISPLAY": display_name,
            "PATH": f"{usr / 'bin'}:/usr/local/bin:/usr/bin:/bin",
            "XDG_DATA_HOME": str(home / "data"), "XDG_CONFIG_HOME": str(home / "config"),
            "XDG_CACHE_HOME": str(home / "cache"), "XDG_RUNTIME_DIR": str(home / "runtime"),
            "XDG_DATA_DIRS": f"{usr / 'share'}:/usr/local/share:/usr/share"}


class XSession:
    """Xvfb with openbox, ended with the test."""

    def __enter__(self):
        self.processes = []
        self.home = tempfile.TemporaryDirectory(prefix="marovel-x-")
        pinned = os.environ.get("MAROVEL_TEST_DISPLAY")
        read_end, write_end = os.pipe()
        command = ["Xvfb", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"]
        command += [f":{pinned}"] if pinned else ["-displayfd", str(write_end)]
        server = subprocess.Popen(command, pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        os.close(write_end)
        self.processes.append(server)
        if pinned:
            self.display = f":{pinned}"
            wait_for(lambda: pathlib.Path(f"/tmp/.X11-unix/X{pinned}").exists(), "Xvfb", server)
        else:
            with os.fdopen(read_end) as numbers:
                number = numbers.readline().strip()
            if not number:
                self.__exit__(None, None, None)
                raise AssertionError("Xvfb reported no display")
            self.display = f":{number}"
        if pinned:
            os.close(read_end)
        self.processes.append(subprocess.Popen(
            ["openbox"], env={**os.environ, "DISPLAY": self.display, "HOME": self.home.name},
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        from Xlib import display
        x = display.Display(self.display)
        check = x.intern_atom("_NET_SUPPORTING_WM_CHECK")
        wait_for(lambda: x.screen().root.get_full_property(check, 0), "openbox", self.processes[-1])
        x.close()
        return self

    def __exit__(self, *_):
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self.home.cleanup()


def wait_for(found, what, process):
    """Polls until `found` gives something, the process ends, or the generous bound passes."""
    end = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < end:
        value = found()
        if value:
            return value
        if process.poll() is not None:
            raise AssertionError(f"no {what}: the process ended with {process.returncode}")
        time.sleep(0.2)
    raise AssertionError(f"no {what} within {WAIT_SECONDS} s")


def client_window(x, wm_class, X):
    pending = [x.screen().root]
    while pending:
        window = pending.pop()
        try:
            children = window.query_tree().children
            klass = window.get_wm_class()
            viewable = window.get_attributes().map_state == X.IsViewable
        except Exception:  # the window went away while we looked
            continue
        if klass and klass[1] == wm_class and viewable:
            return window
        pending.extend(children)
    return None


def window_icons(prop):
    """(width, height, [ARGB words]) for every image in a _NET_WM_ICON value."""
    values, icons, i = list(prop.value) if prop else [], [], 0
    while i + 2 <= len(values):
        width, height = values[i], values[i + 1]
        icons.append((width, height, [v & 0xFFFFFFFF for v in values[i + 2:i + 2 + width * height]]))
        i += 2 + width * height
    return icons


def argb_words(rgba):
    return [(a << 24) | (r << 16) | (g << 8) | b
            for r, g, b, a in zip(rgba[0::4], rgba[1::4], rgba[2::4], rgba[3::4])]


def is_blank(window, X):
    geometry = window.get_geometry()
    pixels = window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF).data
    return pixels == pixels[:4] * (len(pixels) // 4)


def screenshot(x, path, X):
    root = x.screen().root
    geometry = root.get_geometry()
    image = root.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF)
    bgrx = image.data
    rgb = bytearray(geometry.width * geometry.height * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = bgrx[2::4], bgrx[1::4], bgrx[0::4]
    path.parent.mkdir(parents=True, exist_ok=True)
    write_png_rgb(path, geometry.width, geometry.height, bytes(rgb))
    print(f"\nscreenshot: {path}", end="")


if __name__ == "__main__":
    unittest.main(verbosity=2)
