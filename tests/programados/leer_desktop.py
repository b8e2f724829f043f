"""Reads a desktop entry as a desktop reads it, through GLib: the Exec key's arguments, one
per line with its bytes in hex, then the Path key's value the same way (empty: no key)."""
import sys

from gi.repository import GLib

data = open(sys.argv[1], 'rb').read()
clave = GLib.KeyFile()
clave.load_from_data(data.decode('utf-8'), len(data), GLib.KeyFileFlags.NONE)
exec_ = clave.get_string('Desktop Entry', 'Exec')
# A field code other than a doubled percent sign would be expanded by the desktop.
sin_codigos = exec_.replace('%%', '')
if '%' in sin_codigos:
    sys.exit('field code in Exec: ' + exec_)
ok, argv = GLib.shell_parse_argv(exec_.replace('%%', '%'))
for a in argv:
    print(a.encode('utf-8').hex())
print('--')
try:
    print(clave.get_string('Desktop Entry', 'Path').encode('utf-8').hex())
except GLib.Error:
    pass
