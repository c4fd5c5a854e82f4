#!/bin/sh
# A private D-Bus session bus with gnome-keyring's secret service, for tests. Prints the
# bus address on its first line once the service answers, then runs until its standard
# input closes (the test process ended) and stops both daemons.
set -eu
dir=$(mktemp -d)
bus=""
keyring=""
fine() {
  [ -n "$keyring" ] && kill "$keyring" 2>/dev/null
  [ -n "$bus" ] && kill "$bus" 2>/dev/null
  rm -rf "$dir"
}
trap fine EXIT
cat >"$dir/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$dir</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$dir/bus.conf" --nofork --print-address=3 3>"$dir/address" 2>/dev/null &
bus=$!
i=0
while [ ! -s "$dir/address" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$dir/address")
export DBUS_SESSION_BUS_ADDRESS
mkdir -p "$dir/home" "$dir/runtime"
chmod 700 "$dir/runtime"
printf 'prova' | HOME="$dir/home" XDG_DATA_HOME="$dir/home/data" XDG_RUNTIME_DIR="$dir/runtime" \
  gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
keyring=$!
i=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
  grep -q "boolean true"; do
  i=$((i + 1))
  [ $i -gt 200 ] && exit 1
  sleep 0.05
done
echo "$DBUS_SESSION_BUS_ADDRESS"
cat >/dev/null || true
