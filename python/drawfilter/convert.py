"""The batch conversion: drawings to SVG, PNG or PDF on a Dask cluster, with a manifest.

``python3 -m drawfilter convert INPUT... -o OUT`` renders every input as ``drawview
render`` does, in tasks of a few inputs on Dask distributed: a local cluster of worker
processes by default, or an existing one with ``--scheduler``. Inputs and outputs are
fsspec paths. Each input gets one JSON Lines manifest line; a re-run with the same
manifest converts only what is not done yet.
"""

from __future__ import annotations

import argparse
import asyncio
import json
import os
import sys
import time
from typing import Dict, List, Optional

from . import __version__, _native
from ._api import FORMATS, MAX_DPI, MAX_PIXELS, MIN_DPI, render_outcome
from ._cluster import STALL_TIMEOUT, Stop, Watch, check_workers, connect
from ._manifest import Manifest, ManifestError

EXIT_OK, EXIT_FAILED, EXIT_USAGE = 0, 1, 2

# Test-only: a worker that starts on an input of this file name exits at once, as one
# that crashed in native code or was killed for its memory would.
TEST_EXIT_ON = "DRAWFILTER_TEST_EXIT_ON"

CONVERTED, IN_PART, DAMAGED, FAILED = "converted", "drawn in part", "damaged", "failed"
# Written outputs: a damaged drawing is drawn from its whole records, as drawview does,
# and a second run would draw it alike.
WRITTEN = (CONVERTED, IN_PART, DAMAGED)


def _fs(url: str):
    import fsspec
    return fsspec.core.url_to_fs(url)


def _is_local(fs) -> bool:
    from fsspec.implementations.local import LocalFileSystem
    return isinstance(fs, LocalFileSystem)


def canonical(url: str) -> str:
    """The form an input or output is known by everywhere: an absolute local path (the
    workers' working directory is not the client's), or a URL as fsspec spells it. The
    manifest and the resume key on it, so that the same file is one input however typed."""
    if "://" not in url:
        return os.path.abspath(url)
    fs, path = _fs(url)
    return fs.unstrip_protocol(path)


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
    line = {"input": url, "output": out, "status": FAILED, "error": None, "notes": [],
            "bytes_in": 0, "bytes_out": 0}
    path_in = url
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
        line.update(status=outcome.status, error=_cause(outcome.error, url, path_in),
                    notes=outcome.notes, bytes_in=outcome.bytes_in,
                    bytes_out=outcome.bytes_out if outcome.status != FAILED else 0)
    except Exception as e:  # a bad file fails its own line, never the batch
        line["error"] = "%s: %s" % (type(e).__name__, e)
    line["seconds"] = round(time.perf_counter() - start, 6)
    return line


def _cause(error: Optional[str], *names: str) -> Optional[str]:
    """An error without the input's name in front: the manifest line and the message name
    the input once, themselves."""
    for name in names:
        if error and error.startswith(name + ": "):
            return error[len(name) + 2:]
    return error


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


def _stands(line: Dict) -> bool:
    """A line of written work (converted, drawn in part, damaged) whose output is still
    there."""
    if line.get("status") not in WRITTEN or not isinstance(line.get("output"), str):
        return False
    try:
        fs, path = _fs(line["output"])
        return fs.exists(path)
    except Exception:
        return False


def read_manifest(path: str) -> Dict[str, Dict]:
    """The latest line of each input in a manifest (a torn last line is passed over). A
    failed line never displaces a converted one whose output is still there: a re-run that
    failed (with other options, or an input it could not reach) leaves that work done."""
    latest = {}
    # Only a regular file holds earlier lines: a device or a pipe (/dev/full reads as
    # endless zeros) is only written to.
    if not os.path.isfile(path):
        return latest
    with open(path, encoding="utf-8", errors="replace") as f:
        for text in f:
            try:
                line = json.loads(text)
            except ValueError:
                continue
            if not isinstance(line, dict) or not isinstance(line.get("input"), str):
                continue
            before = latest.get(line["input"])
            if line.get("status") == FAILED and before is not None and _stands(before):
                continue
            latest[line["input"]] = line
    return latest


