#!/usr/bin/python3
"""A real SMTP server for the mail tests: aiosmtpd on loopback, writing
each mail it accepts to a file (envelope sender, recipients, then the
content as received), until its standard input closes.

    smtp_sink.py OUT_FILE [--starttls|--tls CERT KEY] [--login USER PASSWORD]
prints "listening PORT" once it accepts connections. With --starttls it
offers STARTTLS and takes no mail without it; with --tls the connection is
TLS from the start; with --login it takes mail only after that log-in."""
import socket
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Sink:
    def __init__(self, path):
        self.path = path

    async def handle_DATA(self, server, session, envelope):
        with open(self.path, "ab") as f:
            f.write(b"MAIL FROM: " + envelope.mail_from.encode() + b"\n")
            for rcpt in envelope.rcpt_tos:
                f.write(b"RCPT TO: " + rcpt.encode() + b"\n")
            f.write(b"CONTENT:\n" + envelope.original_content + b"END\n")
        return "250 OK"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    port = free_port()
    args = sys.argv[2:]
    kwargs = {}
    if args[:1] in (["--starttls"], ["--tls"]):
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args[1], args[2])
        if args[0] == "--starttls":
            kwargs = {"tls_context": context, "require_starttls": True}
        else:
            kwargs = {"ssl_context": context}
        args = args[3:]
    if args[:1] == ["--login"]:
        user, password = args[1].encode(), args[2].encode()

        def authenticator(server, session, envelope, mechanism, auth_data):
            ok = isinstance(auth_data, LoginPassword) and \
                auth_data.login == user and auth_data.password == password
            return AuthResult(success=ok, handled=False)

        kwargs.update(authenticator=authenticator, auth_required=True)
        if "ssl_context" in kwargs:
            # aiosmtpd counts only STARTTLS as TLS; this connection is TLS
            # from its first byte.
            kwargs["auth_require_tls"] = False
    controller = Controller(Sink(sys.argv[1]), hostname="127.0.0.1", port=port, **kwargs)
    controller.start()
    print("listening", port, flush=True)
    sys.stdin.read()
    controller.stop()


if __name__ == "__main__":
    main()
