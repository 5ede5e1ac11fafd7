"""The shipped programs' PE headers, read from the built files: each keeps the
loader's protections (ASLR, DEP, no SEH handlers accepted) and imports only
Windows' own DLLs, so that a change to the build cannot drop them unseen."""
import os
import struct
import unittest

from paths import WIN32

PROGRAMS = ["Velorin.scr", "MakePicture.exe"]

DYNAMIC_BASE = 0x0040  # ASLR
NX_COMPAT = 0x0100     # DEP
NO_SEH = 0x0400        # no structured exception handler is valid in the image
# A 32-bit program has no 64-bit address space to spread over: HIGH_ENTROPY_VA does not apply.

# The system's DLLs the programs may name; each is in System32 on every Windows they run on.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "msvcrt.dll", "ole32.dll", "winmm.dll"}


class PortableExecutable:
    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        assert data[pe:pe + 4] == b"PE\0\0", "no PE signature"
        self.machine, sections, optional_size = struct.unpack_from("<HH12xH", data, pe + 4)
        optional = pe + 24
        self.magic = struct.unpack_from("<H", data, optional)[0]
        assert self.magic == 0x10B, "not PE32"
        self.dll_characteristics = struct.unpack_from("<H", data, optional + 70)[0]
        self.import_rva = struct.unpack_from("<I", data, optional + 96 + 8)[0]  # data directory 1
        self.sections = [struct.unpack_from("<8xIIII", data, optional + optional_size + 40 * k)
                         for k in range(sections)]  # virtual size, address, raw size, raw offset

    def offset(self, rva):
        for size, address, raw_size, raw in self.sections:
            if address <= rva < address + max(size, raw_size):
                return raw + rva - address
        raise ValueError("address %#x is in no section" % rva)

    def imported_dlls(self):
        names, at = [], self.offset(self.import_rva)
        while True:
            lookup, _, _, name, thunks = struct.unpack_from("<5I", self.data, at)
            if not (lookup or name or thunks):
                return names
            start = self.offset(name)
            names.append(self.data[start:self.data.index(b"\0", start)].decode("ascii"))
            at += 20


class PeFlags(unittest.TestCase):
    def read(self, name):
        with open(os.path.join(WIN32, name), "rb") as f:
            return PortableExecutable(f.read())

    def test_aslr_dep_and_no_seh(self):
        for name in PROGRAMS:
            with self.subTest(name):
                image = self.read(name)
                self.assertEqual(image.machine, 0x14C, "not a 32-bit x86 program")
                for flag, what in [(DYNAMIC_BASE, "DYNAMIC_BASE"), (NX_COMPAT, "NX_COMPAT"), (NO_SEH, "NO_SEH")]:
                    self.assertTrue(image.dll_characteristics & flag, "%s lacks %s (DllCharacteristics %#06x)"
                                    % (name, what, image.dll_characteristics))

    def test_only_the_systems_dlls_are_imported(self):
        """The stack protector's and the checked functions' runtime is linked in, not a DLL beside the program."""
        for name in PROGRAMS:
            with self.subTest(name):
                dlls = self.read(name).imported_dlls()
                self.assertIn("KERNEL32.dll", dlls, "the import table was not read")
                self.assertEqual({d.lower() for d in dlls} - SYSTEM_DLLS, set())


if __name__ == "__main__":
    unittest.main()