def _done(line: Optional[Dict], out: str, options: Dict) -> bool:
    """Whether a manifest line stands for this input's work: converted (or drawn in part,
    or damaged, which a second run would draw alike) with the same options, and its output
    still there."""
    if line is None or line.get("status") not in WRITTEN or line.get("output") != out:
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
    c.add_argument("-o", "--output", metavar="OUT",
                   help="the output directory (an fsspec path); not with --check")
    c.add_argument("--check", action="store_true",
                   help="render nothing: read each input here and write its verdict (whole, "
                        "damaged or failed, as drawview check says it) into the manifest")
    c.add_argument("--format", choices=FORMATS, default="png", help="default: png")
    c.add_argument("--width", type=int, help="raster width in pixels")
    c.add_argument("--dpi", type=float, help="raster resolution (default 96)")
    c.add_argument("--scheduler", metavar="ADDRESS",
                   help="an existing cluster's scheduler (tcp://HOST:PORT or tls://HOST:PORT); "
                        "default: a local cluster on the loopback")
    c.add_argument("--jobs", "--workers", dest="jobs", type=int, metavar="N",
                   help="worker processes of the local cluster (default: the cores)")
    c.add_argument("--dashboard", type=int, nargs="?", const=0, metavar="PORT",
                   help="serve the local cluster's dashboard on 127.0.0.1:PORT "
                        "(default: a free port; off without this flag)")
    c.add_argument("--stall-timeout", type=float, default=STALL_TIMEOUT, metavar="SECONDS",
                   help="stop when no worker has been there, or none has held a task, for "
                        "this long while drawings wait (default: %g)" % STALL_TIMEOUT)
    c.add_argument("--tls-ca-file", metavar="FILE",
                   help="TLS: the certificate authority of a tls:// scheduler "
                        "(default: Dask's configuration)")
    c.add_argument("--tls-cert", metavar="FILE", help="TLS: the client's certificate")
    c.add_argument("--tls-key", metavar="FILE",
                   help="TLS: the client's private key (if not in --tls-cert)")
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
        self.counts = {CONVERTED: 0, IN_PART: 0, DAMAGED: 0, FAILED: 0}
        self.recorded = 0

    def record(self, line: Dict):
        line = dict(line, **self.options)
        # Written first: a line the manifest refused is not counted as done.
        self.manifest.write(json.dumps(line) + "\n")
        self.counts[line["status"]] += 1
        self.recorded += 1
        notes = line.get("notes") or []
        if line["status"] == FAILED:
            self.say("%s: %s" % (line["input"], line["error"]))
        elif line["status"] in (IN_PART, DAMAGED) and not notes:
            self.say("%s: %s: %s" % (line["input"], line["status"], line["error"]))
        for note in notes:  # as drawview says them: scaled down, drawn in part, left out
            self.say("%s: %s" % (line["input"], note))
        self.progress.update(1)

    def say(self, message):
        self.progress.write("drawfilter: " + message, file=sys.stderr)


def _run(client, jobs, args, books, threads=None):
    """Converts the jobs on the client's cluster, recording every line in the books.

    Raises Stop (the pending tasks cancelled) when no worker serves the batch for the
    stall timeout, or when the manifest refuses a line."""
    futures = []
    try:
        _convert(client, jobs, args, books, threads, futures)
    except (Stop, ManifestError):
        client.cancel([f for f in futures if not f.done()])
        raise


def _wait(future, watch, pending):
    """A future's result, the watch consulted while it is not there."""
    while True:
        try:
            return future.result(timeout=0.25)
        except TimeoutError:
            watch.check(pending())


