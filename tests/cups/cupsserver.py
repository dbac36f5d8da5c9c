"""A CUPS server of the test's own, and the program run against it.

CupsServer starts cupsd in the foreground (cupsd -f) with its own
configuration, spool, cache, state and log folders under a temporary
directory, listening only on a local socket in that directory: never the
machine's own CUPS, never a TCP port another test could use.  libcups finds
it through CUPS_SERVER (the socket's path).  It is stopped and its directory
removed at the end of the `with` block, also when a test fails.

Queues:
  - add_raw_queue(): a raw queue (no driver) whose device is socket:// to a
    listener of the test on 127.0.0.1 (a port chosen by the system), so the
    test reads back exactly the bytes CUPS sends to the printer;
  - add_text_queue(): the Generic Text-Only driver of cups-filters, writing
    UTF-8 to a file: device the test reads back.
Documents are kept in the spool (PreserveJobFiles), so a test can also read
the document exactly as the program sent it.

Also: chart_run(), which starts korvel in a pseudo-terminal (the pty
harness) with CUPS_SERVER and KORVEL_PRINTER set, and the key answers that
take a database to its chart.
"""

import glob
import os
import re
import shlex
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "pty"))
import ptyharness as h  # noqa: E402

CUPSD = "/usr/sbin/cupsd"
# The PDF printer of cups-filters: its filters turn a text job into a PDF
# (texttopdf), which its file: device keeps.
PDF_PPD = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd"

CUPSD_CONF = """\
LogLevel debug
Listen {root}/cups.sock
Browsing No
BrowseLocalProtocols none
WebInterface No
PreserveJobFiles Yes
PreserveJobHistory Yes
MaxJobs 0
DirtyCleanInterval 0
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
"""

CUPS_FILES_CONF = """\
ServerRoot {root}
RequestRoot {root}/spool
TempDir {root}/tmp
CacheDir {root}/cache
StateDir {root}/state
ServerKeychain {root}/ssl
ErrorLog {root}/log/error_log
AccessLog {root}/log/access_log
PageLog {root}/log/page_log
FileDevice Yes
Printcap {root}/printcap
Sandboxing Relaxed
"""


class Listener:
    """A printer on a TCP socket: collects every connection's bytes."""

    def __init__(self):
        self._server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._server.bind(("127.0.0.1", 0))
        self._server.listen(8)
        self.port = self._server.getsockname()[1]
        self._jobs = []
        self._lock = threading.Lock()
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _serve(self):
        while True:
            try:
                conn, _ = self._server.accept()
            except OSError:
                return
            data = b""
            with conn:
                while True:
                    chunk = conn.recv(65536)
                    if not chunk:
                        break
                    data += chunk
            with self._lock:
                self._jobs.append(data)

    def jobs(self):
        """The bytes of each connection that has ended, in order."""
        with self._lock:
            return list(self._jobs)

    def close(self):
        stop_listening(self._server, self._thread)


def stop_listening(listener, thread):
    """Closes a listening socket once the thread that accepts on it has
    ended.  A thread still in accept() when the socket is closed may carry
    on (a signal restarts the call with the same descriptor number) on the
    next listening socket that the test opens and gets that number: it
    would take the next server's connections.  shutdown() ends the accept
    at once."""
    try:
        listener.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    thread.join(timeout=10)
    listener.close()


