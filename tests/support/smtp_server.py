#!/usr/bin/python3
"""Loopback SMTP server for the tests, on Debian's python3-aiosmtpd.

Listens on 127.0.0.1 on a free port, prints the port on stdout once it listens and runs until
its stdin closes. Everything it sees goes to the record file, one JSON object a line:
  {"type": "connect", "session": n}
  {"type": "wire", "session": n, "data": base64}     bytes as they came from the client
  {"type": "message", "session": n, "helo": ..., "mail_from": ..., "rcpt_tos": [...],
   "raw": base64, "accepted": bool}                    raw: as received, dot-stuffing removed

Behaviour:
  --refuse-rcpt ADDR   answer RCPT TO:<ADDR> with 550 (may be given several times)
  --refuse-data        answer the end of the data with 554
  --drop-at STEP       close the connection without a reply when STEP comes
  --reply421-at STEP   answer STEP with 421 and close the connection
  --fault-nth N        drop or answer 421 only the Nth time STEP comes, counted over every
                       session (default: every time)
  --slow-data MS       answer the end of the data only after MS milliseconds
STEP is one of HELO, MAIL, RCPT, DATA (the command), DOT (the end of the data), RSET, QUIT.

Security (EHLO sessions):
  --tls starttls|implicit --cert FILE --key FILE   STARTTLS required before anything else, or
                                                   TLS from the first byte
  --user NAME --password TEXT   authentication required; AUTH offered over TLS only
  --exclude-auth MECH           do not offer that mechanism (PLAIN or LOGIN)
Each AUTH attempt is recorded as {"type": "auth", "session": n, "mechanism": ..., "login": ...,
"password": ..., "ok": bool}; messages then also carry "tls" (bool) and "auth_login".
"""
import argparse
import asyncio
import collections
import itertools
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

from recording import Recorder, b64

REFUSED_RCPT = "550 5.1.1 <{}>: Recipient address rejected"
REFUSED_DATA = "554 5.7.1 Message rejected"
CLOSING = "421 4.3.2 Service shutting down"


class Handler:
    def __init__(self, options, recorder):
        self.options = options
        self.recorder = recorder

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in self.options.refuse_rcpt:
            return REFUSED_RCPT.format(address)
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        due = server.fault_due("DOT")
        accepted = not self.options.refuse_data and not due
        self.recorder.write(type="message", session=server.session_number,
                            helo=session.host_name, mail_from=envelope.mail_from,
                            rcpt_tos=list(envelope.rcpt_tos),
                            raw=b64(envelope.original_content), accepted=accepted,
                            tls=server.transport.get_extra_info("sslcontext") is not None
                            or session.ssl is not None,
                            auth_login=session.auth_data.login.decode("utf-8", "replace")
                            if isinstance(session.auth_data, LoginPassword) else None)
        if await server.fault("DOT", due):
            return "250 OK"  # never reaches the client: the connection is closed
        if self.options.slow_data:
            await asyncio.sleep(self.options.slow_data / 1000)
        if self.options.refuse_data:
            return REFUSED_DATA
        return "250 OK: queued"


class RecordingSMTP(SMTP):
    sessions = itertools.count(1)
    comings = collections.Counter()  # how often each faulty step came, over every session

    def __init__(self, handler, options, recorder, context):
        security = {}
        if options.tls == "starttls":
            security.update(tls_context=context, require_starttls=True)
        if options.user is not None:
            security.update(auth_required=True, auth_require_tls=options.tls != "implicit",
                            authenticator=self.authenticate,
                            auth_exclude_mechanism=options.exclude_auth)
        super().__init__(handler, hostname="loopback.test", ident="loopback test server",
                         **security)
        self.options = options
        self.recorder = recorder
        self.session_number = next(RecordingSMTP.sessions)

    def connection_made(self, transport):
        self.recorder.write(type="connect", session=self.session_number)
        super().connection_made(transport)

    def data_received(self, data):
        self.recorder.write(type="wire", session=self.session_number, data=b64(data))
        super().data_received(data)

    def authenticate(self, server, session, envelope, mechanism, auth_data):
        ok = isinstance(auth_data, LoginPassword) \
            and auth_data.login.decode("utf-8") == self.options.user \
            and auth_data.password.decode("utf-8") == self.options.password
        self.recorder.write(type="auth", session=self.session_number, mechanism=mechanism,
                            login=auth_data.login.decode("utf-8", "replace"),
                            password=auth_data.password.decode("utf-8", "replace"), ok=ok)
        return AuthResult(success=ok, handled=False, auth_data=auth_data)

    def fault_due(self, step):
        """Whether the drop or the 421 set for STEP happens at this coming of it."""
        if step not in (self.options.drop_at, self.options.reply421_at):
            return False
        RecordingSMTP.comings[step] += 1
        return self.options.fault_nth in (0, RecordingSMTP.comings[step])

    async def fault(self, step, due=None):
        if not (self.fault_due(step) if due is None else due):
            return False
        if self.options.drop_at == step:
            self.transport.close()
            return True
        if self.options.reply421_at == step:
            await self.push(CLOSING)
            self.transport.close()
            return True
        return False

    async def smtp_HELO(self, arg):
        if not await self.fault("HELO"):
            await super().smtp_HELO(arg)

    async def smtp_MAIL(self, arg):
        if not await self.fault("MAIL"):
            await super().smtp_MAIL(arg)

    async def smtp_RCPT(self, arg):
        if not await self.fault("RCPT"):
            await super().smtp_RCPT(arg)

    async def smtp_DATA(self, arg):
        if not await self.fault("DATA"):
            await super().smtp_DATA(arg)

    async def smtp_RSET(self, arg):
        if not await self.fault("RSET"):
            await super().smtp_RSET(arg)

    async def smtp_QUIT(self, arg):
        if not await self.fault("QUIT"):
            await super().smtp_QUIT(arg)


async def serve(options):
    recorder = Recorder(options.record)
    handler = Handler(options, recorder)
    loop = asyncio.get_running_loop()
    context = None
    if options.tls:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(options.cert, options.key)
    server = await loop.create_server(
        lambda: RecordingSMTP(handler, options, recorder, context), "127.0.0.1", 0,
        ssl=context if options.tls == "implicit" else None)
    print(server.sockets[0].getsockname()[1], flush=True)
    await loop.run_in_executor(None, sys.stdin.buffer.read)
    server.close()


def main():
    steps = ["HELO", "MAIL", "RCPT", "DATA", "DOT", "RSET", "QUIT"]
    parser = argparse.ArgumentParser()
    parser.add_argument("--record", required=True)
    parser.add_argument("--refuse-rcpt", action="append", default=[])
    parser.add_argument("--refuse-data", action="store_true")
    parser.add_argument("--drop-at", choices=steps)
    parser.add_argument("--reply421-at", choices=steps)
    parser.add_argument("--fault-nth", type=int, default=0)
    parser.add_argument("--slow-data", type=int, default=0)
    parser.add_argument("--tls", choices=["starttls", "implicit"])
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--exclude-auth", action="append", default=[])
    asyncio.run(serve(parser.parse_args()))


if __name__ == "__main__":
    main()
