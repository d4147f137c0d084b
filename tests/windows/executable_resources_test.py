#!/usr/bin/python3
"""Reads the resources back from the built Windows program and checks them against their sources.

Runs on the build machine, not under Wine: the .exe is only read. The environment names what to
check (cmake/WindowsResources.cmake sets it):
  MAROVEL_EXECUTABLE           the .exe
  MAROVEL_SOURCE_DIR           the source tree (the icon PNGs and the manifest)
  MAROVEL_APPLICATION_ID       the reverse-domain id the icons are named after
  MAROVEL_APPLICATION_NAME     the product name
  MAROVEL_APPLICATION_VERSION  the project version, major.minor.patch[.tweak]
"""
import functools
import os
import pathlib
import struct
import unittest
import xml.etree.ElementTree as ElementTree

import pefile

RT_ICON = pefile.RESOURCE_TYPE["RT_ICON"]
RT_GROUP_ICON = pefile.RESOURCE_TYPE["RT_GROUP_ICON"]
RT_VERSION = pefile.RESOURCE_TYPE["RT_VERSION"]
RT_MANIFEST = pefile.RESOURCE_TYPE["RT_MANIFEST"]
RESOURCE_TYPE_NAMES = {
    RT_ICON: "RT_ICON",
    RT_GROUP_ICON: "RT_GROUP_ICON",
    RT_VERSION: "RT_VERSION",
    RT_MANIFEST: "RT_MANIFEST",
}
ENGLISH_US = 1033  # MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)
IMAGE_SUBSYSTEM_WINDOWS_GUI = 2

# The group as designed: 32 x 32 first, then small to large, images numbered in that order.
ICON_SIZES = (32, 16, 24, 48, 64, 256)
ICON_GROUP_ID = 32512
MANIFEST_ID = 1
VERSION_ID = 1

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
COMMON_CONTROLS_6 = {
    "type": "win32",
    "name": "Microsoft.Windows.Common-Controls",
    "version": "6.0.0.0",
    "processorArchitecture": "*",
    "publicKeyToken": "6595b64144ccf1df",
    "language": "*",
}
ASSEMBLY_NAMESPACE = "{urn:schemas-microsoft-com:asm.v1}"


def environment(name):
    value = os.environ.get(name)
    if not value:
        raise AssertionError(f"{name} is not set; run this test through CTest")
    return value


@functools.cache
def executable():
    # Only the headers and the resources (version information included): the rest of a program
    # with debug information takes seconds to parse and tells nothing here.
    pe = pefile.PE(environment("MAROVEL_EXECUTABLE"), fast_load=True)
    pe.parse_data_directories(
        directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]]
    )
    return pe


@functools.cache
def resources():
    """{type: {name: {language: bytes}}} for every resource in the .exe."""
    pe = executable()
    table = {}
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return table
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        names = table.setdefault(kind.id if kind.name is None else str(kind.name), {})
        for name in kind.directory.entries:
            languages = names.setdefault(name.id if name.name is None else str(name.name), {})
            for language in name.directory.entries:
                entry = language.data.struct
                languages[language.id] = pe.get_data(entry.OffsetToData, entry.Size)
    return table


def resource(kind, name):
    """The bytes of one resource in English (United States), failing if it is missing."""
    languages = resources().get(kind, {}).get(name)
    if languages is None:
        raise AssertionError(f"the .exe has no {RESOURCE_TYPE_NAMES[kind]} {name}")
    if ENGLISH_US not in languages:
        raise AssertionError(
            f"{RESOURCE_TYPE_NAMES[kind]} {name} is in languages {sorted(languages)}, "
            f"not {ENGLISH_US}"
        )
    return languages[ENGLISH_US]


def source_path(*parts):
    return pathlib.Path(environment("MAROVEL_SOURCE_DIR"), *parts)


def icon_png(size):
    application_id = environment("MAROVEL_APPLICATION_ID")
    folder = source_path("resources", "icons", "hicolor", f"{size}x{size}", "apps")
    return folder / f"{application_id}.png"


def difference(actual, expected):
    """Where two byte strings part, for a failure message that does not print kilobytes."""
    sizes = f"{len(actual)} bytes, expected {len(expected)}"
    for index, (a, b) in enumerate(zip(actual, expected)):
        if a != b:
            return f"{sizes}; byte {index} is 0x{a:02x}, expected 0x{b:02x}"
    return sizes


