'''A stand-in for ModemManager on a private system bus, as a python-dbusmock template.

Run by Debian's python3:
    python3 -m dbusmock --system -t modemmanager_simulado.py -p '{...}'

Parameters (JSON):
  "registro": a file where every Create and Delete is written as one JSON line, exactly as
              the program handed it over, and {"listo": true} once everything is in place;
  "modems":   a list of modems: {"id", "fabricante", "modelo", "operador", "senal",
              "estado" (MMModemState), "motivo" (MMModemStateFailedReason), "sim" (a path,
              "/" for none), "mensajeria" (true when it can send SMS), "propiedades"
              (properties of the modem or its OperatorName given with a signature of their
              own, {"Name": [SIGNATURE, VALUE]}; a string VALUE may be {"repetido": TEXT,
              "veces": N})};
  "envios":   what each Send does, in order (the last one repeats; "enviado" without any):
              "enviado"         the state goes to sending, then to sent;
              "rechazado:TEXT"  Send fails with TEXT as ModemManager's reason;
              "vuelve"          the state goes to sending, then back to stored;
              "desaparece"      the modem leaves the bus while sending;
              "calla"           the state stays at sending;
              "muere"           the whole service ends while sending;
  "crear_ms": how long each Create takes before it answers (the whole service waits with
              it); nothing when absent.
'''

import json
import os
import time

import dbus
import dbusmock
from gi.repository import GLib

BUS_NAME = 'org.freedesktop.ModemManager1'
MAIN_OBJ = '/org/freedesktop/ModemManager1'
MAIN_IFACE = 'org.freedesktop.ModemManager1'
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

MODEM = 'org.freedesktop.ModemManager1.Modem'
MODEM_3GPP = 'org.freedesktop.ModemManager1.Modem.Modem3gpp'
MESSAGING = 'org.freedesktop.ModemManager1.Modem.Messaging'
SMS = 'org.freedesktop.ModemManager1.Sms'

# MMSmsState
SMS_STORED = 1
SMS_SENDING = 4
SMS_SENT = 5

# A short while for the state to move, as a real modem takes.
PASO_MS = 50


BASICOS = {
    'b': dbus.Boolean, 'y': dbus.Byte, 'n': dbus.Int16, 'q': dbus.UInt16, 'i': dbus.Int32,
    'u': dbus.UInt32, 'x': dbus.Int64, 't': dbus.UInt64, 'd': dbus.Double, 's': dbus.String,
    'o': dbus.ObjectPath, 'g': dbus.Signature,
}


def partir(firma):
    '''The complete types a signature holds, in order.'''
    tipos = []
    i = 0
    while i < len(firma):
        fin = i
        while firma[fin] == 'a':
            fin += 1
        if firma[fin] in '({':
            nivel = 0
            while True:
                nivel += firma[fin] in '({'
                nivel -= firma[fin] in ')}'
                fin += 1
                if nivel == 0:
                    break
        else:
            fin += 1
        tipos.append(firma[i:fin])
        i = fin
    return tipos


def de_firma(tipo, dato):
    '''The JSON value as a D-Bus value of exactly that complete type.'''
    if tipo.startswith('a{'):
        clave, valor = partir(tipo[2:-1])
        return dbus.Dictionary({de_firma(clave, k): de_firma(valor, v) for k, v in dato.items()},
                               signature=tipo[2:-1])
    if tipo.startswith('a'):
        return dbus.Array([de_firma(tipo[1:], x) for x in dato], signature=tipo[1:])
    if tipo.startswith('('):
        partes = partir(tipo[1:-1])
        return dbus.Struct(tuple(de_firma(t, d) for t, d in zip(partes, dato)),
                           signature=tipo[1:-1])
    if isinstance(dato, dict):
        dato = dato['repetido'] * dato['veces']
    return BASICOS[tipo](dato)


