"""The conversion's manifest where its writes fail: a device that refuses them, a full
filesystem, a closed pipe; the lines a resume goes by; what the lines and messages say."""

import json
import os
import shutil
import subprocess

import pytest

from conftest import PYTHON, drawview, run_convert
from drawfilter import convert
from drawfilter._manifest import Manifest


@pytest.fixture(scope="module")
def folder(drawings, tmp_path_factory):
    folder = tmp_path_factory.mktemp("manifest") / "in"
    folder.mkdir()
    for i, name in enumerate(sorted(drawings)[:4]):
        shutil.copy(drawings[name], folder / ("m%d.sgf" % i))
    return folder


def one_line(stderr):
    lines = [line for line in stderr.splitlines() if line.strip()]
    assert len(lines) == 1 and lines[0].startswith("drawfilter: "), stderr
    return lines[0]


def test_a_device_that_refuses_every_write(folder, tmp_path):
    run = run_convert(str(folder), "-o", str(tmp_path), "--jobs", "1", "--manifest", "/dev/full")
    assert run.returncode == 1
    assert one_line(run.stderr).startswith(
        "drawfilter: cannot write the manifest to /dev/full: No space left on device; "
        "0 of 4 drawings converted")


@pytest.fixture
def small_tmpfs(tmp_path):
    """A tmpfs of one 4 KiB page, where a write runs out part way."""
    mount = tmp_path / "fs"
    mount.mkdir()
    made = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4k", "tmpfs", str(mount)],
                          capture_output=True)
    if made.returncode != 0:
        pytest.skip("cannot mount a tmpfs here: %s" % made.stderr.decode().strip())
    try:
        yield mount
    finally:
        subprocess.run(["umount", "-l", str(mount)], check=True)


def test_a_full_filesystem_keeps_the_lines_whole(folder, tmp_path, small_tmpfs):
    manifest = small_tmpfs / "m.jsonl"
    # Earlier lines that leave 100 bytes: the first new line is cut short by the disk.
    earlier = json.dumps({"input": "/elsewhere/x.sgf", "status": "failed", "error": "x" * 3900})
    earlier += " " * (4096 - 100 - len(earlier) - 1) + "\n"
    manifest.write_text(earlier)
    run = run_convert(str(folder), "-o", str(tmp_path / "out"), "--jobs", "1",
                      "--manifest", str(manifest))
    assert run.returncode == 1
    assert "cannot write the manifest to %s: No space left on device; " % manifest \
        in one_line(run.stderr)
    assert manifest.read_text() == earlier


def test_a_closed_pipe_stops_the_batch(folder, tmp_path):
    command = [PYTHON, "-m", "drawfilter", "convert", "--no-progress", str(folder), "-o",
               str(tmp_path), "--jobs", "1"]
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True)
    process.stdout.close()  # the reader is gone before the first line
    stderr = process.stderr.read()
    assert process.wait(timeout=600) == 1
    assert one_line(stderr).startswith(
        "drawfilter: cannot write the manifest to standard output: the reader closed the "
        "pipe; 0 of 4 drawings converted")


def test_standard_output_closed_before_the_start(folder, tmp_path):
    command = [PYTHON, "-m", "drawfilter", "convert", "--no-progress", str(folder), "-o",
               str(tmp_path), "--jobs", "1"]
    run = subprocess.run(command, capture_output=False, stderr=subprocess.PIPE, text=True,
                         preexec_fn=lambda: os.close(1), timeout=600)
    assert run.returncode == 1
    assert one_line(run.stderr) == (
        "drawfilter: cannot write the manifest to standard output: Bad file descriptor")


def test_a_torn_last_line_is_ended_before_the_next(tmp_path):
    path = tmp_path / "m.jsonl"
    path.write_bytes(b'{"input": "a"}\n{"input": "b", "sta')
    manifest = Manifest(str(path))
    manifest.write('{"input": "c"}')
    manifest.close()
    assert path.read_bytes() == b'{"input": "a"}\n{"input": "b", "sta\n{"input": "c"}\n'
    assert sorted(convert.read_manifest(str(path))) == ["a", "c"]


