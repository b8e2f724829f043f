"""Walks every window of the program through AT-SPI, as a screen reader does: the main
window, the settings, the phone book and its entry dialog, the stored messages, the about
box, the secure connection and a message box. Fails on any control that takes the focus
without a name, and on any part of a window that calls itself a window. Then sends the one
stored message to a loopback mail server and checks that the status panels announced
"Conectado" and "Enviado 1 de 1" while it went.

Run by a11y.sh; with --preparar it only writes the files the program starts from."""
import os
import sys
import time

import pyatspi
from gi.repository import Atspi, GLib

from atspi_util import (ServidorCorreo, buscar, dialogo_salvo, escribir_almacen,
                        escribir_sms_ini, esperar, informe, programa, sin_nombre, sin_ventana,
                        solo_cerrar, teclas, teclas_activa, ventana, ventana_x)

PRINCIPAL = "Pulsara V4.5"


def preparar():
    escribir_almacen([("ana@example.org", "Hola Ana")])
    escribir_sms_ini("127.0.0.1", "pulsara", "Prueba", "prueba@example.org")


def revisar(nombre, acc, fallos):
    if acc is None:
        fallos.append("%s: window not found" % nombre)
        return False
    fallos.extend("%s: %s" % (nombre, f) for f in sin_nombre(acc))
    return True


def dialogo_x(titulo, fallos):
    wid = ventana_x(titulo)
    if wid is None:
        fallos.append("%r: no X window" % titulo)
        return
    # The phone book's height may change.
    fijo = titulo != "Listín telefonico"
    fallos.extend("%r: %s" % (titulo, f) for f in solo_cerrar(wid, fijo))


def cerrar(titulo, fallos, tecla="Escape"):
    wid = ventana_x(titulo)
    if wid is None:
        fallos.append("%r: no X window to close" % titulo)
        return
    teclas(wid, tecla)
    if not sin_ventana(titulo):
        fallos.append("%r did not close with %s" % (titulo, tecla))


def por_teclas(teclas_menu, titulo, fallos, dentro=None, cierre="Escape"):
    """Opens a window with keys on the main window, walks it and closes it."""
    teclas(ventana_x(PRINCIPAL), *teclas_menu)
    v = ventana(titulo)
    revisar(titulo, v, fallos)
    dialogo_x(titulo, fallos)
    if v is not None and dentro:
        dentro(v)
    cerrar(titulo, fallos, cierre)


def envio(principal, fallos):
    """Sends the stored message, reading the status panels by their handles while it goes
    and listening to what they announce."""
    servidor = ServidorCorreo(os.path.abspath("correo.jsonl"))
    with open("servidor.ini", "w") as f:
        f.write("[servidor]\npuerto=%d\n" % servidor.puerto)
    paneles = {}
    for descripcion in ("Estado", "Progreso"):
        paneles[descripcion] = buscar(principal, lambda a: a.getRoleName() == "label"
                                      and a.description == descripcion)
        if paneles[descripcion] is None:
            fallos.append("no status panel described as %r" % descripcion)
            servidor.parar()
            return
    # Names are read from the program each time, never from a copy kept here.
    programa().setCacheMask(Atspi.Cache.NONE)
    leidos = {d: [] for d in paneles}
    anunciados = set()
    bucle = GLib.MainLoop()

    def oido(evento):
        # The words inserted come with the event: what a screen reader speaks.
        for descripcion, panel in paneles.items():
            if evento.source == panel and evento.type.endswith(":insert"):
                anunciados.add(descripcion)
                if not leidos[descripcion] or leidos[descripcion][-1] != evento.any_data:
                    leidos[descripcion].append(str(evento.any_data))

    def leer():
        for descripcion, panel in paneles.items():
            texto = panel.name or ""
            if not leidos[descripcion] or leidos[descripcion][-1] != texto:
                leidos[descripcion].append(texto)
        if "Mensajes Enviados" in leidos["Progreso"]:
            # The announcements come over the bus after the change: a busy machine may
            # deliver them later than the text can be read.
            GLib.timeout_add(2000, bucle.quit)
            return False
        return True

    pyatspi.Registry.registerEventListener(oido, "object:text-changed")
    # Mensaje: Enviar Mensaje, Enviar Mensajes Almacenados, ...
    GLib.idle_add(lambda: teclas(ventana_x(PRINCIPAL), "alt+m", "Down", "Return") and False)
    GLib.timeout_add(40, leer)
    GLib.timeout_add(30000, bucle.quit)
    bucle.run()
    pyatspi.Registry.deregisterEventListener(oido, "object:text-changed")
    for descripcion, texto in (("Estado", "Conectado"), ("Progreso", "Enviado 1 de 1"),
                               ("Progreso", "Mensajes Enviados")):
        if texto not in leidos[descripcion]:
            fallos.append("panel %r never read nor announced %r; had %r"
                          % (descripcion, texto, leidos[descripcion]))
    for descripcion in paneles:
        if descripcion not in anunciados:
            fallos.append("panel %r announced no change of its text" % descripcion)
    if len(servidor.mensajes()) != 1:
        fallos.append("the server received %d messages" % len(servidor.mensajes()))
    servidor.parar()