def load(mock, parameters):
    registro = parameters['registro']
    envios = list(parameters.get('envios', [])) or ['enviado']
    crear_ms = parameters.get('crear_ms', 0)
    estado = {'sms': 0, 'envios': 0}

    def anotar(entrada):
        with open(registro, 'a', encoding='ascii') as f:
            f.write(json.dumps(entrada) + '\n')

    def poner_estado(sms, valor):
        dbusmock.get_object(sms).UpdateProperties(SMS, {'State': dbus.UInt32(valor)})
        return False

    def quitar_modem(modem):
        mock.object_manager_emit_removed(modem)
        mock.RemoveObject(modem)
        return False

    def hacer_envio(modem, sms):
        que = envios[min(estado['envios'], len(envios) - 1)]
        estado['envios'] += 1
        anotar({'enviar': sms, 'como': que})
        if que.startswith('rechazado:'):
            raise dbus.exceptions.DBusException(
                que[len('rechazado:'):],
                name='org.freedesktop.ModemManager1.Error.MessageError.NetworkFailure')
        poner_estado(sms, SMS_SENDING)
        if que == 'enviado':
            GLib.timeout_add(PASO_MS, poner_estado, sms, SMS_SENT)
        elif que == 'vuelve':
            GLib.timeout_add(PASO_MS, poner_estado, sms, SMS_STORED)
        elif que == 'desaparece':
            GLib.timeout_add(PASO_MS, quitar_modem, modem)
        elif que == 'muere':
            GLib.timeout_add(PASO_MS, os._exit, 0)

    def crear(modem_obj, propiedades):
        estado['sms'] += 1
        sms = f'{MAIN_OBJ}/SMS/{estado["sms"]}'
        anotar({'modem': modem_obj.path, 'crear': sms,
                'number': str(propiedades.get('number', '')),
                'text': str(propiedades.get('text', ''))})
        mock.AddObject(sms, SMS, {
            'State': dbus.UInt32(SMS_STORED),
            'Number': dbus.String(propiedades.get('number', '')),
            'Text': dbus.String(propiedades.get('text', '')),
        }, [])
        dbusmock.get_object(sms).AddMethod(
            SMS, 'Send', '', '', lambda self: hacer_envio(modem_obj.path, sms))
        if crear_ms:
            time.sleep(crear_ms / 1000)
        return dbus.ObjectPath(sms)

    def borrar(modem_obj, sms):
        anotar({'borrar': str(sms)})
        if str(sms) in dbusmock.mockobject.objects:
            mock.RemoveObject(str(sms))

    mock.AddProperties(MAIN_IFACE, {'Version': dbus.String('1.20.4')})
    for n, m in enumerate(parameters.get('modems', [])):
        ruta = f'{MAIN_OBJ}/Modem/{n}'
        propiedades = {
            'DeviceIdentifier': dbus.String(m.get('id', f'modem{n}')),
            'Manufacturer': dbus.String(m.get('fabricante', '')),
            'Model': dbus.String(m.get('modelo', '')),
            'State': dbus.Int32(m.get('estado', 8)),
            'StateFailedReason': dbus.UInt32(m.get('motivo', 0)),
            'Sim': dbus.ObjectPath(m.get('sim', f'{MAIN_OBJ}/SIM/{n}')),
            'SignalQuality': dbus.Struct((dbus.UInt32(m.get('senal', 0)), dbus.Boolean(True)),
                                         signature='ub'),
        }
        operador = {'OperatorName': dbus.String(m.get('operador', ''))}
        for nombre, (firma, dato) in m.get('propiedades', {}).items():
            (operador if nombre in operador else propiedades)[nombre] = de_firma(firma, dato)
        mock.AddObject(ruta, MODEM, propiedades, [])
        obj = dbusmock.get_object(ruta)
        obj.AddProperties(MODEM_3GPP, operador)
        if m.get('mensajeria', True):
            obj.AddProperties(MESSAGING, {'Messages': dbus.Array([], signature='o')})
            obj.AddMethod(MESSAGING, 'Create', 'a{sv}', 'o', crear)
            obj.AddMethod(MESSAGING, 'Delete', 'o', '', borrar)
        mock.object_manager_emit_added(ruta)

    anotar({'listo': True})
