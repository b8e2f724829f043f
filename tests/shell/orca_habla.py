"""What Orca says while the program is used: Orca itself runs on the virtual screen with
speech-dispatcher's dummy output, and its debug log holds every utterance it would speak.
The about box opens and its texts are said; a stored message is deleted in "Mensajes
Almacenados" and the position left is said; the store is sent to a loopback mail server and
the send's progress and its end are said.

Run by a11y.sh; with --preparar it writes the files the program starts from. Exits with 77
(a skipped test) where Orca is not installed."""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import pyatspi

from atspi_util import (ServidorCorreo, buscar, esperar, escribir_almacen, escribir_sms_ini,
                        informe, leer_almacen, programa, sin_ventana, teclas, teclas_activa,
                        ventana_x)

PRINCIPAL = "Pulsara V4.5"
SALTAR = 77
# How long a step may take. While Orca is busy, a key can wait for its answer over the
# accessibility bus until Qt gives up asking (25 s) and delivers the key itself, and a
# menu takes three keys.
ESPERA = 90


def preparar():
    escribir_almacen([("ana@example.org", "Hola Ana"), ("luis@example.org", "Hola Luis")])
    escribir_sms_ini("127.0.0.1", "pulsara", "Prueba", "prueba@example.org")


# Orca run with its debug log written line by line (Orca leaves it to the file's buffer), so
# that each utterance can be read as soon as it is said.
LANZADOR = """
import builtins, runpy, sys
registro, orca = sys.argv[1], sys.argv[2]
abrir = builtins.open
def abrir_por_lineas(fichero, modo="r", *args, **kwargs):
    if fichero == registro:
        return abrir(fichero, modo, buffering=1, encoding="utf-8")
    return abrir(fichero, modo, *args, **kwargs)
builtins.open = abrir_por_lineas
sys.argv = [orca] + sys.argv[3:]
runpy.run_path(orca, run_name="__main__")
"""


class Orca:
    """Orca on the test's buses and screen, with its preferences, speech-dispatcher's
    settings (the dummy output) and its debug log in a folder of its own."""

    def __init__(self):
        self.carpeta = tempfile.mkdtemp(prefix="orca-")
        ajustes = os.path.join(self.carpeta, "config", "speech-dispatcher")
        os.makedirs(ajustes)
        with open(os.path.join(ajustes, "speechd.conf"), "w") as f:
            # The dummy output says nothing; it still opens a sound device: ALSA's null one.
            f.write('AddModule "dummy" "sd_dummy" ""\nDefaultModule dummy\n'
                    'AudioOutputMethod "alsa"\nAudioALSADevice "null"\n')
        entorno = dict(os.environ, HOME=self.carpeta,
                       XDG_CONFIG_HOME=os.path.join(self.carpeta, "config"),
                       XDG_DATA_HOME=os.path.join(self.carpeta, "data"),
                       XDG_CACHE_HOME=os.path.join(self.carpeta, "cache"),
                       XDG_RUNTIME_DIR=self.carpeta)
        self.registro = os.path.join(self.carpeta, "orca.log")
        self.entorno = entorno
        self.proceso = None

    def arrancar(self):
        """Starts Orca once no other Orca of this user runs (Orca allows one per user, and
        ends another only by killing it); False when one still runs after a while."""
        fin = time.time() + 2 * ESPERA
        while True:
            if not otras_orcas():
                self.proceso = subprocess.Popen(
                    ["/usr/bin/python3", "-c", LANZADOR, self.registro, shutil.which("orca"),
                     "-u", os.path.join(self.carpeta, "prefs"), "--debug-file=" + self.registro],
                    env=self.entorno, stdout=subprocess.DEVNULL,
                    stderr=open(os.path.join(self.carpeta, "orca.err"), "w"))
                # Another one may have come in between: this one then ends at once.
                if esperar(lambda: self.proceso.poll() is not None or "Screen reader on" in
                           " ".join(self.dichos()), ESPERA) and self.proceso.poll() is None:
                    return True
            if time.time() > fin:
                return False
            time.sleep(1)

    def dichos(self):
        """Every utterance so far, in order."""
        try:
            with open(self.registro, encoding="utf-8", errors="replace") as f:
                texto = f.read()
        except FileNotFoundError:
            return []
        return re.findall(r"SPEECH OUTPUT: '(.*?)' ?[\[{]", texto)

    def con_voz(self):
        """Whether Orca's speech went to speech-dispatcher (its dummy output)."""
        with open(self.registro, encoding="utf-8", errors="replace") as f:
            return "Speech Dispatcher service failed to connect" not in f.read()

    def desde(self, n):
        return self.dichos()[n:]

    def espera_decir(self, palabras, desde=0, segundos=ESPERA):
        """The utterance since the given count that holds the words, once Orca says it."""
        return esperar(lambda: next((d for d in self.desde(desde) if palabras in d), None),
                       segundos)

    def parar(self):
        if self.proceso is None:
            shutil.rmtree(self.carpeta, ignore_errors=True)
            return
        self.proceso.terminate()
        try:
            self.proceso.wait(10)
        except subprocess.TimeoutExpired:
            self.proceso.kill()
            self.proceso.wait()
        # The speech-dispatcher that Orca started for itself goes with it.
        try:
            with open(os.path.join(self.carpeta, "speech-dispatcher", "pid",
                                   "speech-dispatcher.pid")) as f:
                os.kill(int(f.read().strip()), signal.SIGTERM)
        except (OSError, ValueError):
            pass
        shutil.rmtree(self.carpeta, ignore_errors=True)


