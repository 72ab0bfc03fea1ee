"""python3 -m drawfilter convert: a local cluster over a hundred drawings with bad files and
a worker-killing one, the manifest, outputs against drawview's batch, and re-runs."""

import json
import os
import pathlib
import shutil

import pytest

from conftest import drawview, run_convert
from drawfilter import convert

BAD = {"junk.sgf": b"no drawing here\n" * 20, "empty.sgf": b"", "zeros.sgf": bytes(64)}


def manifest_lines(path):
    return [json.loads(line) for line in pathlib.Path(path).read_text().splitlines()]


@pytest.fixture(scope="module")
def batch(drawings, tmp_path_factory):
    """A folder of 97 good drawings (one the test hook makes a worker exit on) and bad files."""
    root = tmp_path_factory.mktemp("batch")
    folder = root / "in"
    folder.mkdir()
    sources = sorted(drawings.values())
    for i in range(96):
        shutil.copy(sources[i % len(sources)], folder / ("d%03d.sgf" % i))
    shutil.copy(sources[0], folder / "poison.sgf")
    for name, data in BAD.items():
        (folder / name).write_bytes(data)
    (folder / "nested").mkdir()  # a directory inside is not an input
    expected = root / "drawview"
    drawview("render", "--jobs", "2", "--width", "120", "-o", str(expected), str(folder),
             check=False)
    return root, folder, expected


def test_cluster_batch_manifest_and_rerun(batch):
    root, folder, expected = batch
    out, manifest = root / "out", root / "manifest.jsonl"
    inputs = sorted(str(p) for p in folder.iterdir() if p.is_file())
    assert len(inputs) == 100
    run = run_convert(str(folder), "-o", str(out), "--width", "120", "--workers", "3",
                      "--manifest", str(manifest), env={convert.TEST_EXIT_ON: "poison.sgf"})
    assert run.returncode == 1, run.stderr
    lines = manifest_lines(manifest)
    assert sorted(line["input"] for line in lines) == inputs
    by_name = {os.path.basename(line["input"]): line for line in lines}
    for name in BAD:
        assert by_name[name]["status"] == "failed" and by_name[name]["error"], name
        assert not (out / name.replace(".sgf", ".png")).exists()
    assert by_name["junk.sgf"]["error"].startswith("not a drawing")
    assert by_name["poison.sgf"]["status"] == "failed"
    assert "died twice" in by_name["poison.sgf"]["error"]
    converted = [line for line in lines if line["status"] == "converted"]
    assert len(converted) == 96
    for line in converted:
        output = pathlib.Path(line["output"])
        assert output.parent == out and output.suffix == ".png"
        data = output.read_bytes()
        assert data == (expected / output.name).read_bytes(), output.name
        assert line["bytes_out"] == len(data)
        assert line["bytes_in"] == os.path.getsize(line["input"])
        assert (line["format"], line["width"], line["dpi"]) == ("png", 120, None)
        assert line["error"] is None and line["seconds"] >= 0
    assert "poison.sgf" in run.stderr and "96 of 100 drawings converted" in run.stderr

    # Again without the hook, one output gone: that one and the failed ones are redone.
    (out / "d007.png").unlink()
    kept = (out / "d008.png").stat().st_mtime_ns
    again = run_convert(str(folder), "-o", str(out), "--width", "120", "--workers", "3",
                        "--manifest", str(manifest))
    assert again.returncode == 1, again.stderr
    new = manifest_lines(manifest)[len(lines):]
    assert sorted(os.path.basename(line["input"]) for line in new) == [
        "d007.sgf", "empty.sgf", "junk.sgf", "poison.sgf", "zeros.sgf"]
    status = {os.path.basename(line["input"]): line["status"] for line in new}
    assert status["poison.sgf"] == status["d007.sgf"] == "converted"
    assert (out / "d007.png").read_bytes() == (expected / "d007.png").read_bytes()
    assert (out / "d008.png").stat().st_mtime_ns == kept
    assert "97 of 100 drawings converted" in again.stderr


def test_file_urls_and_standard_output(batch, tmp_path):
    _, folder, expected = batch
    small = tmp_path / "small"
    small.mkdir()
    for name in ("d001.sgf", "d002.sgf"):
        shutil.copy(folder / name, small / name)
    run = run_convert("file://" + str(small), "-o", "file://" + str(tmp_path / "out"),
                      "--width", "120", "--workers", "1")
    assert run.returncode == 0, run.stderr
    lines = [json.loads(line) for line in run.stdout.splitlines()]
    assert [line["status"] for line in lines] == ["converted", "converted"]
    for name in ("d001.png", "d002.png"):
        assert (tmp_path / "out" / name).read_bytes() == (expected / name).read_bytes()


def test_other_filesystems_get_the_output_whole(batch):
    """A non-local fsspec path: the input read and the output written by one call each."""
    import fsspec
    _, folder, expected = batch
    memory = fsspec.filesystem("memory")
    memory.pipe_file("/in/d003.sgf", (folder / "d003.sgf").read_bytes())
    line = convert.convert_one("memory://in/d003.sgf", "memory://out/d003.png", "png", 120, None)
    assert line["status"] == "converted", line
    assert memory.cat_file("/out/d003.png") == (expected / "d003.png").read_bytes()
    failed = convert.convert_one("memory://in/none.sgf", "memory://out/none.png", "png", None,
                                 None)
    assert failed["status"] == "failed" and "FileNotFoundError" in failed["error"]