class CupsServer:
    def __init__(self, extra_conf=""):
        """`extra_conf`: more lines for cupsd.conf."""
        self.root = tempfile.mkdtemp(prefix="korvel-cups-")
        # The filters and backends run as the lp user and must reach the
        # spool below this directory.
        os.chmod(self.root, 0o755)
        for sub in ("spool", "tmp", "cache", "state", "ssl", "log", "ppd", "out"):
            os.mkdir(os.path.join(self.root, sub))
        os.chmod(os.path.join(self.root, "tmp"), 0o1777)
        self.socket = os.path.join(self.root, "cups.sock")
        with open(os.path.join(self.root, "cupsd.conf"), "w") as f:
            f.write(CUPSD_CONF.format(root=self.root) + extra_conf)
        with open(os.path.join(self.root, "cups-files.conf"), "w") as f:
            f.write(CUPS_FILES_CONF.format(root=self.root))
        self.listeners = []
        self.process = None

    # Start and stop ---------------------------------------------------------

    def __enter__(self):
        if os.geteuid() != 0:
            raise h.Failure("the CUPS tests run cupsd, which needs root here")
        if not os.access(CUPSD, os.X_OK):
            raise h.Failure(CUPSD + " is missing: tools/install-test-deps.sh installs cups")
        self.process = subprocess.Popen(
            [CUPSD, "-f", "-c", os.path.join(self.root, "cupsd.conf"),
             "-s", os.path.join(self.root, "cups-files.conf")],
            stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.root, "cupsd.out"), "w"))
        deadline = time.monotonic() + 20
        while True:
            if self.process.poll() is not None:
                raise h.Failure("cupsd ended at start-up:\n" + self.log())
            if os.path.exists(self.socket) and self.tool(
                    ["lpstat", "-r"], check=False).returncode == 0:
                return self
            if time.monotonic() > deadline:
                raise h.Failure("cupsd did not answer within 20 s:\n" + self.log())
            time.sleep(0.1)

    def __exit__(self, *exc):
        try:
            if self.process is not None and self.process.poll() is None:
                self.process.terminate()
                try:
                    self.process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    self.process.kill()
                    self.process.wait()
        finally:
            for listener in self.listeners:
                listener.close()
            if exc[0] is not None:
                sys.stdout.write("cupsd log:\n" + self.log()[-6000:] + "\n")
            shutil.rmtree(self.root, ignore_errors=True)
        return False

    def log(self):
        text = ""
        for name in ("cupsd.out", "log/error_log"):
            try:
                with open(os.path.join(self.root, name), errors="replace") as f:
                    text += f.read()
            except OSError:
                pass
        return text

    # Commands ---------------------------------------------------------------

    def env(self):
        return {"CUPS_SERVER": self.socket, "HOME": self.root, "PATH": "/usr/sbin:/usr/bin:/bin",
                "LANG": "C.UTF-8"}

    def tool(self, argv, check=True):
        """Runs a CUPS command (lpadmin, lpstat, cupsenable...) against this
        server."""
        done = subprocess.run(argv, env=self.env(), capture_output=True, text=True, timeout=30)
        if check and done.returncode != 0:
            raise h.Failure("{} failed: {}{}".format(" ".join(argv), done.stdout, done.stderr))
        return done

    def add_raw_queue(self, name):
        """A raw queue to a listener of the test; returns the listener."""
        listener = Listener()
        self.listeners.append(listener)
        self.tool(["lpadmin", "-p", name, "-E", "-v",
                   "socket://127.0.0.1:{}".format(listener.port), "-m", "raw"])
        return listener

    def add_text_queue(self, name):
        """A text-only printer writing UTF-8 to a file; returns the file's path."""
        path = os.path.join(self.root, "out", name + ".txt")
        self.tool(["lpadmin", "-p", name, "-E", "-v", "file:" + path,
                   "-m", "drv:///cupsfilters.drv/textonly.ppd",
                   "-o", "PrinterEncoding=Custom.UTF-8"])
        return path

    def add_pdf_queue(self, name, paper):
        """A PDF printer with paper `paper` (A4, Letter) writing each job's
        PDF to a file; returns the file's path."""
        if not os.path.exists(PDF_PPD):
            raise h.Failure(PDF_PPD + " is missing: tools/install-test-deps.sh installs cups-filters")
        path = os.path.join(self.root, "out", name + ".pdf")
        self.tool(["lpadmin", "-p", name, "-E", "-v", "file:" + path, "-P", PDF_PPD,
                   "-o", "PageSize=" + paper])
        return path

    def set_default(self, name):
        self.tool(["lpadmin", "-d", name])

    def jobs_not_completed(self, name):
        """The lines of lpstat -o for the queue: its jobs still queued."""
        return [line for line in self.tool(["lpstat", "-o", name]).stdout.splitlines() if line]

    def wait_jobs_done(self, name, timeout=30):
        deadline = time.monotonic() + timeout
        while self.jobs_not_completed(name):
            if time.monotonic() > deadline:
                raise h.Failure("jobs of {} still queued after {} s:\n{}".format(
                    name, timeout, self.jobs_not_completed(name)))
            time.sleep(0.1)

    def documents(self):
        """The documents of every job as the server received them, in job
        order."""
        docs = []
        for path in sorted(glob.glob(os.path.join(self.root, "spool", "d*-001"))):
            with open(path, "rb") as f:
                docs.append(f.read())
        return docs

    def job_titles(self):
        """The job-name of every job, in job order, from the jobs' control
        files (lpstat does not show it)."""
        titles = []
        for path in sorted(glob.glob(os.path.join(self.root, "spool", "c*"))):
            with open(path, "rb") as f:
                data = f.read()
            titles.append(_ipp_string(data, b"job-name"))
        return titles


