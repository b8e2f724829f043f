"""The program used with the keyboard alone: keys pressed on the virtual screen, never a
pointer event. From an empty folder it sets up the mail server through
"Utilidades/Configuración...", sends a message to a loopback mail server, stores three,
opens the stored messages, deletes one and edits another, and opens the about box.

Run by a11y.sh; with --preparar it writes nothing (the program starts from nothing)."""
import os
import sys
import time

from atspi_util import (ServidorCorreo, esperar, escribir, informe, leer_almacen, sin_ventana,
                        teclas, teclas_activa, ventana_x)

PRINCIPAL = "Pulsara V4.5"


def abrir(wid, titulo, *secuencia):
    teclas(wid, *secuencia)
    return ventana_x(titulo)


def main():
    if "--preparar" in sys.argv:
        return 0
    fallos = []
    servidor = ServidorCorreo(os.path.abspath("correo.jsonl"))
    with open("servidor.ini", "w") as f:
        f.write("[servidor]\npuerto=%d\n" % servidor.puerto)
    try:
        principal = ventana_x(PRINCIPAL, 20)
        if principal is None:
            print("main window not mapped")
            return 1
        time.sleep(0.3)

        # Utilidades: Listín Telefonico, Color Fondo, Configuración..., Conexión segura...
        config = abrir(principal, "Configuración", "alt+u", "Down", "Down", "Return")
        if config is None:
            fallos.append("'Configuración...' did not open the settings dialog")
            return informe(fallos)
        # Server, user ID, name, address, then Aceptar.
        for texto in ("127.0.0.1", "pulsara", "Prueba", "prueba@example.org"):
            escribir(texto)
            teclas_activa("Tab")
        teclas_activa("space")
        if not sin_ventana("Configuración"):
            fallos.append("the settings dialog did not close with Aceptar")

        # Compose: the operator box, the recipient, the text; then Mensaje/Enviar Mensaje.
        teclas(principal, "Tab")
        escribir("ana@example.org")
        teclas_activa("Tab")
        escribir("Primero")
        teclas_activa("alt+m", "Return")
        if not esperar(lambda: len(servidor.mensajes()) == 1, 20):
            fallos.append("the message did not reach the server: %r" % servidor.mensajes())
        elif servidor.mensajes()[0]["rcpt_tos"] != ["ana@example.org"]:
            fallos.append("sent to %r" % servidor.mensajes()[0]["rcpt_tos"])

        # Store three: from the text box Tab reaches "Almacenar", which clears the box;
        # Shift+Tab goes back to it.
        teclas(principal, "ctrl+a")
        for texto in ("Uno", "Dos", "Tres"):
            escribir(texto)
            teclas_activa("Tab", "space", "shift+Tab")
        if esperar(lambda: leer_almacen() and len(leer_almacen()) == 3) is None:
            fallos.append("almacen.txt holds %r" % leer_almacen())

        # Mensaje/Editar/Borrar Mensajes Almacenados, the last item.
        almacenados = abrir(principal, "Mensajes Almacenados", "alt+m", "Up", "Return")
        if almacenados is None:
            fallos.append("the stored messages did not open")
        else:
            # Delete the first, edit the one that takes its place (Alt+E leaves the focus in
            # its text), accept, close.
            teclas(almacenados, "alt+b")
            time.sleep(0.5)
            teclas(almacenados, "alt+e")
            time.sleep(0.5)
            teclas(almacenados, "ctrl+a")
            escribir("Editado")
            teclas_activa("Tab", "space")
            time.sleep(0.3)
            teclas_activa("Escape")
            if not sin_ventana("Mensajes Almacenados"):
                fallos.append("the stored messages did not close with Escape")
            esperado = [("ana@example.org", "Editado"), ("ana@example.org", "Tres")]
            if esperar(lambda: leer_almacen() == esperado) is None:
                fallos.append("almacen.txt holds %r, not %r" % (leer_almacen(), esperado))

        # Ayuda: Leame, Acerca de...
        acerca = abrir(principal, "Acerca de...", "alt+a", "Down", "Return")
        if acerca is None:
            fallos.append("the about box did not open")
        else:
            teclas(acerca, "Escape")
            if not sin_ventana("Acerca de..."):
                fallos.append("the about box did not close with Escape")
    finally:
        servidor.parar()
    return informe(fallos)


if __name__ == "__main__":
    sys.exit(main())