def otras_orcas():
    """The Orca processes of this user."""
    r = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], capture_output=True,
                       text=True)
    return r.stdout.split()


def menu_abierto():
    """Whether a menu of the program's is open (it hangs under its menu bar's item)."""
    return buscar(programa(), lambda a: a.getRoleName() == "popup menu"
                  and a.getState().contains(pyatspi.STATE_SHOWING)) is not None


def menu(wid, letra, *resto):
    """Opens a menu of the window with Alt and its letter, and walks it once it is open. The
    window is made active first and left to settle: a late activation by the window manager
    (after a dialog closed) would close the menu again."""
    teclas(wid)
    esperar(lambda: subprocess.run(["xdotool", "getactivewindow"], capture_output=True,
                                   text=True).stdout.strip() == wid)
    time.sleep(0.7)
    for _ in range(3):
        teclas_activa("alt+" + letra)
        if esperar(menu_abierto, 3):
            break
        # Closed again as it opened: Esc leaves the menu bar, and the menu is opened again.
        # (Keys held up on the accessibility bus come later, all of them and in order.)
        teclas_activa("Escape")
    teclas_activa(*resto)


def main():
    if "--preparar" in sys.argv:
        preparar()
        return 0
    if shutil.which("orca") is None or shutil.which("speech-dispatcher") is None:
        print("orca or speech-dispatcher is not installed: skipped")
        return SALTAR
    fallos = []
    orca = Orca()
    servidor = ServidorCorreo(os.path.abspath("correo.jsonl"))
    with open("servidor.ini", "w") as f:
        f.write("[servidor]\npuerto=%d\n" % servidor.puerto)
    try:
        if not orca.arrancar():
            print("another Orca of this user runs: skipped")
            return SALTAR
        if orca.espera_decir("Screen reader on", segundos=60) is None:
            print("Orca did not start:", orca.dichos())
            with open(os.path.join(orca.carpeta, "orca.err")) as f:
                print(f.read()[-3000:])
            return 1
        if not orca.con_voz():
            fallos.append("Orca did not reach speech-dispatcher")
        principal = ventana_x(PRINCIPAL, 20)
        if principal is None:
            print("main window not mapped")
            return 1
        # Orca follows the window once it is active.
        teclas(principal)
        if orca.espera_decir(PRINCIPAL) is None:
            fallos.append("Orca never said the main window's title: %r" % orca.dichos())
        # Keys pressed while Orca still presents the window may reach the program in
        # pieces.
        time.sleep(1)

        # Ayuda: Leame, Acerca de...
        n = len(orca.dichos())
        menu(principal, "a", "Down", "Return")
        acerca = ventana_x("Acerca de...", ESPERA)
        if acerca is None:
            fallos.append("the about box did not open")
        else:
            # The box's texts come together once it is open, after its link.
            orca.espera_decir("Equipo Pulsara", n)
            for texto in ("Acerca de...", "Pulsara", "Version : 4.5", "Realizado por:",
                          "Equipo Pulsara", "Correo Electronico : pulsara@example.org"):
                if orca.espera_decir(texto, n, 1) is None:
                    fallos.append("the about box opened and Orca did not say %r; it said %r"
                                  % (texto, orca.desde(n)))
            teclas(acerca, "Escape")
            sin_ventana("Acerca de...", ESPERA)

        # Mensaje: ..., Editar/Borrar Mensajes Almacenados (the last item). The first of
        # the two stored messages is deleted with Alt+B.
        menu(principal, "m", "Up", "Return")
        almacenados = ventana_x("Mensajes Almacenados", ESPERA)
        if almacenados is None:
            fallos.append("the stored messages did not open")
        else:
            if orca.espera_decir("Mensaje 1 de 2") is None:
                fallos.append("Orca did not read the position on opening: %r" % orca.dichos())
            n = len(orca.dichos())
            teclas(almacenados, "alt+b")
            if orca.espera_decir("Mensaje 1 de 1", n) is None:
                fallos.append("a deletion left 'Mensaje 1 de 1' and Orca did not say it: %r"
                              % orca.desde(n))
            teclas(almacenados, "Escape")
            if not sin_ventana("Mensajes Almacenados", ESPERA):
                fallos.append("the stored messages did not close with Escape")
            if esperar(lambda: leer_almacen() == [("luis@example.org", "Hola Luis")]) is None:
                fallos.append("almacen.txt holds %r" % leer_almacen())

        # Mensaje: Enviar Mensaje, Enviar Mensajes Almacenados, ...
        n = len(orca.dichos())
        menu(principal, "m", "Down", "Return")
        if not esperar(lambda: len(servidor.mensajes()) == 1, ESPERA):
            fallos.append("the server received %r" % servidor.mensajes())
        for texto in ("Conectado", "Enviado 1 de 1", "Mensajes Enviados"):
            if orca.espera_decir(texto, n) is None:
                fallos.append("Orca did not say %r during the send; it said %r"
                              % (texto, orca.desde(n)))
    finally:
        servidor.parar()
        orca.parar()
    return informe(fallos)


if __name__ == "__main__":
    sys.exit(main())
