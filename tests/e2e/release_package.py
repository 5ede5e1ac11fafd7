"""The release package as scripts/package makes it, for the tests of the zip, the
setup program and the scripts in it: each package a test needs is built once a run.

The parallel runner builds them before its workers start (run as a program,
this module builds them all) and tells the tests so (VELORIN_PACKAGES_BUILT=1):
then every test reads the same files, and none builds them again.
"""
import os
import re
import shutil
import subprocess
import tempfile
from concurrent.futures import ThreadPoolExecutor

from limits import PACKAGE_LIMIT, SCRIPT_LIMIT, WINE_COMMAND_LIMIT
from paths import ROOT

FILES = ["LICENSE", "MakePicture.exe", "README.txt", "SHA256SUMS", "Screensaver.bmp", "Velorin.scr", "install.cmd",
         "uninstall.cmd"]


def version():
    """The project VERSION, as scripts/version reads it for the scripts."""
    return subprocess.run(["scripts/version"], cwd=ROOT, capture_output=True, text=True, check=True,
                          timeout=SCRIPT_LIMIT).stdout.strip()


def run_package(name, extra_env=None, source=ROOT):
    """Runs scripts/package of `source` into build/<name> and build/<name>-dist there."""
    env = dict(os.environ, VELORIN_PACKAGE_BUILD=os.path.join("build", name),
               VELORIN_PACKAGE_DIST=os.path.join("build", name + "-dist"), **(extra_env or {}))
    return subprocess.run(["scripts/package"], cwd=source, env=env, capture_output=True, text=True,
                          timeout=PACKAGE_LIMIT)


def zip_of(name, source=ROOT, package_version=None):
    return os.path.join(source, "build", name + "-dist", "Velorin-%s-win32.zip" % (package_version or version()))


def build_package(name, extra_env=None, source=ROOT, package_version=None):
    """Runs scripts/package; returns (zip path, output). The setup program lies beside the zip."""
    result = run_package(name, extra_env, source)
    if result.returncode != 0:
        raise AssertionError("scripts/package failed:\n" + result.stdout + result.stderr)
    return zip_of(name, source, package_version), result.stdout + result.stderr


def built_before(zip_path):
    """Whether the runner built this package for the run (then it is read, not built again)."""
    if os.environ.get("VELORIN_PACKAGES_BUILT") != "1":
        return False
    if not os.path.isfile(zip_path):
        raise AssertionError("the runner built no package %s" % zip_path)
    return True


def setup_beside(zip_path):
    return zip_path.replace("-win32.zip", "-setup.exe")


def msi_beside(zip_path):
    """The Windows Installer package scripts/package builds beside the zip."""
    return zip_path.replace("-win32.zip", ".msi")


def msi_table(msi_path, table):
    """The rows of a table of a Windows Installer package, as msiinfo exports them (each a
    list of its columns' texts), without the three lines of column names and types."""
    out = subprocess.run(["msiinfo", "export", msi_path, table], capture_output=True, text=True, check=True,
                         timeout=SCRIPT_LIMIT).stdout
    return [line.rstrip("\r").split("\t") for line in out.splitlines()[3:]]


def msi_property(msi_path, name):
    return dict(row[:2] for row in msi_table(msi_path, "Property"))[name]


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


_package = None


def package():
    """The zip of these sources, built once."""
    global _package
    if _package is None:
        _package = zip_of("package-test")
        if not built_before(_package):
            _package, _ = build_package("package-test")
    return _package


OTHER_VERSION = "1.2.3"
_other_package = None


def other_version_package():
    """The zip of a copy of these sources with the project VERSION set to 1.2.3, built once."""
    global _other_package
    source = os.path.join(ROOT, "build", "package-version-source")
    if _other_package is None and built_before(zip_of("package", source, OTHER_VERSION)):
        _other_package = zip_of("package", source, OTHER_VERSION)
    if _other_package is None:
        shutil.rmtree(source, ignore_errors=True)
        shutil.copytree(ROOT, source, ignore=lambda folder, names: [n for n in names if n in (".git", "build")]
                        if folder == ROOT else [])
        cmake_lists = os.path.join(source, "CMakeLists.txt")
        with open(cmake_lists) as f:
            text = f.read()
        text, count = re.subn(r"project\(Velorin VERSION [0-9.]+", "project(Velorin VERSION " + OTHER_VERSION, text)
        assert count == 1, "no project VERSION to change"
        with open(cmake_lists, "w") as f:
            f.write(text)
        epoch = subprocess.run(["git", "log", "-1", "--format=%ct"], cwd=ROOT, capture_output=True, text=True,
                               check=True).stdout.strip()
        _other_package, _ = build_package("package", extra_env=dict(SOURCE_DATE_EPOCH=epoch), source=source,
                                          package_version=OTHER_VERSION)
    return _other_package


SIGNING_PASSWORD = "throwaway-Pa55word"
_signing = None


def signing():
    """(certificate, VELORIN_SIGN_* variables, signed zip, scripts/package's output): a throwaway
    key in build/package-signing-key, and the package signed with it, made once."""
    global _signing
    if _signing is None:
        keys = os.path.join(ROOT, "build", "package-signing-key")
        cert, key = os.path.join(keys, "cert.pem"), os.path.join(keys, "key.pem")
        env = dict(VELORIN_SIGN_CERT=cert, VELORIN_SIGN_KEY=key, VELORIN_SIGN_PASSWORD=SIGNING_PASSWORD)
        signed, output_file = zip_of("package-signed"), os.path.join(keys, "package-output.txt")
        if built_before(signed):
            with open(output_file) as f:
                output = f.read()
        else:
            shutil.rmtree(keys, ignore_errors=True)
            os.makedirs(keys)
            subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-days", "2", "-subj", "/CN=Velorin test",
                            "-keyout", key, "-out", cert, "-passout", "pass:" + SIGNING_PASSWORD],
                           check=True, capture_output=True, timeout=WINE_COMMAND_LIMIT)
            signed, output = build_package("package-signed", extra_env=env)
            with open(output_file, "w") as f:
                f.write(output)
        _signing = cert, env, signed, output
    return _signing


def verify_signature(program, cert):
    """osslsigncode's verdict on a program's signature against the certificate."""
    with tempfile.NamedTemporaryFile(suffix=".exe") as f:
        f.write(program)
        f.flush()
        return subprocess.run(["osslsigncode", "verify", "-in", f.name, "-CAfile", cert],
                              capture_output=True, text=True, timeout=WINE_COMMAND_LIMIT)


if __name__ == "__main__":
    # Builds every package the tests read, side by side, for a run of them all.
    os.environ.pop("VELORIN_PACKAGES_BUILT", None)
    with ThreadPoolExecutor() as pool:
        for made in pool.map(lambda build: build(), (package, other_version_package, signing)):
            print(made if isinstance(made, str) else made[2])