def _convert(client, jobs, args, books, threads, futures):
    from distributed import as_completed
    from distributed.scheduler import KilledWorker
    fmt, width, dpi = args.format, args.width, args.dpi
    urls = [j[0] for j in jobs]
    outs = [j[1] for j in jobs]
    if threads is None:
        threads = sum(client.nthreads().values())
    size = chunk_size(len(jobs), threads)
    chunks = [list(range(i, min(i + size, len(jobs)))) for i in range(0, len(jobs), size)]
    futures += client.map(convert_chunk, [[jobs[i] for i in c] for c in chunks], fmt=fmt,
                          width=width, dpi=dpi, pure=False)
    index = {f.key: c for f, c in zip(futures, chunks)}
    suspects = []
    watch = Watch(client, getattr(args, "stall_timeout", STALL_TIMEOUT))
    recorded = books.recorded

    def pending():
        return len(jobs) - (books.recorded - recorded)

    # Results come gathered in batches, in the background: one round trip per finished
    # task would cap the batch at the client's pace.
    done = as_completed(futures, with_results=True, raise_errors=False)
    while not done.is_empty():
        batch = done.next_batch(block=False)
        if not batch:
            watch.check(pending())
            time.sleep(0.01)
            continue
        watch.progress()
        for future, result in batch:
            chunk = index[future.key]
            if future.status == "finished":
                for line in result:
                    books.record(line)
                future.release()
                continue
            # A chunk never fails for its inputs' own faults (each gets its line), so any
            # error of the task is the cluster's: its worker died (KilledWorker), or died
            # holding the result, which is then lost or cancelled. Which input, if any,
            # was to blame is found alone.
            suspects += chunk
            future.release()
    # Each input whose worker died is tried once more alone, so a death now is its own.
    for i in suspects:
        future = client.submit(convert_one, urls[i], outs[i], fmt=fmt, width=width, dpi=dpi,
                               pure=False)
        futures.append(future)
        try:
            books.record(_wait(future, watch, pending))
        except (Stop, ManifestError):
            raise
        except KilledWorker:
            books.record(_failed(jobs[i], "the worker converting it died twice (a crash or "
                                          "an out-of-memory kill)"))
        except (Exception, asyncio.CancelledError) as e:  # a lost result comes cancelled
            books.record(_failed(jobs[i], "%s: %s" % (type(e).__name__, e)))
        future.release()


def _failed(job, error):
    return {"input": job[0], "output": job[1], "status": FAILED, "error": error, "notes": [],
            "bytes_in": 0, "bytes_out": 0, "seconds": 0.0}


def main(argv=None) -> int:
    parser = _parser()
    args = parser.parse_args(argv)
    if args.width is not None and not 1 <= args.width <= MAX_PIXELS:
        parser.error("--width must be 1 to %d" % MAX_PIXELS)
    if args.dpi is not None and not MIN_DPI <= args.dpi <= MAX_DPI:
        parser.error("--dpi must be %g to %g" % (MIN_DPI, MAX_DPI))
    if args.jobs is not None and (args.jobs < 1 or args.scheduler):
        parser.error("--jobs takes a positive count, for the local cluster only")
    if args.dashboard is not None and (args.scheduler or not 0 <= args.dashboard <= 65535):
        parser.error("--dashboard takes a port (0 to 65535), for the local cluster only")
    if not args.stall_timeout > 0:
        parser.error("--stall-timeout takes a positive number of seconds")
    if (args.tls_ca_file or args.tls_cert or args.tls_key) and not args.scheduler:
        parser.error("--tls-ca-file, --tls-cert and --tls-key are for a --scheduler")
    if args.check == (args.output is not None):
        parser.error("convert needs -o OUT, or --check without it")
    if "-" in args.inputs or args.output == "-":
        parser.error("a batch reads files and writes into a directory, not standard streams")
    if args.check:
        return _check_inputs(args)

    from tqdm import tqdm

    options = _options(args)
    # The workers resolve paths in their own working directories: every path goes to them,
    # and into the manifest, absolute.
    args.inputs = [canonical(url) for url in args.inputs]
    args.output = canonical(args.output)
    files = expand_inputs(args.inputs)
    fs_out, out_root = _fs(args.output)
    try:
        fs_out.makedirs(out_root, exist_ok=True)
    except OSError as e:
        print("drawfilter: cannot create the output directory %s: %s" % (args.output, e),
              file=sys.stderr)
        return EXIT_FAILED

    try:
        previous = read_manifest(args.manifest) if args.manifest else {}
    except OSError as e:
        print("drawfilter: cannot read the manifest %s: %s" % (args.manifest, e.strerror or e),
              file=sys.stderr)
        return EXIT_FAILED
    try:
        manifest = Manifest(args.manifest)
    except ManifestError as e:
        print("drawfilter: %s" % e, file=sys.stderr)
        return EXIT_FAILED
    progress = tqdm(total=len(files), unit="drawing", file=sys.stderr, dynamic_ncols=True,
                    disable=args.no_progress or not sys.stderr.isatty())
    books = _Books(manifest, options, progress)
    stopped, skipped = None, 0
    client = cluster = None
    try:
        jobs, skipped = _plan(files, args, options, previous, books, progress)
        if jobs:
            client, cluster = connect(args)
            threads = check_workers(client, __version__, args.stall_timeout)
            _run(client, jobs, args, books, threads)
    except (Stop, ManifestError) as e:
        stopped = str(e)
        if isinstance(e, ManifestError):
            manifest.abandon()
    finally:
        progress.close()
        if client is not None:
            client.close()
        if cluster is not None:
            cluster.close()
        manifest.close()

    c = books.counts
    summary = "%d of %d drawings converted to %s" % (c[CONVERTED], len(files), args.output)
    if skipped:
        summary += " (%d done before)" % skipped
    if c[IN_PART]:
        summary += ", %d drawn in part" % c[IN_PART]
    if c[DAMAGED]:
        summary += ", %d damaged" % c[DAMAGED]
    if c[FAILED]:
        summary += ", %d failed" % c[FAILED]
    left = len(files) - sum(c.values())
    if left:
        summary += ", %d not done" % left
    # A stopped batch says why and how far it came in one line.
    print("drawfilter: " + (stopped + "; " if stopped else "") + summary, file=sys.stderr)
    return EXIT_OK if c[CONVERTED] == len(files) else EXIT_FAILED


