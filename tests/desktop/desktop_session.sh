#!/usr/bin/env bash
# Gives the desktop test program a desktop of its own and takes it all down
# afterwards, passed or failed: an X display (Xvfb) of a laptop's size (or
# VARNOD_DESKTOP_SIZE) with a window manager when one is installed (openbox,
# keeping a panel's strip at the bottom out of the available area), a D-Bus session, the
# Secret Service of gnome-keyring over an unlocked keyring, and a home and XDG
# folders in one temporary folder. Everything runs in this script's own
# process group, which is ended as a whole.
#   desktop_session.sh <test program> [its arguments]
set -uo pipefail

# A process group of our own, so the clean-up ends exactly what was started.
if [ "$(ps -o pgid= $$ | tr -d ' ')" != "$$" ]; then
  exec setsid --wait "$0" "$@"
fi

program=$1
shift
for tool in Xvfb dbus-daemon gnome-keyring-daemon; do
  if ! command -v "$tool" >/dev/null; then
    echo "desktop_session: $tool is missing (scripts/setup installs it)" >&2
    exit 1
  fi
done

root=$(mktemp -d /tmp/varnod-desktop.XXXXXX)
cleanup() {
  trap '' TERM INT
  kill -TERM -- -$$ 2>/dev/null
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    [ "$(pgrep -g $$ | grep -vcx "$$")" -eq 0 ] && break
    sleep 0.2
  done
  for p in $(pgrep -g $$); do
    [ "$p" != "$$" ] && kill -KILL "$p" 2>/dev/null
  done
  rm -rf "$root"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$root/home/.local/share" "$root/home/.config" "$root/home/.cache" "$root/run"
chmod 700 "$root/run"
export HOME=$root/home
export XDG_DATA_HOME=$root/home/.local/share
export XDG_CONFIG_HOME=$root/home/.config
export XDG_CACHE_HOME=$root/home/.cache
export XDG_RUNTIME_DIR=$root/run
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION QT_QPA_PLATFORMTHEME GNOME_KEYRING_CONTROL SSH_AUTH_SOCK

# The display.
size=${VARNOD_DESKTOP_SIZE:-1366x768}
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$root/display" 2>"$root/xvfb.log" &
for _ in $(seq 100); do [ -s "$root/display" ] && break; sleep 0.1; done
if [ ! -s "$root/display" ]; then
  echo "desktop_session: Xvfb did not start" >&2
  cat "$root/xvfb.log" >&2
  exit 1
fi
export DISPLAY=:$(head -n1 "$root/display")
export VARNOD_DESKTOP_SIZE=$size

# A window manager, as a desktop has: frames, placement and an available
# area smaller than the screen (a 32 px strip kept at the bottom, as a panel
# keeps it). Without one the test still runs, on the bare display.
if command -v openbox >/dev/null; then
  mkdir -p "$XDG_CONFIG_HOME/openbox"
  cat >"$XDG_CONFIG_HOME/openbox/rc.xml" <<XML
<?xml version="1.0"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <margins><top>0</top><bottom>32</bottom><left>0</left><right>0</right></margins>
  <focus><focusNew>yes</focusNew></focus>
  <placement><policy>Smart</policy></placement>
</openbox_config>
XML
  openbox --config-file "$XDG_CONFIG_HOME/openbox/rc.xml" >"$root/wm.log" 2>&1 &
  if command -v xprop >/dev/null; then
    for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done
  else
    sleep 1
  fi
  export VARNOD_DESKTOP_WM=openbox
fi

# The session bus, starting no service of its own accord (no prompter window,
# no accessibility bus): only what this script starts answers on it.
cat >"$root/bus.conf" <<CONF
<busconfig>
  <type>session</type>
  <listen>unix:path=$root/run/bus</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$root/bus.conf" --nofork --nopidfile --print-address=4 4>"$root/bus" &
for _ in $(seq 100); do [ -s "$root/bus" ] && break; sleep 0.1; done
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$root/bus")

# The Secret Service over a login keyring kept in the clear (gnome-keyring's
# plain format: never locked, no password to ask), the default collection.
mkdir -p "$XDG_DATA_HOME/keyrings"
printf 'login' >"$XDG_DATA_HOME/keyrings/default"
printf '[keyring]\ndisplay-name=login\nctime=0\nmtime=0\nlock-on-idle=false\nlock-after=false\n' \
  >"$XDG_DATA_HOME/keyrings/login.keyring"
gnome-keyring-daemon --foreground --components=secrets >"$root/keyring.env" 2>"$root/keyring.log" &
owned=""
for _ in $(seq 100); do
  owned=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -c "boolean true")
  [ "$owned" = "1" ] && break
  sleep 0.1
done
if [ "$owned" != "1" ]; then
  echo "desktop_session: the Secret Service did not start" >&2
  cat "$root/keyring.log" >&2
  exit 1
fi

# No print queue reaches the test from outside (a desktop's own CUPS): the
# print dialog's printer is Qt's PDF file output.
export CUPS_SERVER=$root/run/no-cups.sock
export QT_QPA_PLATFORM=xcb
export VARNOD_DESKTOP_ROOT=$root
# In the foreground: the program and what it starts stay in this group.
timeout --foreground -k 5 85 "$program" "$@"
