'''A stand-in for KDE Connect's daemon on a private session bus, as a python-dbusmock template,
shaped as Debian 12's kdeconnect 22.12 offers itself on the bus.

Run by Debian's python3:
    python3 -m dbusmock -t kdeconnect_simulado.py -p '{...}'

Parameters (JSON):
  "registro":     a file where every sendSms is written as one JSON line, as the program
                  handed it over, and {"listo": true} once everything is in place;
  "dispositivos": a list of devices: {"id", "nombre", "tipo" ("smartphone" when absent),
                  "alcanzable", "enlazado" and "sms" (true when absent; sms: the SMS plugin
                  is loaded while the device is reachable), "rechazo" (sendSms fails with
                  this text), "mudo" (sendSms answers only after this many milliseconds),
                  "sale_tras" (after this many messages the device goes out of reach and
                  its SMS object goes), "raras" (properties given in another shape: name -> a JSON value)}.
'''

import json
import re
import time

import dbus
import dbusmock

BUS_NAME = 'org.kde.kdeconnect'
MAIN_OBJ = '/modules/kdeconnect'
MAIN_IFACE = 'org.kde.kdeconnect.daemon'
SYSTEM_BUS = False

DEVICE = 'org.kde.kdeconnect.device'
SMS = 'org.kde.kdeconnect.device.sms'


def forma(direccion):
    '''What one address of sendSms carried: "(s)" for a structure of one string.'''
    if isinstance(direccion, dbus.Struct) and len(direccion) == 1 and \
            isinstance(direccion[0], dbus.String):
        return '(s)'
    return type(direccion).__name__


def en_dbus(valor):
    if isinstance(valor, bool):
        return dbus.Boolean(valor)
    if isinstance(valor, int):
        return dbus.Int32(valor)
    if isinstance(valor, list):
        return dbus.Array([str(v) for v in valor], signature='s')
    return dbus.String(valor)


def load(mock, parameters):
    registro = parameters['registro']
    dispositivos = parameters.get('dispositivos', [])

    def anotar(entrada):
        with open(registro, 'a', encoding='utf-8') as f:
            f.write(json.dumps(entrada, ensure_ascii=False) + '\n')

    def lista(solo_alcanzables, solo_enlazados):
        return [d for d in dispositivos
                if (not solo_alcanzables or d.get('alcanzable', True))
                and (not solo_enlazados or d.get('enlazado', True))]

    if parameters.get('lista_rara'):
        mock.AddMethod(MAIN_IFACE, 'devices', 'bb', 'i', lambda self, a, e: dbus.Int32(1))
    else:
        mock.AddMethod(MAIN_IFACE, 'devices', 'bb', 'as',
                       lambda self, alcanzables, enlazados:
                       dbus.Array([d['id'] for d in lista(alcanzables, enlazados)], signature='s'))
    mock.AddMethod(MAIN_IFACE, 'deviceNames', 'bb', 'a{ss}',
                   lambda self, alcanzables, enlazados:
                   dbus.Dictionary({d['id']: d.get('nombre', '')
                                    for d in lista(alcanzables, enlazados)}, signature='ss'))

    def poner(d):
        ruta = f'{MAIN_OBJ}/devices/{d["id"]}'
        alcanzable = d.get('alcanzable', True)
        estado = {'sms': alcanzable and d.get('enlazado', True) and d.get('sms', True),
                  'enviados': 0}
        propiedades = {
            'name': dbus.String(d.get('nombre', '')),
            'type': dbus.String(d.get('tipo', 'smartphone')),
            'isReachable': dbus.Boolean(alcanzable),
            'isTrusted': dbus.Boolean(d.get('enlazado', True)),
            'statusIconName': dbus.String('smartphoneconnected'),
        }
        for nombre, valor in d.get('raras', {}).items():
            propiedades[nombre] = en_dbus(valor)
        mock.AddObject(ruta, DEVICE, propiedades, [])
        dbusmock.get_object(ruta).AddMethod(
            DEVICE, 'hasPlugin', 's', 'b',
            lambda self, plugin: dbus.Boolean(estado['sms'] and plugin == 'kdeconnect_sms'))
        if not estado['sms']:
            return

        def enviar(self, direcciones, texto, adjuntos, sim):
            anotar({'dispositivo': d['id'],
                    'direcciones': [str(a[0]) if forma(a) == '(s)' else str(a)
                                    for a in direcciones],
                    'formas': [forma(a) for a in direcciones],
                    'texto': str(texto), 'adjuntos': len(adjuntos), 'sim': int(sim)})
            if 'mudo' in d:
                time.sleep(d['mudo'] / 1000)
            if 'rechazo' in d:
                raise dbus.exceptions.DBusException(
                    d['rechazo'], name='org.kde.kdeconnect.Error.Refused')
            estado['enviados'] += 1
            if estado['enviados'] == d.get('sale_tras'):
                # As the daemon does when a phone leaves: out of reach, its plugins unloaded.
                estado['sms'] = False
                dbusmock.get_object(ruta).UpdateProperties(
                    DEVICE, {'isReachable': dbus.Boolean(False)})
                mock.RemoveObject(ruta + '/sms')

        mock.AddObject(ruta + '/sms', SMS, {}, [])
        dbusmock.get_object(ruta + '/sms').AddMethod(SMS, 'sendSms', 'avsavx', '', enviar)

    for d in dispositivos:
        # An id no object path can hold is only told in the list.
        if re.fullmatch('[A-Za-z0-9_]+', d['id']):
            poner(d)
    anotar({'listo': True})