def _plan(files, args, options, previous, books, progress):
    """The inputs still to convert, as (input, output) jobs, and how many were done before.
    Inputs that cannot be converted (two of one output name, an output that is the input
    itself) get their failed lines here."""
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
    return jobs, skipped


def _check_inputs(args) -> int:
    """convert --check: every input read, not rendered, here in the client (a check costs a
    read, far less than a task's round trip), its verdict a manifest line."""
    from ._inspect import check as check_drawing
    files = expand_inputs([canonical(url) for url in args.inputs])
    manifest = open(args.manifest, "a", encoding="utf-8") if args.manifest else sys.stdout
    counts = {"whole": 0, DAMAGED: 0, FAILED: 0}
    try:
        for url in files:
            start = time.perf_counter()
            line = {"input": url, "output": None, "status": FAILED, "error": None,
                    "bytes_in": 0, "check": True}
            try:
                fs, path = _fs(url)
                source = path if _is_local(fs) else fs.cat_file(path)
                verdict = check_drawing(source)
                line.update(status={"whole": "whole", "damaged": DAMAGED}.get(verdict.verdict,
                                                                              FAILED),
                            error=verdict.reason, bytes_in=fs.size(path))
            except Exception as e:  # a bad file fails its own line, never the batch
                line["error"] = "%s: %s" % (type(e).__name__, e)
            line["seconds"] = round(time.perf_counter() - start, 6)
            counts[line["status"]] += 1
            manifest.write(json.dumps(line) + "\n")
            manifest.flush()
            if line["status"] != "whole":
                print("drawfilter: %s: %s" % (url, line["error"]), file=sys.stderr)
    finally:
        if manifest is not sys.stdout:
            manifest.close()
    summary = "%d of %d drawings whole" % (counts["whole"], len(files))
    if counts[DAMAGED]:
        summary += ", %d damaged" % counts[DAMAGED]
    if counts[FAILED]:
        summary += ", %d failed" % counts[FAILED]
    print("drawfilter: " + summary, file=sys.stderr)
    return EXIT_OK if files and counts["whole"] == len(files) else EXIT_FAILED


def _local_same_file(url: str, out: str) -> bool:
    fs_in, path_in = _fs(url)
    fs_out, path_out = _fs(out)
    if not (_is_local(fs_in) and _is_local(fs_out)):
        return False
    try:
        return os.path.samefile(path_in, path_out)
    except OSError:
        return False