def main():
    if "--preparar" in sys.argv:
        preparar()
        return 0
    fallos = []
    principal = ventana(PRINCIPAL, segundos=20)
    if principal is None:
        print("main window not readable")
        return 1
    revisar("main window", principal, fallos)
    if ventana_x(PRINCIPAL) is None:
        print("main window not mapped")
        return 1
    time.sleep(0.3)

    # The menus, opened with their first item highlighted:
    #   Mensaje: Enviar Mensaje, Enviar Mensajes Almacenados, Almacenar Mensajes,
    #            Enviar más tarde..., Mensajes programados, Editar/Borrar Mensajes Almacenados
    #   Utilidades: Listín Telefonico, Color Fondo, Configuración..., Conexión segura..., Vía de envío...
    #   Ayuda: Leame, Acerca de...
    por_teclas(["alt+u", "Down", "Down", "Return"], "Configuración", fallos)

    def detalles(lista):
        # The grid's context menu: Añadir, Editar, Borrar.
        teclas(ventana_x("Listín telefonico"), "Menu", "Down", "Return")
        # The entry dialog has no caption: the one dialog showing besides the phone book.
        d = dialogo_salvo("Listín telefonico", "Pulsara V4.5")
        revisar("entry dialog", d, fallos)
        if d is not None:
            teclas_activa("Escape")
            if not esperar(lambda: dialogo_salvo("Listín telefonico", "Pulsara V4.5",
                                                 segundos=0) is None):
                fallos.append("entry dialog did not close with Escape")

    # Every key typed on the phone book's grid picks an entry, Esc too: the window manager
    # closes it.
    por_teclas(["alt+u", "Return"], "Listín telefonico", fallos, dentro=detalles,
               cierre="alt+F4")
    por_teclas(["alt+a", "Down", "Return"], "Acerca de...", fallos)
    por_teclas(["alt+m", "Up", "Return"], "Mensajes Almacenados", fallos)
    por_teclas(["alt+m", "Up", "Up", "Return"], "Mensajes programados", fallos)
    por_teclas(["alt+u", "Up", "Up", "Return"], "Conexión segura", fallos)
    # The way the SMS leave: every way and field reads whole, the one chosen and the rest.
    por_teclas(["alt+u", "Up", "Return"], "Vía de envío", fallos)

    # A message box: storing with no recipient.
    teclas(ventana_x(PRINCIPAL), "alt+m", "Down", "Down", "Return")
    caja = dialogo_salvo(rol="alert")
    revisar("message box", caja, fallos)
    if caja is not None:
        teclas_activa("Return")
        if not esperar(lambda: dialogo_salvo(rol="alert", segundos=0) is None):
            fallos.append("message box did not close with Return")

    envio(principal, fallos)
    return informe(fallos)


if __name__ == "__main__":
    sys.exit(main())
