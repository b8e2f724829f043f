"""What the scripts that read the program through AT-SPI share: finding the program and its
windows, walking them, pressing keys on the virtual screen, a loopback mail server and the
data files they start from."""
import os
import re
import subprocess
import sys
import time

import pyatspi

SUPPORT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support")


def campo(texto, largo):
    """A fixed-capacity text of the data files: a length byte and the Windows-1252 bytes."""
    datos = texto.encode("cp1252")
    return bytes([len(datos)]) + datos + bytes(largo - len(datos))


def escribir_almacen(mensajes):
    """almacen.txt with the given (recipient, text) pairs."""
    with open("almacen.txt", "wb") as f:
        for destinatario, texto in mensajes:
            f.write(campo(destinatario, 50) + campo(texto, 160))


def leer_almacen():
    """The (recipient, text) pairs of almacen.txt, or None when there is no file."""
    try:
        with open("almacen.txt", "rb") as f:
            datos = f.read()
    except FileNotFoundError:
        return None
    mensajes = []
    for i in range(0, len(datos) - 211, 212):
        r = datos[i:i + 212]
        mensajes.append((r[1:1 + r[0]].decode("cp1252"), r[52:52 + r[51]].decode("cp1252")))
    return mensajes


def escribir_sms_ini(servidor, usuario, nombre, correo):
    lineas = [servidor, usuario, nombre, correo, "Sin Compañia", "Falso", "12639424"]
    with open("sms.ini", "wb") as f:
        f.write("".join(l + "\r\n" for l in lineas).encode("cp1252"))


class ServidorCorreo:
    """The tests' loopback SMTP server (Debian's python3-aiosmtpd), as long as it lives."""

    def __init__(self, registro):
        self.registro = registro
        self.proceso = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(SUPPORT, "smtp_server.py"), "--record", registro],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.puerto = int(self.proceso.stdout.readline())

    def mensajes(self):
        import json
        vistos = []
        try:
            with open(self.registro) as f:
                for linea in f:
                    dato = json.loads(linea)
                    if dato.get("type") == "message":
                        vistos.append(dato)
        except FileNotFoundError:
            pass
        return vistos

    def parar(self):
        self.proceso.stdin.close()
        self.proceso.wait(10)


def programa():
    desk = pyatspi.Registry.getDesktop(0)
    for app in desk:
        if app is not None and (app.name or "").lower() == "pulsara":
            return app
    return None


def hijos(acc):
    for i in range(acc.childCount):
        h = acc.getChildAtIndex(i)
        if h is not None:
            yield h


def buscar(acc, pred):
    if acc is None:
        return None
    if pred(acc):
        return acc
    for h in hijos(acc):
        hallado = buscar(h, pred)
        if hallado is not None:
            return hallado
    return None


def esperar(funcion, segundos=10):
    """Calls funcion until it gives something other than None or False, or time runs out."""
    fin = time.time() + segundos
    while True:
        valor = funcion()
        if valor or time.time() > fin:
            return valor
        time.sleep(0.1)


def ventana(titulo=None, rol=None, segundos=10):
    """A top window of the program by its exact title (and role), once it is showing."""
    def hallar():
        app = programa()
        if app is None:
            return None
        for v in hijos(app):
            estados = v.getState()
            if not estados.contains(pyatspi.STATE_SHOWING):
                continue
            if titulo is not None and (v.name or "") != titulo:
                continue
            if rol is not None and v.getRoleName() != rol:
                continue
            return v
        return None
    return esperar(hallar, segundos)


def sin_ventana(titulo, segundos=10):
    return esperar(lambda: ventana(titulo, segundos=0) is None, segundos)


def sin_nombre(raiz):
    """Every control that takes the focus and shows, without a name a screen reader can
    speak; and every part of the window that calls itself a window."""
    fallos = []

    def recorrer(acc, camino):
        estados = acc.getState()
        if not estados.contains(pyatspi.STATE_SHOWING):
            return
        rol = acc.getRoleName()
        aqui = camino + "/" + rol + ("[%s]" % acc.name if acc.name else "")
        if acc != raiz and rol in ("frame", "window"):
            fallos.append("%s reports itself as a window" % aqui)
        if estados.contains(pyatspi.STATE_FOCUSABLE) and not (acc.name or "").strip():
            fallos.append("%s takes the focus and has no name" % aqui)
        for h in hijos(acc):
            recorrer(h, aqui)

    recorrer(raiz, "")
    return fallos


