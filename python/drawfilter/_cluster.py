"""The batch conversion's cluster: a local one on the loopback, or an existing one checked
before any work goes to it, and a watch that stops a batch no worker is serving."""

from __future__ import annotations

import logging
import os
import sys
import time
from typing import Dict, Optional

# A scheduler that does not answer within this time is taken to be the wrong address.
CONNECT_TIMEOUT = 10.0
# With work pending, a batch stops when no worker has been there, or none has held a task,
# for this long (--stall-timeout). A local worker that died is back within a few seconds.
STALL_TIMEOUT = 60.0


class Stop(Exception):
    """The batch cannot go on; the message says why, in one line."""


def security(args):
    """The TLS settings the flags give, over Dask's configuration; None leaves Dask's
    configuration (distributed.comm.tls) to the client alone."""
    given = {"tls_ca_file": args.tls_ca_file, "tls_client_cert": args.tls_cert,
             "tls_client_key": args.tls_key}
    given = {k: v for k, v in given.items() if v}
    if not given:
        return None
    from distributed.security import Security
    return Security(require_encryption=True, **given)


def _malloc_tuned_environ() -> Dict:
    """The local workers' environment with glibc's malloc left to its own tuning.

    Dask starts workers with MALLOC_TRIM_THRESHOLD_ set, which also turns off glibc's
    dynamic mmap threshold: then every page buffer the renderer makes (megabytes, one
    per drawing) is mapped, faulted in and unmapped again, about a tenth of the time of
    a drawing. Left alone, glibc keeps such buffers in the heap after the first few.
    """
    import dask
    environ = dict(dask.config.get("distributed.nanny.pre-spawn-environ", {}))
    environ.pop("MALLOC_TRIM_THRESHOLD_", None)
    return environ


LOOPBACK = "127.0.0.1"


def local_cluster(workers: int, dashboard: Optional[int] = None):
    """A cluster of one-thread worker processes on this machine, every socket of it on the
    loopback: the scheduler, the nannies, the workers, and their HTTP servers (which Dask
    would open on every interface, and the scheduler's on port 8787). The scheduler's
    dashboard is off unless a port is given (0 picks a free one)."""
    import dask
    from distributed import LocalCluster

    # Port 0 everywhere: a fixed port another cluster holds only moves with a warning.
    http = "%s:%d" % (LOOPBACK, dashboard or 0)
    # The scheduler and the nannies read these settings as they start; set for this
    # cluster only, they leave the process's other clusters Dask's defaults.
    settings = {
        # A worker's death fails the tasks that were on it at once: the client resubmits
        # them itself, so that an input that kills workers is found and stopped.
        "distributed.scheduler.allowed-failures": 0,
        "distributed.nanny.pre-spawn-environ": _malloc_tuned_environ(),
    }
    with dask.config.set(settings):
        # One thread per process: a drawing that crashes native code takes only its own
        # process down (and the few tasks queued on it, which are resubmitted).
        return LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                            host=LOOPBACK, scheduler_port=0,
                            dashboard_address=http if dashboard is not None else None,
                            worker_dashboard_address="%s:0" % LOOPBACK,
                            scheduler_kwargs={"dashboard_address": http},
                            silence_logs=logging.CRITICAL,
                            # The shuffle extension (unused here) fails an assertion when
                            # a restarted worker closes, which only litters stderr.
                            extensions={})


def quiet_client_logs():
    """The command line says what went wrong itself, in one line: Dask's own logging and
    asyncio's reports of futures nobody awaited (a connection given up at shutdown) would
    only add tracebacks after the summary."""
    import distributed  # noqa: F401 - its loggers, set up on import, with their own levels
    prefixes = ("distributed", "asyncio", "tornado")
    names = [n for n in logging.root.manager.loggerDict if n.split(".")[0] in prefixes]
    for name in set(names) | set(prefixes):
        logging.getLogger(name).setLevel(logging.CRITICAL + 1)


