"""The batch conversion: drawings to SVG, PNG or PDF on a Dask cluster, with a manifest.

``python3 -m drawfilter convert INPUT... -o OUT`` renders every input as ``drawview
render`` does, in tasks of a few inputs on Dask distributed: a local cluster of worker
processes by default, or an existing one with ``--scheduler``. Inputs and outputs are
fsspec paths. Each input gets one JSON Lines manifest line; a re-run with the same
manifest converts only what is not done yet.
"""

from __future__ import annotations

import argparse
import json
import logging
import os
import sys
import time
from typing import Dict, List, Optional

from . import _native
from ._api import FORMATS, MAX_DPI, MAX_PIXELS, MIN_DPI, render_outcome

EXIT_OK, EXIT_FAILED, EXIT_USAGE = 0, 1, 2

# Test-only: a worker that starts on an input of this file name exits at once, as one
# that crashed in native code or was killed for its memory would.
TEST_EXIT_ON = "DRAWFILTER_TEST_EXIT_ON"

CONVERTED, IN_PART, FAILED = "converted", "drawn in part", "failed"


def _fs(url: str):
    import fsspec
    return fsspec.core.url_to_fs(url)


def _is_local(fs) -> bool:
    from fsspec.implementations.local import LocalFileSystem
    return isinstance(fs, LocalFileSystem)


def expand_inputs(inputs: List[str]) -> List[str]:
    """The files the inputs stand for, by drawview's batch rule: a directory's regular
    files (sorted, not recursive) but those with an extension drawview writes, so that a
    run again in place takes the inputs the first run took; any other input as it is."""
    files = []
    for url in inputs:
        fs, path = _fs(url)
        if _is_local(fs) and "://" not in url:
            if os.path.isdir(url):
                files += sorted(os.path.join(url, name) for name in os.listdir(url)
                                if os.path.isfile(os.path.join(url, name))
                                and not _native.has_output_extension(name))
            else:
                files.append(url)
        elif fs.isdir(path):
            inside = sorted(e["name"] for e in fs.ls(path, detail=True) if e["type"] == "file"
                            and not _native.has_output_extension(e["name"].rsplit("/", 1)[-1]))
            files += [fs.unstrip_protocol(p) for p in inside]
        else:
            files.append(url)
    return files


def starts_as_drawing(url: str) -> bool:
    """Whether an input's first two bytes start a drawing; a file that cannot be read is
    none. Local files go through drawview's own open, which never waits on a FIFO."""
    fs, path = _fs(url)
    if _is_local(fs) and "://" not in url:
        return _native.starts_as_drawing(url)
    try:
        with fs.open(path, "rb") as f:
            first = f.read(2)
    except (OSError, ValueError):
        return False
    return _native.check_leading_bytes(first)[0] == _native.ReadStatus.OK


def claim_outputs(files: List[str], out_dir: str, fmt: str) -> List[Optional[str]]:
    """For each input, None when it may write its output, else why not: only drawings
    claim output names, by drawview's batch rule (a two-byte read of each input whose
    output name another input wants too)."""
    claims = [(url, output_path(out_dir, url, fmt)) for url in files]
    refusals = _native.claim_output_names(claims, lambda i: starts_as_drawing(files[i]))
    return [why or None for why in refusals]


def output_path(out_dir: str, url: str, fmt: str) -> str:
    """OUT/<name without its last extension>.<format>, as drawview names batch outputs."""
    name = url.rstrip("/").rsplit("/", 1)[-1]
    stem = os.path.splitext(name)[0] or name
    if "://" in out_dir:
        return out_dir.rstrip("/") + "/" + stem + "." + fmt
    return os.path.join(out_dir, stem + "." + fmt)


