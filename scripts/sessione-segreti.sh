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
# A loaded machine may take many seconds to start either daemon: wait up to a minute each.
fine_attesa=$(($(date +%s) + 60))
while [ ! -s "$dir/address" ] && [ "$(date +%s)" -lt "$fine_attesa" ]; do sleep 0.05; done
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$dir/address")
export DBUS_SESSION_BUS_ADDRESS
mkdir -p "$dir/home" "$dir/runtime"
chmod 700 "$dir/runtime"
printf 'prova' | HOME="$dir/home" XDG_DATA_HOME="$dir/home/data" XDG_RUNTIME_DIR="$dir/runtime" \
  gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
keyring=$!
fine_attesa=$(($(date +%s) + 60))
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
  grep -q "boolean true"; do
  [ "$(date +%s)" -ge "$fine_attesa" ] && exit 1
  sleep 0.05
done
echo "$DBUS_SESSION_BUS_ADDRESS"
cat >/dev/null || true
