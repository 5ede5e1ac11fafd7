#!/usr/bin/env python3
"""Writes the release zip: the same bytes from the same files on any day.

  make_zip.py ZIP EPOCH FILE...

Text files (.txt, .cmd, LICENSE) get Windows line ends; README.txt, being
UTF-8, a byte-order mark. They are rewritten so in place, for the setup
program to carry the same bytes. SHA256SUMS, for every other file, is added.
Members are sorted by name and carry the date EPOCH (the commit's time) and no
owner or Unix permissions.
"""
import hashlib
import os
import sys
import time
import zipfile

TEXT = (".txt", ".cmd", "LICENSE")


def contents(path):
    with open(path, "rb") as f:
        data = f.read()
    if path.endswith(TEXT):
        data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    if path.endswith(".cmd") and not data.isascii():
        sys.exit("%s: a batch file must be plain ASCII" % path)
    if path.endswith(".txt") and not data.isascii() and not data.startswith(b"\xef\xbb\xbf"):
        # Notepad before Windows 10 reads UTF-8 right only with a byte-order mark.
        data = b"\xef\xbb\xbf" + data
    return data


def main(zip_path, epoch, paths):
    members = {}
    for path in paths:
        members[os.path.basename(path)] = contents(path)
        with open(path, "wb") as f:
            f.write(members[os.path.basename(path)])
    members["SHA256SUMS"] = "".join(
        "%s  %s\n" % (hashlib.sha256(data).hexdigest(), name) for name, data in sorted(members.items())).encode()
    # Zip dates are local times of day with two-second steps, from 1980 on.
    date = max(time.gmtime(int(epoch))[:6], (1980, 1, 1, 0, 0, 0))
    tmp = zip_path + ".tmp"
    with zipfile.ZipFile(tmp, "w") as z:
        for name in sorted(members):
            info = zipfile.ZipInfo(name, date_time=date)
            info.create_system = 0  # MS-DOS: no Unix owner or permissions
            info.external_attr = 0
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, members[name], compresslevel=9)
    os.replace(tmp, zip_path)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
