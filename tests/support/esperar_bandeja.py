#!/usr/bin/python3
"""Waits until a system tray owns the tray selection of screen 0 on $DISPLAY (the moment a
program asking for a tray finds one), at most the given seconds (default 10). Exit status 0
once it does, 1 if it never did."""
import ctypes
import sys
import time

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XGetSelectionOwner.restype = ctypes.c_ulong
x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]

pantalla = x11.XOpenDisplay(None)
if not pantalla:
    sys.exit("no display")
seleccion = x11.XInternAtom(pantalla, b"_NET_SYSTEM_TRAY_S0", 0)
plazo = time.monotonic() + (float(sys.argv[1]) if len(sys.argv) > 1 else 10.0)
while time.monotonic() < plazo:
    if x11.XGetSelectionOwner(pantalla, seleccion):
        sys.exit(0)
    time.sleep(0.05)
sys.exit(1)
