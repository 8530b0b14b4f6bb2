#!/usr/bin/env bash
# The round without the Wi-Fi menu, without beacons or Wi-Fi: a private D-Bus with python-dbusmock's
# NetworkManager (tests/support/networkmanager_round.py on top), the beacon networks of a fleet file in
# range beside the computer's own "HomeNet", and zybeacon-sim playing the beacon of whichever network is
# joined, on loopback. Then runs the zybeacon command given, pointed at that bus; everything stops after it.
#
#   tools/network-round-demo.sh FLEET.json zybeacon provision roadworks.json --networks 'BALISE-*' \
#       --beacon 127.0.0.1:40121 --count 3
#
# The simulator listens on 127.0.0.1:40121 (ZY_DEMO_PORT); the machine's own buses are never touched.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 FLEET.json zybeacon COMMAND ..." >&2; exit 4; }
here=$(cd "$(dirname "$0")/.." && pwd)
fleet=$1
shift
build=${ZY_BUILD_DIR:-$here/build}
port=${ZY_DEMO_PORT:-40121}
python=/usr/bin/python3
[ -x "$python" ] || python=$(command -v python3)

work=$(mktemp -d /tmp/zy-round-demo.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir=$work</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=3 3>"$work/address" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/address" ] && break; sleep 0.05; done
export DBUS_SYSTEM_BUS_ADDRESS=$(head -1 "$work/address")
"$python" -m dbusmock --system --template networkmanager >"$work/mock.log" 2>&1 &
pids+=($!)

"$python" - "$here/tests/support/networkmanager_round.py" "$work/present" "$fleet" <<'PY'
import json, sys, time
import dbus
template, present, fleet = sys.argv[1:4]
bus = dbus.bus.BusConnection(__import__('os').environ['DBUS_SYSTEM_BUS_ADDRESS'])
for _ in range(200):
    if bus.name_has_owner('org.freedesktop.NetworkManager'):
        break
    time.sleep(0.05)
mock = dbus.Interface(bus.get_object('org.freedesktop.NetworkManager', '/org/freedesktop'), 'org.freedesktop.DBus.Mock')
mock.AddTemplate(template, dbus.Dictionary({}, signature='sv'))
nm = bus.get_object('org.freedesktop.NetworkManager', '/org/freedesktop/NetworkManager')
dbus.Interface(nm, 'com.zybeacon.TestNetworkManager').Configure(present, dbus.UInt32(1500))
device = mock.AddWiFiDevice('wlan0', 'wlan0', dbus.UInt32(30))
names = [b['network'] for b in json.load(open(fleet))['beacons'] if 'network' in b]
mock.AddAccessPoint(device, 'home', 'HomeNet', '00:11:22:33:44:00', 2, 2437, 54000, dbus.Byte(95), dbus.UInt32(0x100))
for index, name in enumerate(names):
    mock.AddAccessPoint(device, 'ap%d' % index, name, '00:11:22:33:44:%02x' % (index + 1), 2, 2437, 54000,
                        dbus.Byte(80 - 5 * index), dbus.UInt32(0x100))
saved = mock.AddWiFiConnection(device, 'home', 'HomeNet', '')
dbus.Interface(nm, 'org.freedesktop.NetworkManager').ActivateConnection(saved, device, '/')
PY

"$build/src/sim/zybeacon-sim" --listen "127.0.0.1:$port" --fleet "$fleet" --present-file "$work/present" \
    >"$work/sim.log" 2>&1 &
pids+=($!)
sleep 0.3

program=$1
shift
[ "$program" = zybeacon ] && program="$build/src/cli/zybeacon"
set +e
"$program" "$@"
status=$?
set -e
exit "$status"
