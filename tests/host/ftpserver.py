# A loopback FTP server for the communication tests: one account over a folder, on a free port
# of 127.0.0.1 that it prints on its first line. Options:
#   --tls DIR       explicit FTPS required on control and data, with a certificate made into DIR
#                   (DIR/server.pem for the server, DIR/cert.pem for a client to trust)
#   --no-mlsd       answers MLSD as an unknown command
#   --slow BYTES    limits data transfers to BYTES per second
#   --refuse NAME   lists NAME but will not send it
#   --no-size       answers SIZE as an unknown command
#   --endless NAME  sends NAME without end (the listing gives the file's real size)
#   --trickle NAME  sends NAME at 2 bytes a second
#   --short NAME    sends only the first half of NAME and closes with 226
#   --cut-upload N  keeps only the first N bytes of each file received, and answers 226
#   --append-on-upload FILE
#                   appends one record line to FILE (the agency's own shipments file) once a
#                   file has been received and before its rename: another copy of the program
#                   adding a record during the send
import logging
import os
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def make_certificate(folder):
    from OpenSSL import crypto
    key = crypto.PKey()
    key.generate_key(crypto.TYPE_RSA, 2048)
    cert = crypto.X509()
    cert.get_subject().CN = "127.0.0.1"
    cert.set_serial_number(1)
    cert.gmtime_adj_notBefore(-60)
    cert.gmtime_adj_notAfter(3600)
    cert.set_issuer(cert.get_subject())
    cert.set_pubkey(key)
    cert.add_extensions([
        crypto.X509Extension(b"subjectAltName", False, b"IP:127.0.0.1"),
        crypto.X509Extension(b"basicConstraints", True, b"CA:TRUE"),
    ])
    cert.sign(key, "sha256")
    pem = crypto.dump_certificate(crypto.FILETYPE_PEM, cert)
    with open(os.path.join(folder, "cert.pem"), "wb") as f:
        f.write(pem)
    with open(os.path.join(folder, "server.pem"), "wb") as f:
        f.write(crypto.dump_privatekey(crypto.FILETYPE_PEM, key) + pem)
    return os.path.join(folder, "server.pem")


def main():
    root, user, password = sys.argv[1:4]
    options = sys.argv[4:]
    logging.disable(logging.CRITICAL)
    base = FTPHandler
    if "--tls" in options:
        from pyftpdlib.handlers import TLS_FTPHandler
        base = TLS_FTPHandler

    # Listings in name order, whatever order the file system keeps, so that tests see the
    # files of an exchange in a known order.
    from pyftpdlib.filesystems import AbstractedFS

    def option(name):
        return options[options.index(name) + 1] if name in options else None

    refused = option("--refuse")
    endless = option("--endless")
    trickle = option("--trickle")
    short = option("--short")
    cut = option("--cut-upload")
    late = option("--append-on-upload")

    class Endless:
        def __init__(self, name):
            self.name = name
            self.closed = False

        def read(self, size=-1):
            return b"X" * (size if size and size > 0 else 65536)

        def close(self):
            self.closed = True

    # One byte every half second: a host that keeps the line alive and never gets anywhere.
    class Trickle(Endless):
        def read(self, size=-1):
            time.sleep(0.5)
            return b"T"

    # The first half of the file, then the end, as a host that closes the data connection early.
    class Half(Endless):
        def __init__(self, name, data):
            super().__init__(name)
            self.data = data[: len(data) // 2]

        def read(self, size=-1):
            size = len(self.data) if size is None or size < 0 else size
            part, self.data = self.data[:size], self.data[size:]
            return part

    class SortedFS(AbstractedFS):
        def listdir(self, path):
            return sorted(super().listdir(path))

        def open(self, filename, mode):
            name = os.path.basename(filename)
            if "r" in mode:
                # A file the host lists but will not send ("--refuse NAME").
                if name == refused:
                    raise PermissionError(13, "Permission denied", filename)
                if name == endless:
                    return Endless(filename)
                if name == trickle:
                    return Trickle(filename)
                if name == short:
                    with open(filename, "rb") as f:
                        return Half(filename, f.read())
            return super().open(filename, mode)

    class Handler(base):
        abstracted_fs = SortedFS

        def on_file_received(self, file):
            if cut is not None:
                with open(file, "r+b") as f:
                    f.truncate(int(cut))
            if late is not None:
                with open(late, "ab") as f:
                    f.write(b"L" * 143 + b" \r\n")

    if "--tls" in options:
        from pyftpdlib.handlers import TLS_DTPHandler

        # libcurl starts TLS on a data connection as soon as it is open, before it sends the
        # command; this server closes a data connection that speaks before its command
        # arrives. Let the handshake through, then wait for the command as usual.
        class DataHandler(TLS_DTPHandler):
            def readable(self):
                if not self.receive and not self._initialized:
                    return self._ssl_accepting or self._ssl_want_read
                return super().readable()

        Handler.dtp_handler = DataHandler
        Handler.certfile = make_certificate(options[options.index("--tls") + 1])
        Handler.tls_control_required = True
        Handler.tls_data_required = True
    dropped = {c for c, o in (("MLSD", "--no-mlsd"), ("SIZE", "--no-size")) if o in options}
    if dropped:
        Handler.proto_cmds = {k: v for k, v in base.proto_cmds.items() if k not in dropped}
    if "--slow" in options:
        class Slow(ThrottledDTPHandler):
            read_limit = int(options[options.index("--slow") + 1])
            write_limit = read_limit
        Handler.dtp_handler = Slow
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    Handler.authorizer = authorizer
    server = FTPServer(("127.0.0.1", 0), Handler)
    print(server.address[1], flush=True)
    server.serve_forever()


main()
