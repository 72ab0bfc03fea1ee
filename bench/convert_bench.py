"""convert_bench.py: the batch conversion on a local Dask cluster against drawview's batch.

    /usr/bin/python3 bench/convert_bench.py BUILD_DIR [--drawings N] [--workers 1,2,4]
        [--repeat R]

Renders the same N drawings (default 600, copies of the example drawings) with
`drawview render --jobs N` and with the conversion's own task loop on a local cluster of
N worker processes, for each N given (default: 1, 2, 4, ... up to the cores). The
cluster's start-up is timed apart; its throughput is that of a batch run on a cluster
already up (one warm-up batch first), which is what a long archive conversion sees; the
whole command line (`python3 -m drawfilter convert --jobs N`, start-up included) is timed
too. The
two take turns R times (default 3) and each keeps its best round, which the load of a
shared machine moves least.
Not a test: the figures depend on the machine and on what else runs on it.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--drawings", type=int, default=600)
    parser.add_argument("--workers", default="")
    parser.add_argument("--format", default="png")
    parser.add_argument("--repeat", type=int, default=3, help="rounds per count; best kept")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    sys.path.insert(0, os.path.join(build, "python"))
    os.environ["PYTHONPATH"] = os.path.join(build, "python")
    os.environ.setdefault("DRAWFILTER_LIBRARY", os.path.join(build, "libdrawfilter.so.1"))
    drawview = os.path.join(build, "tools", "drawview", "drawview")
    examples = os.path.join(build, "examples")

    from distributed import Client

    from drawfilter import _cluster, convert

    cores = os.cpu_count() or 1
    counts = [int(n) for n in args.workers.split(",")] if args.workers else sorted(
        {1, 2, 4, 8, cores} & set(range(1, cores + 1)))
    work = tempfile.mkdtemp(prefix="convert-bench-")
    try:
        folder = os.path.join(work, "in")
        os.mkdir(folder)
        sources = sorted(os.path.join(examples, n) for n in os.listdir(examples)
                         if n.endswith(".sgf"))
        for i in range(args.drawings):
            shutil.copy(sources[i % len(sources)], os.path.join(folder, "d%04d.sgf" % i))
        files = convert.expand_inputs([folder])

        class Args:
            format, width, dpi = args.format, None, None

        class Quiet:
            def write(self, *a, **k):
                pass

            def flush(self):
                pass

        class NoBar:
            def update(self, n):
                pass

            def write(self, *a, **k):
                pass

        print("%d drawings (%s), %d cores" % (len(files), args.format, cores))
        print("| workers | drawview render --jobs N (drawings/s) | convert, cluster up "
              "(drawings/s) | ratio | cluster start-up (s) | convert command line, start-up "
              "included (drawings/s) | ratio |")
        print("|---|---|---|---|---|---|---|")
        for run, n in enumerate(counts):
            start = time.perf_counter()
            cluster = _cluster.local_cluster(n)  # the conversion's own local cluster
            client = Client(cluster)
            client.wait_for_workers(n)
            startup = time.perf_counter() - start
            dv = cv = 0.0
            try:
                # drawview and the conversion take turns, so that both see the same load;
                # each keeps its best round.
                for round in range(args.repeat):
                    out = os.path.join(work, "dv%d-%d" % (run, round))
                    start = time.perf_counter()
                    subprocess.run([drawview, "render", "--jobs", str(n), "--format",
                                    args.format, "-o", out, folder], check=True,
                                   capture_output=True)
                    dv = max(dv, len(files) / (time.perf_counter() - start))

                    out = os.path.join(work, "cv%d-%d" % (run, round))
                    os.mkdir(out)
                    jobs = [(f, convert.output_path(out, f, args.format)) for f in files]
                    if round == 0:
                        convert._run(client, jobs[: 4 * n], Args,
                                     convert._Books(Quiet(), {}, NoBar()))
                    start = time.perf_counter()
                    books = convert._Books(Quiet(), {}, NoBar())
                    convert._run(client, jobs, Args, books)
                    cv = max(cv, len(files) / (time.perf_counter() - start))
                    assert books.counts["converted"] == len(files), books.counts
            finally:
                client.close()
                cluster.close()
            # The whole command line, as a user runs it: its cluster's start-up and
            # shutdown, the input rule and the manifest included.
            cli = 0.0
            for round in range(args.repeat):
                out = os.path.join(work, "cl%d-%d" % (run, round))
                start = time.perf_counter()
                subprocess.run([sys.executable, "-m", "drawfilter", "convert", "--no-progress",
                                "--jobs", str(n), "--format", args.format, "-o", out,
                                "--manifest", out + ".jsonl", folder], check=True,
                               capture_output=True)
                cli = max(cli, len(files) / (time.perf_counter() - start))
            print("| %d | %.0f | %.0f | %.2f | %.2f | %.0f | %.2f |"
                  % (n, dv, cv, cv / dv, startup, cli, cli / dv))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
