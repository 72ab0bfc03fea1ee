"""python3 -m drawfilter convert against clusters that cannot serve it: workers without the
package, a cluster whose only worker dies, wrong addresses; the local cluster's sockets;
a TLS scheduler. Every cluster here is on 127.0.0.1 and stops with its test."""

import contextlib
import json
import logging
import os
import pathlib
import shutil
import socket
import subprocess
import warnings

import dask
import psutil
import pytest

from conftest import PYTHON, drawview, run_convert
from drawfilter import _cluster, convert

pytestmark = pytest.mark.filterwarnings("ignore:make_current is deprecated")


@pytest.fixture(scope="module")
def small(drawings, tmp_path_factory):
    """Three drawings, and what drawview renders of them at width 120."""
    root = tmp_path_factory.mktemp("small")
    folder = root / "in"
    folder.mkdir()
    for i, name in enumerate(sorted(drawings)[:3]):
        shutil.copy(drawings[name], folder / ("s%d.sgf" % i))
    drawview("render", "--width", "120", "-o", str(root / "expected"), str(folder))
    return folder, root / "expected"


@contextlib.contextmanager
def scheduler_only(**options):
    """A scheduler on the loopback with no workers of its own."""
    from distributed import LocalCluster
    with LocalCluster(n_workers=0, host="127.0.0.1", scheduler_port=0, dashboard_address=None,
                      scheduler_kwargs={"dashboard_address": "127.0.0.1:0"},
                      silence_logs=logging.CRITICAL, extensions={}, **options) as cluster:
        yield cluster.scheduler_address


@contextlib.contextmanager
def worker_process(address, env, cwd):
    """One worker, no nanny, that exits by itself once its scheduler is gone."""
    command = [PYTHON, "-m", "distributed.cli.dask_worker", address, "--nthreads", "1",
               "--no-nanny", "--host", "127.0.0.1", "--no-dashboard",
               "--dashboard-address", "127.0.0.1:0", "--death-timeout", "20"]
    process = subprocess.Popen(command, env=env, cwd=cwd, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        yield process
    finally:
        process.kill()
        process.wait(timeout=30)


def wait_for_worker(address):
    from distributed import Client
    with Client(address, timeout=30) as client:
        client.wait_for_workers(1, timeout=60)


def stopped_line(run):
    """The command's drawfilter: lines, checked to be one and free of tracebacks."""
    lines = [line for line in run.stderr.splitlines() if line.strip()]
    assert len(lines) == 1 and lines[0].startswith("drawfilter: "), run.stderr
    return lines[0]


def other_version(tmp_path):
    fake = tmp_path / "site" / "drawfilter"
    fake.mkdir(parents=True)
    (fake / "__init__.py").write_text('__version__ = "0.0.1"\n')
    (fake / "_native.py").write_text("")
    return str(tmp_path / "site")


@pytest.mark.parametrize("case", ["no package", "other version"])
def test_workers_that_cannot_convert_stop_the_batch_before_any_work(small, tmp_path, case):
    folder, _ = small
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    if case == "other version":
        env["PYTHONPATH"] = other_version(tmp_path)
    out, manifest = tmp_path / "out", tmp_path / "m.jsonl"
    with scheduler_only() as address, worker_process(address, env, str(tmp_path)):
        wait_for_worker(address)
        run = run_convert(str(folder), "-o", str(out), "--scheduler", address,
                          "--manifest", str(manifest))
    assert run.returncode == 1
    line = stopped_line(run)
    assert "drawfilter: worker tcp://127.0.0.1:" in line
    assert "(%s)" % PYTHON in line
    if case == "no package":
        assert "cannot import drawfilter: ModuleNotFoundError: No module named 'drawfilter'" \
            in line
    else:
        assert "has drawfilter 0.0.1, not the client's %s" % convert.__version__ in line
    assert "0 of 3 drawings converted" in line and "3 not done" in line
    assert manifest.read_text() == "" and list(out.iterdir()) == []


def test_no_worker_joins_or_the_last_one_dies(small, tmp_path):
    """Work pending and nobody to do it: stopped after the stall timeout, never a hang."""
    folder, expected = small
    with scheduler_only() as address:
        run = run_convert(str(folder), "-o", str(tmp_path / "a"), "--scheduler", address,
                          "--stall-timeout", "1")
        assert run.returncode == 1
        assert "no worker joined the scheduler at %s within 1 s" % address in stopped_line(run)

        # The only worker exits on s1.sgf; Dask would wait for another one for ever.
        env = dict(os.environ, **{convert.TEST_EXIT_ON: "s1.sgf"})
        with worker_process(address, env, str(tmp_path)):
            wait_for_worker(address)
            run = run_convert(str(folder), "-o", str(tmp_path / "b"), "--scheduler", address,
                              "--stall-timeout", "2")
    assert run.returncode == 1
    assert "no worker left in the cluster for 2 s, with" in stopped_line(run)
    done = [json.loads(line) for line in run.stdout.splitlines()]
    assert all(line["status"] == "converted" for line in done)
    for line in done:  # what was done before the stop is whole and recorded
        name = pathlib.Path(line["output"]).name
        assert (tmp_path / "b" / name).read_bytes() == (expected / name).read_bytes()


def test_wrong_scheduler_addresses_give_one_line(small, tmp_path):
    folder, _ = small
    with socket.socket() as closed:  # a port nobody listens on
        closed.bind(("127.0.0.1", 0))
        port = closed.getsockname()[1]
    run = run_convert(str(folder), "-o", str(tmp_path), "--scheduler", "tcp://127.0.0.1:%d" % port)
    assert run.returncode == 1
    line = stopped_line(run)
    assert line.startswith("drawfilter: cannot reach the scheduler at tcp://127.0.0.1:%d within "
                           "%g s: " % (port, _cluster.CONNECT_TIMEOUT)), line


def listening(pids):
    """The listening TCP sockets of these processes: (address, port), from /proc/net."""
    inodes = set()
    for pid in pids:
        for fd in os.listdir("/proc/%d/fd" % pid):
            with contextlib.suppress(OSError):
                target = os.readlink("/proc/%d/fd/%s" % (pid, fd))
                if target.startswith("socket:["):
                    inodes.add(target[8:-1])
    found = []
    for table in ("tcp", "tcp6"):
        for row in pathlib.Path("/proc/net", table).read_text().splitlines()[1:]:
            fields = row.split()
            if fields[3] == "0A" and fields[9] in inodes:  # 0A: LISTEN
                address, port = fields[1].split(":")
                found.append((address, int(port, 16)))
    return found


# 127.0.0.1 and ::1, as /proc/net spells them
LOOPBACK = {"0100007F", "00000000000000000000000001000000"}


@pytest.mark.parametrize("dashboard", [None, 0])
def test_the_local_cluster_listens_on_the_loopback_only(dashboard):
    # Dask's default dashboard port held, as on a machine that runs another cluster: a
    # cluster that still asked for it would warn that it moved.
    holder = socket.socket()
    with contextlib.suppress(OSError):
        holder.bind(("127.0.0.1", 8787))
        holder.listen()
    try:
        with warnings.catch_warnings(record=True) as said:
            warnings.simplefilter("always")
            cluster = _cluster.local_cluster(2, dashboard)
        try:
            me = psutil.Process()
            sockets = listening([me.pid] + [p.pid for p in me.children(recursive=True)])
            http = cluster.scheduler.http_server.port
        finally:
            cluster.close()
    finally:
        holder.close()
    assert [str(w.message) for w in said if "already in use" in str(w.message)] == []
    # Its settings were its own: the process's other clusters keep Dask's retries.
    assert dask.config.get("distributed.scheduler.allowed-failures") == 3
    # The scheduler, two nannies, two workers, and the HTTP servers of the scheduler and
    # the workers: every one on the loopback.
    assert len(sockets) >= 7, sockets
    assert [s for s in sockets if s[0] not in LOOPBACK] == []
    assert ("0100007F", http) in sockets and http != 8787


def make_certificate(folder):
    """A self-signed certificate for 127.0.0.1 that is its own authority."""
    cert, key = folder / "cert.pem", folder / "key.pem"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                    "-keyout", str(key), "-out", str(cert)], check=True, capture_output=True)
    return str(cert), str(key)