def test_resume_needs_the_same_options_and_the_output(tmp_path):
    out = tmp_path / "a.png"
    out.write_bytes(b"x")
    manifest = tmp_path / "m.jsonl"
    line = {"input": "a.sgf", "output": str(out), "status": "converted", "format": "png",
            "width": None, "dpi": None}
    manifest.write_text(json.dumps(line) + "\n" + '{"input": "a.sgf", "outp')  # torn last line
    read = convert.read_manifest(str(manifest))
    options = {"format": "png", "width": None, "dpi": None}
    assert convert._done(read["a.sgf"], str(out), options)
    assert not convert._done(read["a.sgf"], str(out), dict(options, width=300))
    assert not convert._done(dict(line, status="failed"), str(out), options)
    out.unlink()
    assert not convert._done(read["a.sgf"], str(out), options)


@pytest.mark.parametrize("args", [
    [], ["x.sgf"], ["x.sgf", "-o", "o", "--width", "0"], ["x.sgf", "-o", "o", "--format", "gif"],
    ["-", "-o", "o"], ["x.sgf", "-o", "o", "--scheduler", "tcp://h:1", "--workers", "2"],
    ["x.sgf", "-o", "o", "--jobs", "0"],
    ["x.sgf", "-o", "o", "--scheduler", "tcp://h:1", "--jobs", "2"],
    ["x.sgf", "-o", "o", "--tls-cert", "c.pem"], ["x.sgf", "-o", "o", "--dashboard", "70000"],
    ["x.sgf", "-o", "o", "--scheduler", "tcp://h:1", "--dashboard"],
    ["x.sgf", "-o", "o", "--stall-timeout", "0"],
])
def test_usage_errors(args):
    assert run_convert(*args).returncode == 2


@pytest.mark.filterwarnings("ignore:make_current is deprecated")
def test_existing_cluster_with_its_own_retries(batch, tmp_path, monkeypatch):
    """--scheduler: the cluster keeps Dask's default of 3 retries for a task whose worker
    died; the innocents still complete and the killer still ends failed."""
    import logging

    from distributed import LocalCluster
    _, folder, expected = batch
    small = tmp_path / "small"
    small.mkdir()
    for name in ("d010.sgf", "d011.sgf", "d012.sgf", "d013.sgf", "poison.sgf"):
        shutil.copy(folder / name, small / name)
    monkeypatch.setenv(convert.TEST_EXIT_ON, "poison.sgf")  # the workers inherit it
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                      dashboard_address=None, silence_logs=logging.CRITICAL,
                      extensions={}) as cluster:
        run = run_convert(str(small), "-o", str(tmp_path / "out"), "--width", "120",
                          "--scheduler", cluster.scheduler_address)
    assert run.returncode == 1, run.stderr
    status = {os.path.basename(json.loads(line)["input"]): json.loads(line)["status"]
              for line in run.stdout.splitlines()}
    assert status == {"d010.sgf": "converted", "d011.sgf": "converted",
                      "d012.sgf": "converted", "d013.sgf": "converted", "poison.sgf": "failed"}
    for name in ("d010.png", "d013.png"):
        assert (tmp_path / "out" / name).read_bytes() == (expected / name).read_bytes()


def test_inputs_by_drawviews_batch_rule(batch, tmp_path):
    """Sibling outputs are no inputs, a run again in place does what the first did, and a
    non-drawing never takes a drawing's output name; drawview's batch agrees on each."""
    _, folder, _ = batch
    place = tmp_path / "place"
    place.mkdir()
    for name in ("a.sgf", "b.sgf"):
        shutil.copy(folder / ("d00%d.sgf" % (name == "b.sgf")), place / name)
    drawview("render", "-o", str(place), str(place))  # a.png and b.png beside the drawings
    made = {name: (place / name).read_bytes() for name in ("a.png", "b.png")}
    for run in range(2):
        result = run_convert(str(place), "-o", str(place), "--workers", "1")
        assert result.returncode == 0, (run, result.stderr)
        assert "2 of 2 drawings converted" in result.stderr
        assert {name: (place / name).read_bytes() for name in made} == made
    # a.bak sorts first and shares a.sgf's stem, but it is no drawing.
    (place / "a.bak").write_bytes(b"an editor's backup\n")
    for command in (lambda: run_convert(str(place), "-o", str(tmp_path / "out"), "--workers",
                                        "1"),
                    lambda: drawview("render", "-o", str(tmp_path / "dv"), str(place),
                                     check=False)):
        result = command()
        err = result.stderr if isinstance(result.stderr, str) else result.stderr.decode()
        assert result.returncode == 1, err
        assert "2 of 3 drawings converted" in err and "1 failed" in err, err
        assert "a.bak: not a drawing" in err and "already that of" not in err, err
    assert (tmp_path / "out" / "a.png").read_bytes() == made["a.png"]
    assert (tmp_path / "dv" / "a.png").read_bytes() == made["a.png"]


def test_the_input_rule_on_other_filesystems(batch):
    """A remote listing by the same rule: outputs are no inputs, and where two inputs want
    one name each is read for two bytes, so that only the drawing claims it."""
    import fsspec
    _, folder, _ = batch
    memory = fsspec.filesystem("memory")
    drawing = (folder / "d004.sgf").read_bytes()
    for name, data in (("a.sgf", drawing), ("a.bak", b"a backup"), ("a.PNG", b"\x89PNG"),
                       ("b.svg", b"<svg/>"), ("c.sgf", drawing), ("c.old", drawing)):
        memory.pipe_file("/rule/" + name, data)
    files = convert.expand_inputs(["memory://rule"])
    assert files == ["memory:///rule/a.bak", "memory:///rule/a.sgf", "memory:///rule/c.old",
                     "memory:///rule/c.sgf"]
    assert convert.claim_outputs(files, "memory://out", "png") == [
        None, None, None,
        "its output memory://out/c.png is already that of memory:///rule/c.old"]
