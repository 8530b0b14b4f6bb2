'''NetworkManager for the Wi-Fi tests, on top of python-dbusmock's "networkmanager" template.

Loaded into a running mock with AddTemplate. It adds what the template lacks and the tests need:

- AddAndActivateConnection2, which NetworkManager 1.16 added: the connection is added and activated as
  "activating", and comes up after a short delay, or fails as the network's behaviour says (a refused
  passphrase, no address, never up). A volatile connection is deleted again when it is deactivated, and
  an activation bound to its D-Bus client is deactivated when that client leaves the bus, as NetworkManager
  does.
- The simulator coupling: the name of the network that is up is written to a file the simulator reads, so
  the beacon of the joined network is the one that answers on loopback; the access point's BSSID follows
  on a second line.
- A saved network whose behaviour is "never" stays activating when it is activated (a home network out of
  reach).
- Wi-Fi switched off (WirelessEnabled false): the device is unavailable, lists no access point and joins
  nothing.
- Scans that take time: RequestScan sets LastScan only once the scan delay has passed.
- The settings of every connection added, kept for the tests to look at.
- A control interface for the tests (com.zybeacon.TestNetworkManager on the manager object).
'''

import inspect
import time

import dbus
import dbusmock
from dbusmock.templates import networkmanager as nm
from gi.repository import GLib

TEST_IFACE = 'com.zybeacon.TestNetworkManager'

ACTIVATING = 1
ACTIVATED = 2
DEACTIVATED = 4

# (device state reason, active connection state reason) of each way a join fails
FAILURES = {
    'refuse': (7, 9),      # NO_SECRETS: the passphrase was refused
    'noaddress': (5, 5),   # IP_CONFIG_UNAVAILABLE
    'vanish': (53, 0),     # SSID_NOT_FOUND: the network went out of range as it was joined
    'drop': (8, 3),        # SUPPLICANT_DISCONNECT: the access point let go during the handshake
}

DEVICE_UNAVAILABLE = 20
DEVICE_DISCONNECTED = 30


def manager():
    return dbusmock.get_object(nm.MANAGER_OBJ)


def write_present(name):
    path = getattr(manager(), 'zy_present_file', '')
    if path:
        with open(path, 'w', encoding='UTF-8') as present:
            present.write(name)


def caller_of_this_call():
    '''The unique bus name of the client whose method call is being handled.'''
    for frame in inspect.stack():
        message = frame.frame.f_locals.get('message')
        if isinstance(message, dbus.lowlevel.MethodCallMessage):
            return message.get_sender()
    return None


def end_activation(active_path, device_reason=0, active_reason=0):
    '''Deactivates an active connection of ours; a volatile connection goes with it.'''
    nm_obj = manager()
    ours = nm_obj.zy_activations.pop(active_path, None)
    if ours is None:
        return
    if active_path in dbusmock.get_objects():
        active = dbusmock.get_object(active_path)
        if device_reason:
            for device in nm_obj.GetDevices():
                device_obj = dbusmock.get_object(device)
                device_obj.Set(nm.DEVICE_IFACE, 'StateReason',
                               (dbus.UInt32(120), dbus.UInt32(device_reason)))
                device_obj.EmitSignal(nm.DEVICE_IFACE, 'StateChanged', 'uuu',
                                      [dbus.UInt32(120), dbus.UInt32(40), dbus.UInt32(device_reason)])
        active.Set(nm.ACTIVE_CONNECTION_IFACE, 'State', dbus.UInt32(DEACTIVATED))
        active.EmitSignal(nm.ACTIVE_CONNECTION_IFACE, 'StateChanged', 'uu',
                          [dbus.UInt32(DEACTIVATED), dbus.UInt32(active_reason)])
        nm.deactivate_connection(nm_obj, active_path)
    if ours['present']:
        write_present('')
    connection = ours['connection']
    if ours['volatile'] and connection in dbusmock.get_objects():
        connection_obj = dbusmock.get_object(connection)
        connection_obj.ConnectionDelete(connection_obj)