def convert_one(url: str, out: str, fmt: str, width: Optional[int], dpi: Optional[float]) -> Dict:
    """Converts one input on a worker and returns its manifest line.

    A local output is written by the native module as drawview writes its outputs; any
    other fsspec path gets the whole output in one call.
    """
    hook = os.environ.get(TEST_EXIT_ON)
    if hook and os.path.basename(url) in hook.split(","):
        os._exit(70)
    start = time.perf_counter()
    line = {"input": url, "output": out, "status": FAILED, "error": None, "bytes_in": 0,
            "bytes_out": 0}
    try:
        fs_in, path_in = _fs(url)
        source = path_in if _is_local(fs_in) else fs_in.cat_file(path_in)
        fs_out, path_out = _fs(out)
        if _is_local(fs_out):
            outcome = render_outcome(source, fmt, width, dpi, path=path_out)
        else:
            outcome = render_outcome(source, fmt, width, dpi)
            if outcome.data is not None:
                fs_out.pipe_file(path_out, outcome.data)
        line.update(status=outcome.status, error=outcome.error, bytes_in=outcome.bytes_in,
                    bytes_out=outcome.bytes_out if outcome.status != FAILED else 0)
    except Exception as e:  # a bad file fails its own line, never the batch
        line["error"] = "%s: %s" % (type(e).__name__, e)
    line["seconds"] = round(time.perf_counter() - start, 6)
    return line


def convert_chunk(jobs: List, fmt: str, width: Optional[int], dpi: Optional[float]) -> List[Dict]:
    """Converts a few inputs in one task, so that Dask's cost per task is shared."""
    return [convert_one(url, out, fmt, width, dpi) for url, out in jobs]


# Inputs per task: at most this many, and few enough to give every worker thread eight
# tasks, so that the load stays even and the progress bar moves.
CHUNK_MAX = 8