def test_a_tls_scheduler_with_flags_or_dask_configuration(small, tmp_path):
    from distributed import LocalCluster
    from distributed.security import Security
    folder, expected = small
    cert, key = make_certificate(tmp_path)
    tls = Security(tls_ca_file=cert, tls_scheduler_cert=cert, tls_scheduler_key=key,
                   tls_worker_cert=cert, tls_worker_key=key, tls_client_cert=cert,
                   tls_client_key=key, require_encryption=True)
    config = {"DASK_DISTRIBUTED__COMM__TLS__CA_FILE": cert,
              "DASK_DISTRIBUTED__COMM__TLS__CLIENT__CERT": cert,
              "DASK_DISTRIBUTED__COMM__TLS__CLIENT__KEY": key}
    with LocalCluster(n_workers=1, threads_per_worker=1, processes=True, protocol="tls://",
                      host="127.0.0.1", security=tls, dashboard_address=None,
                      scheduler_kwargs={"dashboard_address": "127.0.0.1:0"},
                      worker_dashboard_address="127.0.0.1:0", silence_logs=logging.CRITICAL,
                      extensions={}) as cluster:
        address = cluster.scheduler_address
        assert address.startswith("tls://127.0.0.1:")
        flags = run_convert(str(folder), "-o", str(tmp_path / "flags"), "--width", "120",
                            "--scheduler", address, "--tls-ca-file", cert, "--tls-cert", cert,
                            "--tls-key", key)
        configured = run_convert(str(folder), "-o", str(tmp_path / "config"), "--width", "120",
                                 "--scheduler", address, env=config)
        bare = run_convert(str(folder), "-o", str(tmp_path / "bare"), "--scheduler", address)
    for run, out in ((flags, "flags"), (configured, "config")):
        assert run.returncode == 0, run.stderr
        for name in ("s0.png", "s1.png", "s2.png"):
            assert (tmp_path / out / name).read_bytes() == (expected / name).read_bytes()
    assert bare.returncode == 1
    assert "a tls:// scheduler needs certificates: --tls-ca-file" in stopped_line(bare)