def pulsar(acc):
    """Presses a control through its own action, as a screen reader does."""
    acciones = acc.queryAction()
    for i in range(acciones.nActions):
        if acciones.getName(i) in ("Press", "press", "click"):
            acciones.doAction(i)
            return
    acciones.doAction(0)


def control(raiz, rol, nombre):
    return esperar(lambda: buscar(raiz, lambda a: a.getRoleName() == rol and a.name == nombre))


def nombre_x(wid):
    """A window's title as the window manager reads it: its UTF-8 _NET_WM_NAME, whatever
    the locale (in the C locale Qt labels the old WM_NAME as Latin-1 but fills it with
    UTF-8, so a search through it never finds an accented title). None without one."""
    r = subprocess.run(["xprop", "-id", wid, "-notype", "_NET_WM_NAME"], capture_output=True,
                       env=dict(os.environ, LC_ALL="C.UTF-8"))
    linea = r.stdout.decode("utf-8", "replace").strip()
    if r.returncode != 0 or " = " not in linea:
        return None
    valor = linea.split(" = ", 1)[1]
    if not (valor.startswith('"') and valor.endswith('"')):
        return None
    # xprop writes a quote or a backslash with a backslash before it.
    return re.sub(r'\\(.)', r'\1', valor[1:-1])


def ventana_x(titulo, segundos=10):
    """The X window id of a showing window by its exact title."""
    def hallar():
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."],
                           capture_output=True, text=True)
        ids = [w for w in r.stdout.split() if nombre_x(w) == titulo]
        return ids[-1] if ids else None
    return esperar(hallar, segundos)


def solo_cerrar(wid, fijo=True):
    """What the window manager makes of a dialog: faults when it is not a dialog kept over
    the main window, or when it offers to maximise a window of fixed size. (Openbox offers
    to minimise any dialog, whatever the window asks for: that is not checked.)"""
    fallos = []
    salida = subprocess.run(["xprop", "-id", wid, "_NET_WM_WINDOW_TYPE", "WM_TRANSIENT_FOR",
                             "_NET_WM_ALLOWED_ACTIONS"], capture_output=True, text=True).stdout
    if "_NET_WM_WINDOW_TYPE_DIALOG" not in salida:
        fallos.append("not a dialog for the window manager")
    if "window id" not in salida.split("WM_TRANSIENT_FOR", 1)[-1].split("\n", 1)[0]:
        fallos.append("not kept over the main window")
    acciones = salida.split("_NET_WM_ALLOWED_ACTIONS", 1)[-1]
    if fijo and "_NET_WM_ACTION_MAXIMIZE" in acciones:
        fallos.append("the window manager offers to maximise it")
    return fallos


def teclas(wid, *secuencia):
    """Activates the window and presses the keys on it, one after another."""
    subprocess.check_call(["xdotool", "windowactivate", "--sync", wid])
    for t in secuencia:
        subprocess.check_call(["xdotool", "key", "--clearmodifiers", t])
        time.sleep(0.15)


def teclas_activa(*secuencia):
    """Presses the keys on whatever window is active now (a dialog just opened)."""
    for t in secuencia:
        subprocess.check_call(["xdotool", "key", "--clearmodifiers", t])
        time.sleep(0.15)


def dialogo_salvo(*titulos, rol="dialog", segundos=10):
    """The showing window of the given role whose title is none of the given ones."""
    def hallar():
        app = programa()
        if app is None:
            return None
        for v in hijos(app):
            if (v.getRoleName() == rol and (v.name or "") not in titulos
                    and v.getState().contains(pyatspi.STATE_SHOWING)):
                return v
        return None
    return esperar(hallar, segundos)


def escribir(texto):
    """Types ASCII text into whatever has the keyboard focus."""
    subprocess.check_call(["xdotool", "type", "--delay", "30", texto])


def informe(fallos):
    for f in fallos:
        print(f)
    sys.stdout.flush()
    return 1 if fallos else 0