def chunk_size(inputs: int, threads: int) -> int:
    return max(1, min(CHUNK_MAX, inputs // (8 * max(1, threads))))


def _options(args) -> Dict:
    return {"format": args.format, "width": args.width, "dpi": args.dpi}


def read_manifest(path: str) -> Dict[str, Dict]:
    """The latest line of each input in a manifest (a torn last line is passed over)."""
    latest = {}
    try:
        with open(path, encoding="utf-8") as f:
            for text in f:
                try:
                    line = json.loads(text)
                except ValueError:
                    continue
                if isinstance(line, dict) and "input" in line:
                    latest[line["input"]] = line
    except FileNotFoundError:
        pass
    return latest


def _done(line: Optional[Dict], out: str, options: Dict) -> bool:
    """Whether a manifest line stands for this input's work: converted (or drawn in part,
    which a second run would draw alike) with the same options, and its output still there."""
    if line is None or line.get("status") not in (CONVERTED, IN_PART) or line.get("output") != out:
        return False
    if any(line.get(k) != v for k, v in options.items()):
        return False
    fs, path = _fs(out)
    return fs.exists(path)


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog="python3 -m drawfilter",
        description="Structured Graphics Format drawings from the command line.")
    sub = parser.add_subparsers(dest="command", required=True)
    c = sub.add_parser(
        "convert", help="render drawings as SVG, PNG or PDF on a Dask cluster",
        description="Renders every input into OUT/<name>.<format> as drawview render does, "
                    "in Dask tasks of a few inputs. Exit status: 0 all converted, 1 an input failed "
                    "or was drawn in part, 2 usage.")
    c.add_argument("inputs", nargs="+", metavar="INPUT",
                   help="drawings or directories of drawings (fsspec paths)")
    c.add_argument("-o", "--output", required=True, metavar="OUT",
                   help="the output directory (an fsspec path)")
    c.add_argument("--format", choices=FORMATS, default="png", help="default: png")
    c.add_argument("--width", type=int, help="raster width in pixels")
    c.add_argument("--dpi", type=float, help="raster resolution (default 96)")
    c.add_argument("--scheduler", metavar="ADDRESS",
                   help="an existing cluster's scheduler (tcp://HOST:PORT); "
                        "default: a local cluster")
    c.add_argument("--workers", type=int, metavar="N",
                   help="worker processes of the local cluster (default: the cores)")
    c.add_argument("--manifest", metavar="FILE",
                   help="append the JSON Lines manifest to FILE, and skip what it says is "
                        "done (default: the lines go to standard output)")
    c.add_argument("--no-progress", action="store_true", help="no progress bar")
    return parser


class _Books:
    """The client's record of the batch: lines written, failures reported, the counts."""

    def __init__(self, manifest, options, progress):
        self.manifest = manifest
        self.options = options
        self.progress = progress
        self.counts = {CONVERTED: 0, IN_PART: 0, FAILED: 0}

    def record(self, line: Dict):
        line = dict(line, **self.options)
        self.counts[line["status"]] += 1
        self.manifest.write(json.dumps(line) + "\n")
        self.manifest.flush()
        if line["status"] != CONVERTED:
            self.say("%s: %s%s" % (line["input"], "" if line["status"] == FAILED else
                                   "drawn in part: ", line["error"]))
        self.progress.update(1)

    def say(self, message):
        self.progress.write("drawfilter: " + message, file=sys.stderr)


def _keep_malloc_tuning():
    """Leaves glibc's malloc its own tuning in the local workers.

    Dask starts workers with MALLOC_TRIM_THRESHOLD_ set, which also turns off glibc's
    dynamic mmap threshold: then every page buffer the renderer makes (megabytes, one
    per drawing) is mapped, faulted in and unmapped again, about a tenth of the time of
    a drawing. Left alone, glibc keeps such buffers in the heap after the first few.
    """
    import dask
    environ = dict(dask.config.get("distributed.nanny.pre-spawn-environ", {}))
    environ.pop("MALLOC_TRIM_THRESHOLD_", None)
    dask.config.set({"distributed.nanny.pre-spawn-environ": environ})


def _client(args):
    import dask
    from distributed import Client, LocalCluster
    if args.scheduler:
        return Client(args.scheduler), None
    # A worker's death fails the tasks that were on it at once: the client resubmits
    # them itself, so that an input that kills workers is found and stopped.
    dask.config.set({"distributed.scheduler.allowed-failures": 0})
    _keep_malloc_tuning()
    # One thread per process: a drawing that crashes native code takes only its own
    # process down (and the few tasks queued on it, which are resubmitted).
    cluster = LocalCluster(n_workers=args.workers or os.cpu_count() or 1, threads_per_worker=1,
                           processes=True, dashboard_address=None,
                           silence_logs=logging.CRITICAL,
                           # The shuffle extension (unused here) fails an assertion when a
                           # restarted worker closes, which only litters stderr.
                           extensions={})
    return Client(cluster), cluster


def _run(client, jobs, args, books):
    from distributed import as_completed
    from distributed.scheduler import KilledWorker
    fmt, width, dpi = args.format, args.width, args.dpi
    urls = [j[0] for j in jobs]
    outs = [j[1] for j in jobs]
    size = chunk_size(len(jobs), sum(client.nthreads().values()))
    chunks = [list(range(i, min(i + size, len(jobs)))) for i in range(0, len(jobs), size)]
    futures = client.map(convert_chunk, [[jobs[i] for i in c] for c in chunks], fmt=fmt,
                         width=width, dpi=dpi, pure=False)
    index = {f.key: c for f, c in zip(futures, chunks)}
    suspects = []
    # Results come gathered in batches, in the background: one round trip per finished
    # task would cap the batch at the client's pace.
    done = as_completed(futures, with_results=True, raise_errors=False)
    for batch in done.batches():
        for future, result in batch:
            chunk = index[future.key]
            if future.status == "finished":
                for line in result:
                    books.record(line)
                future.release()
                continue
            if future.status == "error" and isinstance(result, tuple):
                result = result[1]  # an error comes as (type, exception, traceback)
            if isinstance(result, KilledWorker):
                suspects += chunk  # which of them did it is found alone
            else:
                for i in chunk:
                    books.record(_failed(jobs[i], "%s: %s" % (type(result).__name__, result)))
            future.release()
    # Each input whose worker died is tried once more alone, so a death now is its own.
    for i in suspects:
        future = client.submit(convert_one, urls[i], outs[i], fmt=fmt, width=width, dpi=dpi,
                               pure=False)
        try:
            books.record(future.result())
        except KilledWorker:
            books.record(_failed(jobs[i], "the worker converting it died twice (a crash or "
                                          "an out-of-memory kill)"))
        except Exception as e:
            books.record(_failed(jobs[i], "%s: %s" % (type(e).__name__, e)))
        future.release()


def _failed(job, error):
    return {"input": job[0], "output": job[1], "status": FAILED, "error": error, "bytes_in": 0,
            "bytes_out": 0, "seconds": 0.0}


def main(argv=None) -> int:
    parser = _parser()
    args = parser.parse_args(argv)
    if args.width is not None and not 1 <= args.width <= MAX_PIXELS:
        parser.error("--width must be 1 to %d" % MAX_PIXELS)
    if args.dpi is not None and not MIN_DPI <= args.dpi <= MAX_DPI:
        parser.error("--dpi must be %g to %g" % (MIN_DPI, MAX_DPI))
    if args.workers is not None and (args.workers < 1 or args.scheduler):
        parser.error("--workers takes a positive count, for the local cluster only")
    if "-" in args.inputs or args.output == "-":
        parser.error("a batch reads files and writes into a directory, not standard streams")

    from tqdm import tqdm

    options = _options(args)
    files = expand_inputs(args.inputs)
    fs_out, out_root = _fs(args.output)
    try:
        fs_out.makedirs(out_root, exist_ok=True)
    except OSError as e:
        print("drawfilter: cannot create the output directory %s: %s" % (args.output, e),
              file=sys.stderr)
        return EXIT_FAILED

    previous = read_manifest(args.manifest) if args.manifest else {}
    manifest = open(args.manifest, "a", encoding="utf-8") if args.manifest else sys.stdout
    progress = tqdm(total=len(files), unit="drawing", file=sys.stderr, dynamic_ncols=True,
                    disable=args.no_progress or not sys.stderr.isatty())
    books = _Books(manifest, options, progress)
    jobs, skipped = [], 0
    for url, refusal in zip(files, claim_outputs(files, args.output, args.format)):
        out = output_path(args.output, url, args.format)
        if refusal:  # two drawings of one name would write one output
            books.record(_failed((url, out), refusal))
            continue
        if _local_same_file(url, out):
            books.record(_failed((url, out), "its output %s is the input itself" % out))
            continue
        line = previous.get(url)
        if _done(line, out, options):
            books.counts[line["status"]] += 1
            skipped += 1
            progress.update(1)
            continue
        jobs.append((url, out))

    client = cluster = None
    try:
        if jobs:
            client, cluster = _client(args)
            _run(client, jobs, args, books)
    finally:
        progress.close()
        if client is not None:
            client.close()
        if cluster is not None:
            cluster.close()
        if manifest is not sys.stdout:
            manifest.close()

    c = books.counts
    summary = "%d of %d drawings converted to %s" % (c[CONVERTED], len(files), args.output)
    if skipped:
        summary += " (%d done before)" % skipped
    if c[IN_PART]:
        summary += ", %d drawn in part" % c[IN_PART]
    if c[FAILED]:
        summary += ", %d failed" % c[FAILED]
    print("drawfilter: " + summary, file=sys.stderr)
    return EXIT_OK if c[IN_PART] == 0 and c[FAILED] == 0 else EXIT_FAILED


def _local_same_file(url: str, out: str) -> bool:
    fs_in, path_in = _fs(url)
    fs_out, path_out = _fs(out)
    if not (_is_local(fs_in) and _is_local(fs_out)):
        return False
    try:
        return os.path.samefile(path_in, path_out)
    except OSError:
        return False