def png_layout(data):
    """(chunk types, IHDR fields) of a PNG, or raises AssertionError if it is not one."""
    if not data.startswith(PNG_SIGNATURE):
        raise AssertionError(f"not a PNG: it starts {data[:8]!r}")
    kinds, ihdr, offset = [], None, len(PNG_SIGNATURE)
    while offset < len(data):
        length, kind = struct.unpack_from(">I4s", data, offset)
        if kind == b"IHDR":
            ihdr = struct.unpack_from(">IIBBBBB", data, offset + 8)
        kinds.append(kind.decode("latin-1"))
        offset += 12 + length
    if offset != len(data):
        raise AssertionError(f"the last chunk runs {offset - len(data)} bytes past the end")
    return kinds, ihdr


class ExecutableTest(unittest.TestCase):
    def test_is_a_64_bit_windows_gui_program(self):
        pe = executable()
        self.assertEqual(
            pefile.MACHINE_TYPE.get(pe.FILE_HEADER.Machine, hex(pe.FILE_HEADER.Machine)),
            "IMAGE_FILE_MACHINE_AMD64",
        )
        self.assertEqual(
            pe.OPTIONAL_HEADER.Subsystem,
            IMAGE_SUBSYSTEM_WINDOWS_GUI,
            "the subsystem is not Windows GUI, so a console would open with the window",
        )

    def test_every_resource_of_the_program_is_in_english_united_states(self):
        for kind, label in RESOURCE_TYPE_NAMES.items():
            for name, languages in resources().get(kind, {}).items():
                with self.subTest(resource=f"{label} {name}"):
                    self.assertEqual(sorted(languages), [ENGLISH_US])


class IconTest(unittest.TestCase):
    def test_there_is_one_group_and_one_image_per_entry(self):
        self.assertEqual(sorted(resources().get(RT_GROUP_ICON, {})), [ICON_GROUP_ID])
        self.assertEqual(
            sorted(resources().get(RT_ICON, {})), list(range(1, len(ICON_SIZES) + 1))
        )

    def test_group_lists_the_sizes_in_order_as_32_bit_png_images(self):
        group = resource(RT_GROUP_ICON, ICON_GROUP_ID)
        header_size, entry_size = 6, 14
        reserved, kind, count = struct.unpack_from("<HHH", group)
        self.assertEqual((reserved, kind, count), (0, 1, len(ICON_SIZES)), "group header")
        self.assertEqual(len(group), header_size + entry_size * count, "group size")
        fields = ("width", "height", "colours", "reserved", "planes", "bits", "bytes", "id")
        for index, size in enumerate(ICON_SIZES):
            with self.subTest(entry=index, size=size):
                actual = struct.unpack_from("<BBBBHHIH", group, header_size + entry_size * index)
                side = 0 if size == 256 else size
                expected = (side, side, 0, 0, 1, 32, icon_png(size).stat().st_size, index + 1)
                self.assertEqual(dict(zip(fields, actual)), dict(zip(fields, expected)))

    def test_each_image_is_its_png_file_unchanged(self):
        for image_id, size in enumerate(ICON_SIZES, start=1):
            with self.subTest(image_id=image_id, size=size):
                expected = icon_png(size).read_bytes()
                actual = resource(RT_ICON, image_id)
                self.assertTrue(
                    actual == expected,
                    f"RT_ICON {image_id} differs from {icon_png(size)}: "
                    f"{difference(actual, expected)}",
                )

    def test_each_image_is_an_8_bit_rgba_png_of_its_size_without_extra_chunks(self):
        for image_id, size in enumerate(ICON_SIZES, start=1):
            with self.subTest(image_id=image_id, size=size):
                kinds, ihdr = png_layout(resource(RT_ICON, image_id))
                self.assertEqual(kinds[0], "IHDR")
                self.assertEqual(kinds[-1], "IEND")
                self.assertEqual(set(kinds[1:-1]), {"IDAT"}, f"chunks {kinds}")
                fields = ("width", "height", "bit depth", "colour type", "compression",
                          "filter", "interlace")
                expected = (size, size, 8, 6, 0, 0, 0)
                self.assertEqual(dict(zip(fields, ihdr)), dict(zip(fields, expected)))


class VersionTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        resource(RT_VERSION, VERSION_ID)  # fails plainly when there is none
        words = [int(part) for part in environment("MAROVEL_APPLICATION_VERSION").split(".")]
        words += [0] * (4 - len(words))
        cls.version_ms = words[0] << 16 | words[1]
        cls.version_ls = words[2] << 16 | words[3]

    def test_there_is_one_version_resource(self):
        self.assertEqual(list(resources().get(RT_VERSION, {})), [VERSION_ID])
        self.assertEqual(len(executable().VS_FIXEDFILEINFO), 1)

    def test_fixed_file_info(self):
        info = executable().VS_FIXEDFILEINFO[0]
        expected = {
            "Signature": 0xFEEF04BD,
            "StrucVersion": 0x00010000,
            "FileVersionMS": self.version_ms,
            "FileVersionLS": self.version_ls,
            "ProductVersionMS": self.version_ms,
            "ProductVersionLS": self.version_ls,
            "FileFlagsMask": 0x3F,  # VS_FFI_FILEFLAGSMASK
            "FileFlags": 0,  # a release: not debug, patched, private or pre-release
            "FileOS": 0x00040004,  # VOS_NT_WINDOWS32
            "FileType": 1,  # VFT_APP
            "FileSubtype": 0,
            "FileDateMS": 0,
            "FileDateLS": 0,
        }
        actual = {field: getattr(info, field) for field in expected}
        # In hexadecimal, as the fields are documented.
        self.assertEqual(
            {field: hex(value) for field, value in actual.items()},
            {field: hex(value) for field, value in expected.items()},
        )

    def file_info(self, name):
        blocks = [block for block in executable().FileInfo[0] if block.name == name]
        self.assertEqual(len(blocks), 1, f"{name} blocks")
        return blocks[0]

    def test_strings_are_one_language_neutral_unicode_table_of_the_product(self):
        tables = self.file_info("StringFileInfo").StringTable
        self.assertEqual([table.LangID for table in tables], [b"000004b0"], "string table keys")
        name = environment("MAROVEL_APPLICATION_NAME")
        version = environment("MAROVEL_APPLICATION_VERSION")
        company = environment("MAROVEL_APPLICATION_ID").split(".")[1]
        expected = {
            "CompanyName": company,
            "FileDescription": name,
            "FileVersion": version,
            "ProductName": name,
            "ProductVersion": version,
        }
        actual = {key.decode(): value.decode() for key, value in tables[0].entries.items()}
        self.assertEqual(actual, expected)

    def test_translation_names_the_string_table(self):
        variables = self.file_info("VarFileInfo").Var
        self.assertEqual([list(variable.entry) for variable in variables], [[b"Translation"]])
        # One language and code page pair: four bytes.
        self.assertEqual(variables[0].ValueLength, 4, "Translation's size")
        self.assertEqual(variables[0].entry[b"Translation"], "0x0000 0x04b0")


class ManifestTest(unittest.TestCase):
    def test_the_program_has_only_its_own_manifest(self):
        manifests = [
            (name, language)
            for name, languages in resources().get(RT_MANIFEST, {}).items()
            for language in languages
        ]
        self.assertEqual(
            manifests, [(MANIFEST_ID, ENGLISH_US)], "(id, language) of every RT_MANIFEST"
        )

    def test_manifest_is_the_source_file_unchanged(self):
        path = source_path("resources", "windows", "marovel-pelto.manifest")
        expected = path.read_bytes()
        actual = resource(RT_MANIFEST, MANIFEST_ID)
        self.assertTrue(
            actual == expected, f"RT_MANIFEST differs from {path}: {difference(actual, expected)}"
        )

    def test_manifest_asks_for_common_controls_6_and_nothing_else(self):
        manifest = resource(RT_MANIFEST, MANIFEST_ID)
        manifest.decode("utf-8")
        root = ElementTree.fromstring(manifest)
        self.assertEqual(root.tag, f"{ASSEMBLY_NAMESPACE}assembly")
        self.assertEqual(root.attrib, {"manifestVersion": "1.0"})
        path = [root]
        for child in ("dependency", "dependentAssembly", "assemblyIdentity"):
            children = list(path[-1])
            self.assertEqual(
                [element.tag for element in children],
                [f"{ASSEMBLY_NAMESPACE}{child}"],
                f"the children of <{path[-1].tag}>",
            )
            path.append(children[0])
        self.assertEqual(path[-1].attrib, COMMON_CONTROLS_6)
        self.assertEqual(list(path[-1]), [])


if __name__ == "__main__":
    unittest.main()