def test_a_failure_never_displaces_work_that_stands(tmp_path):
    out = tmp_path / "a.png"
    out.write_bytes(b"x")
    converted = {"input": "/in/a.sgf", "output": str(out), "status": "converted",
                 "format": "png", "width": None, "dpi": None}
    failed = dict(converted, status="failed", error="cannot open")
    path = tmp_path / "m.jsonl"
    path.write_text(json.dumps(converted) + "\n" + json.dumps(failed) + "\n")
    assert convert.read_manifest(str(path))["/in/a.sgf"]["status"] == "converted"
    out.unlink()  # the output gone, the failure is the input's state
    assert convert.read_manifest(str(path))["/in/a.sgf"]["status"] == "failed"


def test_inputs_are_keyed_by_their_absolute_path(folder, tmp_path):
    """Relative inputs and output, resolved on the client: a re-run by absolute paths from
    elsewhere finds the work done."""
    manifest = tmp_path / "m.jsonl"
    local = tmp_path / "work"
    shutil.copytree(folder, local / "set")
    first = subprocess.run([PYTHON, "-m", "drawfilter", "convert", "--no-progress", "set", "-o",
                            "relout", "--jobs", "1", "--manifest", str(manifest)],
                           cwd=local, capture_output=True, text=True, timeout=600)
    assert first.returncode == 0, first.stderr
    lines = [json.loads(line) for line in manifest.read_text().splitlines()]
    assert sorted(line["input"] for line in lines) == [
        str(local / "set" / ("m%d.sgf" % i)) for i in range(4)]
    assert {line["output"] for line in lines} == {
        str(local / "relout" / ("m%d.png" % i)) for i in range(4)}
    again = run_convert(str(local / "set"), "-o", str(local / "relout"), "--manifest",
                        str(manifest))
    assert again.returncode == 0, again.stderr
    assert "(4 done before)" in again.stderr
    assert len(manifest.read_text().splitlines()) == 4
    expected = drawview("render", "-o", "-", "--format", "png",
                        str(folder / "m0.sgf")).stdout
    assert (local / "relout" / "m0.png").read_bytes() == expected


def test_messages_name_the_input_once_and_carry_drawviews_notes(tmp_path):
    """A whole drawing scaled down, one that lacks its end record (damaged, and scaled
    down), and a missing file: each said as drawview says it, the path once."""
    folder = tmp_path / "in"
    folder.mkdir()
    body = "version 1\nextent 0 0 32000 16000\nline from=10,20 to=30000,15000\n"
    for name, text in (("big", body + "end\n"), ("cut", body)):
        (tmp_path / name).write_text(text)
        drawview("make", str(tmp_path / name), "-o", str(folder / (name + ".sgf")))
    big, cut, missing = (str(folder / "big.sgf"), str(folder / "cut.sgf"),
                         str(tmp_path / "none.sgf"))
    said = {}
    for path in (big, cut):
        run = drawview("render", path, "-o", path[:-4] + ".png", check=False)
        said[path] = run.stderr.decode().splitlines()
        assert said[path][0].startswith("drawview: %s: scaled down to " % path), said
    assert said[cut][1].startswith("drawview: %s: no end record: " % cut), said
    run = run_convert(big, cut, missing, "-o", str(tmp_path / "out"), "--jobs", "1")
    assert run.returncode == 1
    expected = ["drawfilter: " + line[len("drawview: "):] for line in said[big] + said[cut]]
    expected.append("drawfilter: %s: cannot open: No such file or directory" % missing)
    assert sorted(run.stderr.splitlines()[:-1]) == sorted(expected)
    assert run.stderr.splitlines()[-1].endswith(", 1 damaged, 1 failed")
    lines = {json.loads(line)["input"]: json.loads(line) for line in run.stdout.splitlines()}
    assert lines[missing]["error"] == "cannot open: No such file or directory"
    for path in (big, cut):
        assert lines[path]["notes"] == [line[len("drawview: %s: " % path):]
                                        for line in said[path]]
    assert lines[cut]["status"] == "damaged"
    for name in ("big.png", "cut.png"):  # the damaged one written too, as drawview writes it
        assert (tmp_path / "out" / name).read_bytes() == (folder / name).read_bytes()
