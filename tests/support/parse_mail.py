#!/usr/bin/python3
"""Reads one mail's raw bytes on stdin and prints, as JSON, what Python's standard parser
(email.policy.default) makes of it: every header decoded, the sender's display name and
address, the recipients, the decoded body, and every defect the parser recorded, those of the
single headers included.

"from_name_rfc2047" is the display name decoded by the older email.header functions, which
follow RFC 2047 in ignoring the white space between two adjacent encoded words; the newer
parser of Python 3.11 keeps it as a space inside a display name."""
import email
import email.policy
import email.utils
import json
import sys
from email.header import decode_header, make_header


def addresses(header):
    return [a.addr_spec for a in header.addresses] if header is not None else []


def main():
    raw = sys.stdin.buffer.read()
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    defects = [repr(d) for d in msg.defects]
    headers = []
    for name, value in msg.items():
        headers.append([name, str(value)])
        defects += ["{}: {!r}".format(name, d) for d in getattr(value, "defects", ())]
    out = {"headers": headers, "to": addresses(msg["To"]), "cc": addresses(msg["Cc"]),
           "content_type": msg.get_content_type(), "charset": msg.get_content_charset(),
           "body": msg.get_content()}
    sender = msg["From"]
    if sender is not None and sender.addresses:
        out["from_name"] = sender.addresses[0].display_name
        out["from_address"] = sender.addresses[0].addr_spec
    legacy_from = email.message_from_bytes(raw, policy=email.policy.compat32)["From"]
    if legacy_from is not None:
        phrase = legacy_from.rpartition("<")[0]
        if "=?" in phrase:
            out["from_name_rfc2047"] = str(make_header(decode_header(phrase))).strip()
        else:
            out["from_name_rfc2047"] = email.utils.parseaddr(legacy_from)[0]
    out["defects"] = defects
    print(json.dumps(out))


if __name__ == "__main__":
    main()
