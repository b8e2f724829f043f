"""Reads the main window through AT-SPI, as a screen reader does, and checks that every
caption, label, edit text and status-bar panel can be read."""
import subprocess
import sys
import time

from atspi_util import buscar as find
from atspi_util import programa as find_app


def walk(acc, out):
    if acc is None:
        return out
    text = None
    try:
        t = acc.queryText()
        text = t.getText(0, -1)
    except Exception:
        pass
    out.append((acc.getRoleName(), acc.name or "", text))
    for i in range(acc.childCount):
        walk(acc.getChildAtIndex(i), out)
    return out


def nodes():
    app = find_app()
    return walk(app, []) if app else []


def wait_for(pred, seconds):
    end = time.time() + seconds
    while time.time() < end:
        found = nodes()
        if pred(found):
            return found
        time.sleep(0.2)
    return nodes()



def phone_book_grid():
    """Opens the phone book window with its button and reads its grid as a table."""
    app = find_app()
    button = find(app, lambda a: a.getRoleName() == "push button" and a.name == "Listín")
    if button is None:
        return ["button 'Listín' not found"]
    button.queryAction().doAction(0)
    table = None
    end = time.time() + 10
    while table is None and time.time() < end:
        dialog = find(find_app(), lambda a: a.name == "Listín telefonico")
        table = find(dialog, lambda a: a.getRoleName() == "table")
        time.sleep(0.2)
    if table is None:
        return ["phone book grid not readable as a table"]
    t = table.queryTable()
    problems = []
    if (t.nRows, t.nColumns) != (2, 2):
        problems.append("phone book grid has %d rows and %d columns" % (t.nRows, t.nColumns))
        return problems
    cells = [[t.getAccessibleAt(r, c).name for c in range(2)] for r in range(2)]
    if cells != [["Ana", "MoviStar"], ["Luis", "Airtel"]]:
        problems.append("phone book cells read as %r" % cells)
    heads = [t.getColumnDescription(c) for c in range(2)]
    if heads != ["Nombre", "Compañia"]:
        problems.append("phone book column titles read as %r" % heads)
    if list(t.getSelectedRows()) != [0]:
        problems.append("phone book selected rows read as %r" % list(t.getSelectedRows()))
    return problems


def main():
    if "--preparar" in sys.argv:
        return 0
    problems = []
    found = wait_for(lambda n: ("frame", "Pulsara V4.5", None) in n, 20)
    if ("frame", "Pulsara V4.5", None) not in found:
        print("window title not readable", found[:5])
        return 1
    names = {(role, name) for role, name, _ in found}
    for caption in ["Config.", "Enviar", "Enviar Alm.", "Acerca de...", "Listín", "Almacenar", "Borrar"]:
        if ("push button", caption) not in names:
            problems.append("button %r not readable" % caption)
    for label in ["Compañia", "Dirección Correo", "Mensaje"]:
        if ("label", label) not in names:
            problems.append("label %r not readable" % label)
    texts = [t for role, _, t in found if role == "text" and t is not None]
    if "Elige Compañia..." not in texts:
        problems.append("operator box text not readable: %r" % texts)

    # Type into the recipient box and click the message box: the edit's text and the
    # counter in panel 1 must be readable.
    wid = None
    for _ in range(100):
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", r"^Pulsara V4\.5$"],
                           capture_output=True)
        if r.returncode == 0 and r.stdout.split():
            wid = r.stdout.split()[0]
            break
        time.sleep(0.1)
    if wid is None:
        print("window not mapped")
        return 1
    time.sleep(0.3)
    subprocess.check_call(["xdotool", "mousemove", "--window", wid, "60", "150", "click", "1"])
    subprocess.check_call(["xdotool", "type", "--delay", "20", "ana@example.org"])
    subprocess.check_call(["xdotool", "mousemove", "--window", wid, "250", "120", "click", "1"])
    found = wait_for(lambda n: any(t == "ana@example.org" for _, _, t in n)
                     and ("label", "Faltan 156 caracteres", "Faltan 156 caracteres") in n, 10)
    if not any(t == "ana@example.org" for _, _, t in found):
        problems.append("recipient text not readable")
    if ("label", "Faltan 156 caracteres", "Faltan 156 caracteres") not in found:
        problems.append("counter in the status bar not readable")
    # The rotation writes panel 0 within ten seconds. The panels read as labels whose
    # text is also readable as text.
    found = wait_for(lambda n: ("label", "Tienes 0 mensaje(s) almacenado(s).",
                 "Tienes 0 mensaje(s) almacenado(s).") in n, 15)
    if ("label", "Tienes 0 mensaje(s) almacenado(s).",
                 "Tienes 0 mensaje(s) almacenado(s).") not in found:
        problems.append("panel 0 not readable")

    problems += phone_book_grid()

    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