def connect(args):
    """The client (and the local cluster it owns, or None) for the arguments."""
    from distributed import Client
    quiet_client_logs()
    if not args.scheduler:
        cluster = local_cluster(args.jobs or os.cpu_count() or 1, args.dashboard)
        if args.dashboard is not None:
            print("drawfilter: the dashboard is at http://%s:%d/status"
                  % (LOOPBACK, cluster.scheduler.http_server.port), file=sys.stderr)
        return Client(cluster), cluster
    import dask
    tls = security(args)
    if args.scheduler.startswith("tls://") and tls is None and not (
            dask.config.get("distributed.comm.tls.ca-file", None)):
        raise Stop("a tls:// scheduler needs certificates: --tls-ca-file, --tls-cert and "
                   "--tls-key, or Dask's distributed.comm.tls configuration")
    try:
        return Client(args.scheduler, timeout=CONNECT_TIMEOUT, security=tls), None
    except Exception as e:  # OSError, TimeoutError, ssl errors: all mean "not reached"
        raise Stop("cannot reach the scheduler at %s within %g s: %s"
                   % (args.scheduler, CONNECT_TIMEOUT, _cause(e))) from None


def _cause(e: BaseException) -> str:
    text = str(e).strip().splitlines()
    return "%s: %s" % (type(e).__name__, text[0]) if text else type(e).__name__


def probe(version: str) -> Dict:
    """Runs on a worker: whether it can import the package, and at which version. Sent by
    value, since a worker that lacks the package could not load it by reference."""
    import sys
    answer = {"python": sys.executable, "version": None, "error": None}
    try:
        import drawfilter
        from drawfilter import _native  # noqa: F401 - the native module loads too
        answer["version"] = drawfilter.__version__
        if drawfilter.__version__ != version:
            answer["error"] = "has drawfilter %s, not the client's %s" % (
                drawfilter.__version__, version)
    except BaseException as e:  # noqa: B036 - any failure to import is the answer
        answer["error"] = "cannot import drawfilter: %s: %s" % (type(e).__name__, e)
    return answer


def check_workers(client, version: str, wait: float) -> int:
    """Waits (up to `wait` seconds) for a worker, then asks every worker whether it can run
    the conversion at the client's version. Returns the worker threads; raises Stop naming
    the first worker that cannot, and why."""
    import cloudpickle
    try:
        client.wait_for_workers(1, timeout=wait)
    except Exception:
        raise Stop("no worker joined the scheduler at %s within %g s"
                   % (client.scheduler.address, wait)) from None
    cloudpickle.register_pickle_by_value(sys.modules[__name__])
    try:
        answers = client.run(probe, version, on_error="return")
    finally:
        cloudpickle.unregister_pickle_by_value(sys.modules[__name__])
    for worker in sorted(answers):
        answer = answers[worker]
        if isinstance(answer, BaseException):
            raise Stop("worker %s cannot run the conversion: %s" % (worker, _cause(answer)))
        if answer["error"]:
            raise Stop("worker %s (%s) %s" % (worker, answer["python"], answer["error"]))
    return sum(client.nthreads().values())


class Watch:
    """Stops a batch that no worker serves: every `interval` seconds without a result it
    asks the scheduler what the workers hold, and after `timeout` seconds with no worker,
    or with workers that hold no task while work is pending, it raises Stop."""

    def __init__(self, client, timeout: float, interval: float = 1.0):
        self.client, self.timeout, self.interval = client, timeout, interval
        self.served = self.checked = time.monotonic()

    def progress(self):
        self.served = time.monotonic()

    def check(self, pending: int):
        now = time.monotonic()
        if now - self.checked < self.interval:
            return
        self.checked = now
        holding = self.client.processing()
        if any(holding.values()):
            self.served = now
            return
        if now - self.served >= self.timeout:
            if not holding:
                raise Stop("no worker left in the cluster for %g s, with %d drawings to go"
                           % (self.timeout, pending))
            raise Stop("no worker has taken a task for %g s, with %d drawings to go"
                       % (self.timeout, pending))