class _UnixServer:
    """A listener on a Unix socket in a directory of its own, whose
    connections `handle` serves, each in a thread; `socket` is its path (for
    CUPS_SERVER).  Closed at the end of a `with` block."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="korvel-fake-cups-")
        self.socket = os.path.join(self.root, "cups.sock")
        self._server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._server.bind(self.socket)
        self._server.listen(16)
        self._connections = []
        self._closed = False
        self._acceptor = threading.Thread(target=self._accept, daemon=True)
        self._acceptor.start()

    def _accept(self):
        while True:
            try:
                conn, _ = self._server.accept()
            except OSError:
                return
            self._connections.append(conn)
            threading.Thread(target=self._serve, args=(conn,), daemon=True).start()

    def _serve(self, conn):
        try:
            self.handle(conn)
        except OSError:
            pass

    def handle(self, conn):
        raise NotImplementedError

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        self._closed = True
        stop_listening(self._server, self._acceptor)
        for conn in self._connections:
            try:
                conn.close()
            except OSError:
                pass
        shutil.rmtree(self.root, ignore_errors=True)


class SilentServer(_UnixServer):
    """A CUPS server that takes every connection and never answers (nor
    reads)."""

    def handle(self, conn):
        while not self._closed:
            time.sleep(0.1)


def _read_request(conn, data):
    """Reads one HTTP request from `conn` (`data`: bytes read already);
    returns (request bytes, rest), or (None, data) at the end."""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            return None, data
        data += chunk
    head, data = data.split(b"\r\n\r\n", 1)
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip() or 0)
    while len(data) < length:
        chunk = conn.recv(65536)
        if not chunk:
            return None, data
        data += chunk
    return head + b"\r\n\r\n" + data[:length], data[length:]


class PasswordServer(_UnixServer):
    """A CUPS server that answers every request with 401 and asks for a
    user name and password (HTTP Basic)."""

    def __init__(self):
        super().__init__()
        self.requests = 0

    def handle(self, conn):
        data = b""
        while True:
            request, data = _read_request(conn, data)
            if request is None:
                return
            self.requests += 1
            conn.sendall(b"HTTP/1.1 401 Unauthorized\r\n"
                         b"WWW-Authenticate: Basic realm=\"CUPS\"\r\n"
                         b"Content-Length: 0\r\n\r\n")


def _request(operation):
    """The start of an IPP request of `operation` (below 256) after its
    HTTP header: the IPP version, then the operation; the body sent as it is
    or in chunks."""
    return re.compile(b"\r\n\r\n(?:[0-9a-fA-F]+\r\n)?[\x01\x02][\x00\x01]\x00" +
                      re.escape(bytes([operation])))


CREATE_JOB = _request(5)
SEND_DOCUMENT = _request(6)
HEX_DIGITS = b"0123456789abcdefABCDEF"


def _operation_still_to_come(data):
    """Whether `data` ends in a request whose IPP operation has not come yet:
    its head, or its head and a part of the chunk-size line or of the IPP
    version and operation."""
    start = data.rfind(b"POST ")
    if start < 0:
        return False
    _, sep, body = data[start:].partition(b"\r\n\r\n")
    if not sep:
        return True
    rest = body.lstrip(HEX_DIGITS)
    if len(rest) < len(body):
        # A chunk-size line first.
        if len(rest) < 2:
            return True
        rest = rest[2:]
    return len(rest) < 4


class Proxy(_UnixServer):
    """A way to the CUPS server `cups` that the test can make stop
    answering: freeze() (or freeze_after(n): once, when a connection has
    carried n bytes from the program) stops it passing anything on, in both
    directions, on every connection old and new; thaw() lets it go on.
    With ignored_attributes set, the answer to a Create-Job says
    successful-ok-ignored-or-substituted-attributes instead of
    successful-ok.  With swallow_documents set, a job's document never
    reaches the server: the connection that begins it is cut off from the
    server and never answered, so the job stays on the server, waiting for
    its document, until someone cancels it."""

    def __init__(self, cups):
        super().__init__()
        self._upstream = cups.socket
        self._running = threading.Event()
        self._running.set()
        self.freeze_at = None
        self.ignored_attributes = False
        self.swallow_documents = False
        self.frozen_at = None

    def freeze(self):
        if self._running.is_set():
            self.frozen_at = time.monotonic()
        self._running.clear()

    def freeze_after(self, count):
        self.freeze_at = count

    def thaw(self):
        self._running.set()

    def handle(self, conn):
        up = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        up.connect(self._upstream)
        self._connections.append(up)
        state = {"create_job": False, "swallowed": False}
        threading.Thread(target=self._answers, args=(up, conn, state), daemon=True).start()
        carried = 0
        tail = b""
        held = b""
        while True:
            self._running.wait()
            data = conn.recv(65536)
            if not data:
                up.shutdown(socket.SHUT_WR)
                return
            if self.swallow_documents:
                # Nothing of a Send-Document may reach the server: a request
                # is held back until its operation is known.
                held += data
                if _operation_still_to_come(held):
                    continue
                data, held = held, b""
            # Create-Job (5).
            if CREATE_JOB.search(tail + data):
                state["create_job"] = True
            # Send-Document (6): the job's document is swallowed.
            if self.swallow_documents and SEND_DOCUMENT.search(tail + data):
                state["swallowed"] = True
                up.close()
                while not self._closed:
                    time.sleep(0.1)
                return
            # The last bytes seen, whatever the pieces: a request's head,
            # its chunk-size line and its body may come in separate reads.
            tail = (tail + data)[-32:]
            carried += len(data)
            if self.freeze_at is not None and carried >= self.freeze_at:
                self.freeze_at = None
                self.freeze()
                self._running.wait()
            up.sendall(data)

    @staticmethod
    def _patch_status(pending, state):
        """Splits `pending` into what may go to the program now and what
        waits for more: the answer to the Create-Job goes once its status
        is there, changed to successful-ok-ignored-or-substituted-attributes
        (1)."""
        ready = b""
        while True:
            head, sep, body = pending.partition(b"\r\n\r\n")
            if not sep:
                return ready, pending
            if head.startswith(b"HTTP/1.1 100"):
                # The server's go-ahead before the request's body.
                ready += head + sep
                pending = body
                continue
            if b"chunked" in head.lower():
                size, nl, rest = body.partition(b"\r\n")
                if not nl or len(rest) < 4:
                    return ready, pending
                body = size + nl + rest[:2] + b"\x00\x01" + rest[4:]
            else:
                if len(body) < 4:
                    return ready, pending
                body = body[:2] + b"\x00\x01" + body[4:]
            state["create_job"] = False
            return ready + head + sep + body, b""

    def _answers(self, up, conn, state):
        try:
            pending = b""
            while True:
                self._running.wait()
                data = up.recv(65536)
                if state["swallowed"]:
                    # Cut off from the server: never answered.
                    return
                if not data:
                    conn.shutdown(socket.SHUT_WR)
                    return
                if self.ignored_attributes and state["create_job"]:
                    pending += data
                    data, pending = self._patch_status(pending, state)
                self._running.wait()
                if state["swallowed"]:
                    # Cut off from the server: never answered.
                    return
                conn.sendall(data)
        except OSError:
            pass


def _ipp_string(data, name):
    """The first value of attribute `name` in an IPP message (job control
    file): after the name come a 2-byte length and the value."""
    at = data.find(len(name).to_bytes(2, "big") + name)
    if at < 0:
        return None
    at += 2 + len(name)
    length = int.from_bytes(data[at:at + 2], "big")
    return data[at + 2:at + 2 + length].decode("utf-8", "replace")


def wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            raise h.Failure("expected {} within {} s".format(what, timeout))
        time.sleep(0.1)


# The program ----------------------------------------------------------------

def chart_run(korvel, server, printer=None, extra_env=None):
    """Starts korvel in a pty with CUPS_SERVER naming `server` (None: no
    server at all) and KORVEL_PRINTER = `printer` (None: not set)."""
    settings = {}
    if server is not None:
        settings["CUPS_SERVER"] = server.socket
    else:
        settings["CUPS_SERVER"] = h.NO_CUPS_SERVER
    if printer is not None:
        settings["KORVEL_PRINTER"] = printer
    settings.update(extra_env or {})
    exports = "; ".join("export {}={}".format(k, shlex.quote(v)) for k, v in settings.items())
    return h.Run(korvel, before_start=exports)


def make_database(mkdb, family, into):
    """Writes the database of the family text `family` (a file in this
    folder, or a path) into the directory `into`."""
    path = family if os.path.isabs(family) else os.path.join(HERE, family)
    os.makedirs(into, exist_ok=True)
    subprocess.run([mkdb, path, into], check=True, capture_output=True, timeout=60)
    return into


def index_bytes(entries):
    """An ancestor index file: per entry a little-endian double (the
    Ahnentafel number) and single (the RIN)."""
    return b"".join(struct.pack("<df", number, rin) for number, rin in entries)


def to_menu_with_index(run, data, entries):
    """Writes the index `entries` into `data`, types the data path and
    takes the existing index; ends at the chart menu."""
    with open(os.path.join(data, "KORVEL.IDX"), "wb") as f:
        f.write(index_bytes(entries))
    run.wait_for_text("Enter drive:", timeout=10)
    run.send(data.encode() + b"\r")
    run.wait_for_text("<E>xisting", timeout=10)
    run.send(b"e")
    run.wait_for_text("<D>escendant chart", timeout=10)


def to_menu(run, data, generations):
    """Types the data path, base RIN 1 and the number of generations of a
    new index; ends at the chart menu."""
    run.wait_for_text("Enter drive:", timeout=10)
    run.send(data.encode() + b"\r")
    run.wait_for_text("Enter base RIN", timeout=10)
    run.send(b"\r")
    run.wait_for_text("Enter Number of Generations", timeout=10)
    run.send(str(generations).encode() + b"\r")
    run.wait_for_text("<D>escendant chart", timeout=30)


def ahnentafel_to_printer(run):
    """From the chart menu: the Ahnentafel chart to the printer."""
    run.send(b"a")
    run.wait_for_text("Output to <P>rinter", timeout=10)
    run.send(b"p")


def descent_to_printer(run, ancestor, descendant, title):
    """From the chart menu: the descent-line chart from RIN `ancestor` to
    RIN `descendant`, to the printer, with `title`."""
    run.send(b"d")
    for rin in (ancestor, descendant):
        run.wait_for_text("1> RIN if known", timeout=10)
        run.send(str(rin).encode() + b"\r")
        run.wait_for_text("Is this the individual you want", timeout=10)
        run.send(b"y")
    run.wait_for_text("Send output to <D>isk file", timeout=10)
    run.send(b"p")
    run.wait_for_text("Enter Title of Chart : ", timeout=10)
    run.send(title.encode() + b"\r")
    run.wait_for_text("Press any key when printer is ready", timeout=10)
    run.send(b" ")


def quit_and_keep(run):
    """From the restart dialogue: Quit, keep the index; the program ends
    with 0."""
    run.wait_for_text("<N>ew Data Base", timeout=60)
    run.send(b"q")
    run.wait_for_text("<K>eep or <E>rase", timeout=10)
    run.send(b"k")
    status = run.wait_exit(timeout=30)
    h.check(status == 0, "the normal end should exit with 0, not {}".format(status))


def expected(name):
    with open(os.path.join(HERE, "..", "charts", "expected", name), "rb") as f:
        return f.read()


def run_tests(tests):
    """Runs each test function with the paths of korvel and korvel_mkdb;
    exits 1 when any of them failed."""
    if len(sys.argv) < 3:
        print("usage: {} <korvel binary> <korvel_mkdb tool>".format(sys.argv[0]))
        sys.exit(2)
    korvel, mkdb = (os.path.abspath(a) for a in sys.argv[1:3])
    failed = 0
    for test in tests:
        try:
            test(korvel, mkdb)
            print("PASS", test.__name__)
        except h.Failure as e:
            failed += 1
            print("FAIL", test.__name__)
            print(str(e))
        except Exception:
            failed += 1
            print("FAIL", test.__name__, "(error in the test)")
            import traceback
            traceback.print_exc()
        sys.stdout.flush()
    sys.exit(1 if failed else 0)
