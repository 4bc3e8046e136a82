"""Writes the wheel of the Python package with the shared library inside, so
that pip installs it in any environment without an index, a network or a
build backend. A wheel is a zip file of a fixed layout: the package, a
.dist-info folder with METADATA, WHEEL and RECORD (every file with its
SHA-256 and size). The same inputs give the same bytes.

  make_wheel.py --source python/ --library libvantrel.so.1 --version 1.1.0
                --platform linux_x86_64 --license LICENSE --output DIR
"""

import argparse
import base64
import hashlib
import os
import re
import sys
import tomllib
import zipfile

# Zip entries carry a time; a fixed one makes the wheel reproducible.
_EPOCH = (1980, 1, 1, 0, 0, 0)


def _metadata(project, version, readme):
    lines = ["Metadata-Version: 2.1",
             "Name: %s" % project["name"],
             "Version: %s" % version,
             "Summary: %s" % project["description"]]
    licence = project.get("license", {})
    if "text" in licence:
        lines.append("License: %s" % licence["text"])
    lines += ["Classifier: %s" % c for c in project.get("classifiers", [])]
    if "requires-python" in project:
        lines.append("Requires-Python: %s" % project["requires-python"])
    lines.append("Description-Content-Type: text/markdown")
    return "\n".join(lines) + "\n\n" + readme


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return "%s,sha256=%s,%d" % (name, digest, len(data))


def _package_version(package_dir):
    with open(os.path.join(package_dir, "_version.py"), encoding="utf-8") as f:
        found = re.search(r'__version__\s*=\s*"([^"]+)"', f.read())
    return found.group(1) if found else None


def build(source, library, version, platform, licence_file, output):
    with open(os.path.join(source, "pyproject.toml"), "rb") as f:
        project = tomllib.load(f)["project"]
    package_dir = os.path.join(source, project["name"])
    # A wheel whose metadata and code disagree on the version would install
    # under one number and report another.
    in_code = _package_version(package_dir)
    if in_code != version:
        sys.exit("make_wheel: the package says version %s, the library %s" % (in_code, version))
    with open(os.path.join(source, project["readme"]), encoding="utf-8") as f:
        readme = f.read()

    files = []  # (name in the wheel, bytes, executable)
    for name in sorted(os.listdir(package_dir)):
        if name.endswith(".py"):
            with open(os.path.join(package_dir, name), "rb") as f:
                files.append(("%s/%s" % (project["name"], name), f.read(), False))
    with open(library, "rb") as f:
        files.append(("%s/%s" % (project["name"], os.path.basename(library)), f.read(), True))

    dist_info = "%s-%s.dist-info" % (project["name"], version)
    wheel = ("Wheel-Version: 1.0\nGenerator: vantrel make_wheel.py\n"
             "Root-Is-Purelib: false\nTag: py3-none-%s\n" % platform)
    with open(licence_file, "rb") as f:
        files.append(("%s/LICENSE" % dist_info, f.read(), False))
    files.append(("%s/METADATA" % dist_info, _metadata(project, version, readme).encode(), False))
    files.append(("%s/WHEEL" % dist_info, wheel.encode(), False))
    record = [_record_line(name, data) for name, data, _ in files]
    record.append("%s/RECORD,," % dist_info)
    files.append(("%s/RECORD" % dist_info, ("\n".join(record) + "\n").encode(), False))

    path = os.path.join(output, "%s-%s-py3-none-%s.whl" % (project["name"], version, platform))
    partial = path + ".part"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as zf:
        for name, data, executable in files:
            info = zipfile.ZipInfo(name, _EPOCH)
            info.external_attr = (0o755 if executable else 0o644) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            zf.writestr(info, data)
    os.replace(partial, path)
    return path


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--source", required=True, help="the folder with pyproject.toml")
    p.add_argument("--library", required=True, help="the shared library to put in the package")
    p.add_argument("--version", required=True)
    p.add_argument("--platform", required=True, help="the platform tag, e.g. linux_x86_64, win_amd64")
    p.add_argument("--license", required=True, dest="licence")
    p.add_argument("--output", required=True, help="the folder the wheel is written to")
    a = p.parse_args()
    print(build(a.source, a.library, a.version, a.platform, a.licence, a.output))


if __name__ == "__main__":
    main()