def add_and_activate_2(self, settings, device, access_point, options):
    if str(access_point) not in dbusmock.get_objects():
        raise dbus.exceptions.DBusException('no access point ' + str(access_point),
                                            name=nm.MANAGER_IFACE + '.UnknownConnection')
    if not self.Get(nm.MANAGER_IFACE, 'WirelessEnabled'):
        raise dbus.exceptions.DBusException('wireless is disabled', name=nm.MANAGER_IFACE + '.UnknownDevice')
    ssid = bytes(int(b) for b in settings['802-11-wireless']['ssid']).decode('UTF-8')
    self.zy_last_settings = settings
    self.zy_added_settings.append(settings)
    self.zy_last_options = options
    self.zy_joins.append(ssid)
    bssid = str(dbusmock.get_object(str(access_point)).Get(nm.ACCESS_POINT_IFACE, 'HwAddress'))

    # A device has one connection at a time: the one it had is deactivated, as NetworkManager does.
    for active_path in list(self.Get(nm.MANAGER_IFACE, 'ActiveConnections')):
        if str(active_path) in self.zy_activations:
            end_activation(str(active_path))
        else:
            nm.deactivate_connection(self, active_path)

    settings_obj = dbusmock.get_object(nm.SETTINGS_OBJ)
    connection = settings_obj.SettingsAddConnection(settings)
    count = 0
    actives = self.Get(nm.MANAGER_IFACE, 'ActiveConnections')
    while dbus.ObjectPath('/org/freedesktop/NetworkManager/ActiveConnection/' + str(count)) in actives or \
            '/org/freedesktop/NetworkManager/ActiveConnection/' + str(count) in dbusmock.get_objects():
        count += 1
    active_path = nm.AddActiveConnection(self, [device], connection, access_point, str(count),
                                         dbus.UInt32(ACTIVATING))
    self.zy_activations[active_path] = {
        'connection': connection,
        'volatile': str(options.get('persist', '')) == 'volatile',
        'present': False,
    }
    if str(options.get('bind-activation', '')) == 'dbus-client':
        client = caller_of_this_call()
        if client:
            def client_changed(owner, active_path=active_path):
                if owner == '' and active_path in self.zy_activations:
                    end_activation(active_path)
            self.zy_watches.append(self.connection.watch_name_owner(client, client_changed))

    behaviour = self.zy_behaviour.get(ssid, 'up')
    if behaviour == 'vanish':
        for device_path in self.GetDevices():
            device_obj = dbusmock.get_object(device_path)
            if str(access_point) in getattr(device_obj, 'access_points', []):
                dbusmock.get_object(nm.MAIN_OBJ).RemoveAccessPoint(device_path, str(access_point))

    def settle():
        if active_path not in self.zy_activations:
            return False
        if behaviour in FAILURES:
            device_reason, active_reason = FAILURES[behaviour]
            end_activation(active_path, device_reason, active_reason)
        elif behaviour == 'up':
            active = dbusmock.get_object(active_path)
            active.Set(nm.ACTIVE_CONNECTION_IFACE, 'State', dbus.UInt32(ACTIVATED))
            self.zy_activations[active_path]['present'] = True
            # The access point too, so a fleet can hold two beacons of one network name.
            write_present(ssid + '\n' + bssid)
            active.EmitSignal(nm.ACTIVE_CONNECTION_IFACE, 'StateChanged', 'uu',
                              [dbus.UInt32(ACTIVATED), dbus.UInt32(0)])
        return False  # 'never' stays activating

    GLib.timeout_add(self.zy_delay_ms, settle)
    return (dbus.ObjectPath(connection), dbus.ObjectPath(active_path), dbus.Dictionary({}, signature='sv'))


def activate_saved(self, connection, device, specific_object):
    '''ActivateConnection of a saved network: up at once, as the template has it, unless the network's
    behaviour is "never": then it stays activating, as a home network out of reach does.'''
    settings = dbusmock.get_object(str(connection)).settings
    ssid = bytes(int(b) for b in settings.get('802-11-wireless', {}).get('ssid', [])).decode('UTF-8')
    if self.zy_behaviour.get(ssid, 'up') != 'never':
        return nm.activate_connection(self, connection, device, specific_object)
    count = 0
    while '/org/freedesktop/NetworkManager/ActiveConnection/' + str(count) in dbusmock.get_objects():
        count += 1
    devices = [device] if str(device) != '/' else []
    return dbus.ObjectPath(nm.AddActiveConnection(self, devices, connection, specific_object, str(count),
                                                  dbus.UInt32(ACTIVATING)))


def deactivate(self, active_path):
    if str(active_path) in self.zy_activations:
        end_activation(str(active_path))
    else:
        nm.deactivate_connection(self, active_path)


def boot_clock_ms():
    return int(time.clock_gettime(time.CLOCK_BOOTTIME) * 1000)


def request_scan(self, options):
    '''A scan that finishes after the scan delay (at once by default): LastScan becomes the time it ended,
    as NetworkManager sets it.'''
    del options
    delay = manager().zy_scan_delay_ms
    if delay <= 0:
        self.Set(nm.WIRELESS_DEVICE_IFACE, 'LastScan', dbus.Int64(boot_clock_ms()))
        return

    def finish():
        if self.__dbus_object_path__ in dbusmock.get_objects():
            self.Set(nm.WIRELESS_DEVICE_IFACE, 'LastScan', dbus.Int64(boot_clock_ms()))
        return False
    GLib.timeout_add(delay, finish)


def set_scan_delay(self, delay_ms):
    self.zy_scan_delay_ms = int(delay_ms)


