"""What the loopback test servers share: the record file they write as JSON lines."""
import base64
import json
import threading


class Recorder:
    """Appends one JSON object a line to the record file, flushed at once so the test can
    read it while the server runs. Safe to use from several threads."""

    def __init__(self, path):
        self._file = open(path, "a", encoding="utf-8")
        self._lock = threading.Lock()

    def write(self, **record):
        with self._lock:
            self._file.write(json.dumps(record) + "\n")
            self._file.flush()


def b64(data):
    return base64.b64encode(data).decode("ascii")