def set_wireless_enabled(self, enabled):
    '''Wi-Fi switched off or on, as the laptop's switch or "nmcli radio wifi off" does: off, the device is
    unavailable, lists no access point and its connection goes down.'''
    enabled = bool(enabled)
    if enabled == bool(self.Get(nm.MANAGER_IFACE, 'WirelessEnabled')):
        return
    if not enabled:
        for active_path in list(self.Get(nm.MANAGER_IFACE, 'ActiveConnections')):
            if str(active_path) in self.zy_activations:
                end_activation(str(active_path), 0, 3)  # the device went down under it
            else:
                nm.deactivate_connection(self, active_path)
    self.Set(nm.MANAGER_IFACE, 'WirelessEnabled', dbus.Boolean(enabled))
    for device in self.GetDevices():
        device_obj = dbusmock.get_object(device)
        if device_obj.Get(nm.DEVICE_IFACE, 'DeviceType') != 2:
            continue
        if enabled:
            device_obj.access_points = getattr(device_obj, 'zy_hidden_points', [])
        else:
            device_obj.zy_hidden_points = device_obj.access_points
            device_obj.access_points = []
        device_obj.Set(nm.WIRELESS_DEVICE_IFACE, 'AccessPoints',
                       dbus.Array(device_obj.access_points, signature='o'))
        state = DEVICE_DISCONNECTED if enabled else DEVICE_UNAVAILABLE
        device_obj.Set(nm.DEVICE_IFACE, 'State', dbus.UInt32(state))
        device_obj.Set(nm.DEVICE_IFACE, 'StateReason', (dbus.UInt32(state), dbus.UInt32(0)))


def set_last_scan(self, device, age_ms):
    '''Gives the device the LastScan of NetworkManager 1.12 and later, age_ms ago; its scans update it.'''
    device_obj = dbusmock.get_object(str(device))
    device_obj.AddProperty(nm.WIRELESS_DEVICE_IFACE, 'LastScan', dbus.Int64(boot_clock_ms() - int(age_ms)))
    device_obj.AddMethod(nm.WIRELESS_DEVICE_IFACE, 'RequestScan', 'a{sv}', '', request_scan)


def configure(self, present_file, delay_ms):
    self.zy_present_file = str(present_file)
    self.zy_delay_ms = int(delay_ms)


def set_behaviour(self, ssid, behaviour):
    self.zy_behaviour[str(ssid)] = str(behaviour)


def joins(self):
    return dbus.Array(self.zy_joins, signature='s')


def last_options(self):
    return dbus.Dictionary(self.zy_last_options, signature='sv')


def last_settings(self):
    return dbus.Dictionary(self.zy_last_settings, signature='sa{sv}')


def added_settings(self):
    return dbus.Array([dbus.Dictionary(settings, signature='sa{sv}') for settings in self.zy_added_settings],
                      signature='a{sa{sv}}')


def our_connections(self):
    '''The connections added through AddAndActivateConnection2 that still exist.'''
    settings_obj = dbusmock.get_object(nm.SETTINGS_OBJ)
    ours = []
    for connection in settings_obj.ListConnections():
        obj = dbusmock.get_object(connection)
        if str(obj.settings['connection'].get('id', '')).startswith('zybeacon '):
            ours.append(connection)
    return dbus.Array(ours, signature='o')


def load(mock, parameters):
    del mock, parameters
    nm_obj = manager()
    nm_obj.zy_present_file = ''
    nm_obj.zy_delay_ms = 50
    nm_obj.zy_behaviour = {}
    nm_obj.zy_activations = {}
    nm_obj.zy_watches = []
    nm_obj.zy_joins = []
    nm_obj.zy_last_options = {}
    nm_obj.zy_last_settings = {}
    nm_obj.zy_added_settings = []
    nm_obj.zy_scan_delay_ms = 0
    nm_obj.AddMethod(nm.MANAGER_IFACE, 'AddAndActivateConnection2', 'a{sa{sv}}ooa{sv}', 'ooa{sv}',
                     add_and_activate_2)
    nm_obj.AddMethod(nm.MANAGER_IFACE, 'DeactivateConnection', 'o', '', deactivate)
    nm_obj.activate_connection = activate_saved
    nm_obj.AddMethod(TEST_IFACE, 'Configure', 'su', '', configure)
    nm_obj.AddMethod(TEST_IFACE, 'SetBehaviour', 'ss', '', set_behaviour)
    nm_obj.AddMethod(TEST_IFACE, 'Joins', '', 'as', joins)
    nm_obj.AddMethod(TEST_IFACE, 'LastOptions', '', 'a{sv}', last_options)
    nm_obj.AddMethod(TEST_IFACE, 'LastSettings', '', 'a{sa{sv}}', last_settings)
    nm_obj.AddMethod(TEST_IFACE, 'OurConnections', '', 'ao', our_connections)
    nm_obj.AddMethod(TEST_IFACE, 'SetLastScan', 'ox', '', set_last_scan)
    nm_obj.AddMethod(TEST_IFACE, 'AddedSettings', '', 'aa{sa{sv}}', added_settings)
    nm_obj.AddMethod(TEST_IFACE, 'SetScanDelay', 'u', '', set_scan_delay)
    nm_obj.AddMethod(TEST_IFACE, 'SetWirelessEnabled', 'b', '', set_wireless_enabled)
