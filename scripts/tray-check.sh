#!/usr/bin/env bash
# Checks that the tray item can be seen in Debian's real panels: each panel runs on a virtual X
# server and a session bus of its own (each panel serves its own StatusNotifierWatcher), Lumenrake
# starts there, and the panel's pixels are read where the item sits. The item's place is where the
# panel's picture changes when Lumenrake quits (its window is unmapped first, so that the taskbar
# stays as it is). The check fails unless the item is drawn and enough of its pixels stand out
# from the panel behind them by a contrast ratio of at least 3:1 (WCAG's ratio of the two colours'
# relative luminances).
#
# Usage: scripts/tray-check.sh [--installed] [--shots FOLDER] [PANEL...]
#   PANEL        lxqt (lxqt-panel, its default theme), lxqt-dark (its "dark" theme), xfce
#                (xfce4-panel's default panel); all three when none is named
#   --installed  checks /usr/bin/lumenrake (the installed package) instead of building this tree
#   --shots DIR  keeps crops of the panel around the item (scaled up) in DIR
set -euo pipefail
cd "$(dirname "$0")/.."

installed=
shots=
panels=()
while (($#)); do
  case "$1" in
    --installed) installed=1 ;;
    --shots)
      shots="$(realpath -m "$2")"
      shift
      ;;
    lxqt | lxqt-dark | xfce) panels+=("$1") ;;
    *)
      echo "unknown argument: $1" >&2
      exit 2
      ;;
  esac
  shift
done
((${#panels[@]})) || panels=(lxqt lxqt-dark xfce)
[[ -z "$shots" ]] || mkdir -p "$shots"

./scripts/deps.sh lxqt-panel lxqt-qtplugin lxqt-themes xfce4-panel imagemagick x11-utils
if [[ -n "$installed" ]]; then
  dpkg-query -W -f='${Status}' lumenrake 2>/dev/null | grep -q "install ok installed" ||
    { echo "the package lumenrake is not installed" >&2; exit 2; }
  app=/usr/bin/lumenrake
  label=installed
else
  export CCACHE_DIR="${CCACHE_DIR:-$PWD/build/ccache}"
  cmake --preset app >/dev/null
  cmake --build --preset app --parallel "$(nproc)" >/dev/null
  app="$PWD/build/app/src/lumenrake"
  label=build
fi

root=$(mktemp -d)
pids=()
# Ends what this script started, the last started first (a panel may hang on its way out once its
# X server is gone), each by its id, forcibly after five seconds.
stop_all() {
  local i n pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    if kill "$pid" 2>/dev/null; then
      for ((n = 0; n < 50; n++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
      kill -9 "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
  done
  pids=()
}
trap 'stop_all; rm -rf "$root"' EXIT

# Waits until the command succeeds, for at most a minute.
wait_for() {
  local i
  for ((i = 0; i < 300; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  echo "timed out waiting for: $*" >&2
  return 1
}

# A picture of the whole screen once two in a row are the same: the panel has drawn what changed.
steady_shot() {
  local out=$1 previous="$root/previous.ppm" i
  import -window root -depth 8 "ppm:$previous"
  for ((i = 0; i < 100; i++)); do
    sleep 0.3
    import -window root -depth 8 "ppm:$out"
    cmp -s "$out" "$previous" && return 0
    mv "$out" "$previous"
  done
  echo "the screen did not settle" >&2
  return 1
}

watcher_items() {
  dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher string:RegisteredStatusNotifierItems
}
host_registered() {
  dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
    string:IsStatusNotifierHostRegistered | grep -q "boolean true"
}
# The items the panel's watcher holds (Lumenrake's is the only one on this bus), each as a bus
# name, with its object path after it where the watcher keeps one.
registered_items() { watcher_items | sed -n 's/^ *string "\(.*\)"$/\1/p'; }
item_registered() { [[ -n "$(registered_items)" ]]; }
item_gone() { [[ -z "$(registered_items)" ]]; }
item_icon_name() {
  local item service path
  item=$(registered_items | head -n1)
  service=${item%%/*}
  path=/${item#*/}
  [[ "$item" == */* ]] || path=/StatusNotifierItem
  dbus-send --session --print-reply --dest="$service" "$path" org.freedesktop.DBus.Properties.Get \
    string:org.kde.StatusNotifierItem string:IconName | sed -n 's/.*string "\(.*\)"/\1/p'
}
app_windows() { xdotool search --all --onlyvisible --pid "$1"; }

cat >"$root/measure.py" <<'EOF'
# Compares the screen with the item (A) and without it (B): the item sits where they differ.
import sys

def read_ppm(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b"P6" and fields[3] == b"255", "not an 8-bit PPM"
    return int(fields[1]), int(fields[2]), data[pos + 1:]

def luminance(rgb):
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = rgb
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)

def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)

width, height, with_item = read_ppm(sys.argv[1])
_, _, without = read_ppm(sys.argv[2])
pixel = lambda data, x, y: tuple(data[3 * (y * width + x):3 * (y * width + x) + 3])
changed = [(i // 3 % width, i // 3 // width) for i in range(0, len(with_item), 3)
           if with_item[i:i + 3] != without[i:i + 3]]
if not changed:
    print("no item drawn: the panel looks the same with and without Lumenrake")
    sys.exit(1)
# Groups of changed columns more than 12 pixels apart are separate changes.
columns = sorted({x for x, _ in changed})
groups, start = [], columns[0]
for a, b in zip(columns, columns[1:]):
    if b - a > 12:
        groups.append((start, a))
        start = b
groups.append((start, columns[-1]))
# A panel moves its other parts aside for the item (xfce4-panel's pager): a group whose pixels
# without the item are the same pixels moved sideways is such a part, not the item.
def moved(group):
    pixels = [(x, y) for x, y in changed if group[0] <= x <= group[1]]
    for dx in range(-96, 97):
        if dx and all(0 <= x + dx < width and pixel(with_item, x, y) == pixel(without, x + dx, y)
                      for x, y in pixels):
            return True
    return False
groups = [g for g in groups if not moved(g)]
if not groups:
    print("no item drawn: the panel only moved its parts")
    sys.exit(1)
changed = [(x, y) for x, y in changed if groups[0][0] <= x <= groups[-1][1]]
if len(groups) != 1:
    print("more than one place changed: %s" % groups)
    sys.exit(3)
left, right = groups[0]
top = min(y for _, y in changed)
bottom = max(y for _, y in changed)
print("item at %dx%d+%d+%d" % (right - left + 1, bottom - top + 1, left, top))
if right - left > 96 or bottom - top > 96:
    print("the change is too large for a tray item")
    sys.exit(3)
# The panel behind the item: the commonest colour around and under it (a glyph covers less of its
# place than the panel does). The item drew the pixels of its place that differ from that colour.
counts = {}
for y in range(max(0, top - 4), min(height, bottom + 5)):
    for x in range(max(0, left - 4), min(width, right + 5)):
        c = pixel(with_item, x, y)
        counts[c] = counts.get(c, 0) + 1
panel = max(counts, key=counts.get)
drawn = [c for c in (pixel(with_item, x, y) for y in range(top, bottom + 1) for x in range(left, right + 1))
         if c != panel]
if not drawn:
    print("no item drawn: its place shows only the panel")
    sys.exit(1)
ratios = [contrast(c, panel) for c in drawn]
strong = sum(1 for r in ratios if r >= 3.0)
print("panel #%02x%02x%02x; %d pixels drawn, %d of them at 3:1 or more against it (highest %.2f:1)"
      % (panel + (len(drawn), strong, max(ratios))))
with open(sys.argv[3], "w") as box:
    box.write("%d %d %d %d\n" % (left, top, right, bottom))
# A glyph the eye can find: at least 24 pixels, and a tenth of what the item drew.
if strong < max(24, len(drawn) // 10):
    print("too little of the item stands out from the panel")
    sys.exit(1)
EOF

# Keeps crops of both pictures: the item and the panel around it, eight times their size.
keep_crops() {
  local name=$1 box=$2 left top right bottom x y
  [[ -n "$shots" ]] || return 0
  if [[ -s "$box" ]]; then
    read -r left top right bottom <"$box"
    x=$((left > 16 ? left - 16 : 0))
    y=$((top > 8 ? top - 8 : 0))
    convert "$root/with.ppm" -crop "$((right - left + 33))x$((bottom - top + 17))+$x+$y" +repage \
      -filter point -resize 800% "$shots/$name-$label-item.png"
    convert "$root/without.ppm" -crop "$((right - left + 33))x$((bottom - top + 17))+$x+$y" +repage \
      -filter point -resize 800% "$shots/$name-$label-no-item.png"
  fi
  convert "$root/with.ppm" "$shots/$name-$label-screen.png"
  # The right half of the panel, where both panels keep their status areas.
  read -r x y width height < <(panel_geometry)
  convert "$root/without.ppm" -crop "$((width / 2))x$height+$((x + width / 2))+$y" +repage \
    -filter point -resize 200% "$shots/$name-$label-panel-no-item.png"
  convert "$root/with.ppm" -crop "$((width / 2))x$height+$((x + width / 2))+$y" +repage \
    -filter point -resize 200% "$shots/$name-$label-panel.png"
}

# The widest window of the panel: x y width height.
panel_geometry() {
  xwininfo -root -tree | grep -E "\"($panel_window)\"" |
    sed -nE 's/.* ([0-9]+)x([0-9]+)\+-?[0-9]+\+-?[0-9]+ +\+(-?[0-9]+)\+(-?[0-9]+)$/\3 \4 \1 \2/p' |
    sort -k3,3nr | head -n1
}

check_panel() {
  local name=$1 display status=0
  local dir="$root/$name"
  rm -rf "$dir"
  mkdir -p "$dir/home" "$dir/config" "$dir/data" "$dir/cache" "$dir/runtime"
  chmod 700 "$dir/runtime"
  export HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" XDG_CACHE_HOME="$dir/cache"
  export XDG_RUNTIME_DIR="$dir/runtime"
  unset QT_QPA_PLATFORMTHEME XDG_CURRENT_DESKTOP XDG_CONFIG_DIRS XDG_MENU_PREFIX
  case "$name" in
    lxqt | lxqt-dark)
      # What startlxqt gives the session: the LXQt platform theme and the defaults under
      # /usr/share/lxqt.
      export QT_QPA_PLATFORMTHEME=lxqt XDG_CURRENT_DESKTOP=LXQt XDG_CONFIG_DIRS=/etc:/etc/xdg:/usr/share
      export XDG_MENU_PREFIX=lxqt-
      if [[ "$name" == lxqt-dark ]]; then
        mkdir -p "$XDG_CONFIG_HOME/lxqt"
        printf '[General]\ntheme=dark\n' >"$XDG_CONFIG_HOME/lxqt/lxqt.conf"
      fi
      panel_command=(lxqt-panel)
      panel_window="LXQt Panel"
      ;;
    xfce)
      # The panel's default layout, as its first start offers it.
      export XDG_CURRENT_DESKTOP=XFCE
      mkdir -p "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
      cp /etc/xdg/xfce4/panel/default.xml "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml"
      panel_command=(xfce4-panel)
      panel_window="xfce4-panel"
      ;;
  esac

  exec {displayfd}<> <(:)
  Xvfb -displayfd "$displayfd" -screen 0 1280x800x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
  pids+=($!)
  read -r -t 30 -u "$displayfd" display
  exec {displayfd}>&-
  export DISPLAY=":$display"
  # The bus starts the services a panel asks for (xfconfd), with this session's folders.
  exec {busfd}<> <(:)
  dbus-daemon --session --nofork --print-address="$busfd" >"$dir/dbus.log" 2>&1 &
  pids+=($!)
  read -r -t 30 -u "$busfd" DBUS_SESSION_BUS_ADDRESS
  exec {busfd}>&-
  export DBUS_SESSION_BUS_ADDRESS
  openbox >"$dir/openbox.log" 2>&1 &
  pids+=($!)
  "${panel_command[@]}" >"$dir/panel.log" 2>&1 &
  pids+=($!)
  wait_for host_registered

  "$app" >"$dir/lumenrake.log" 2>&1 &
  local app_pid=$!
  pids+=("$app_pid")
  wait_for item_registered
  wait_for app_windows "$app_pid"
  echo "== $name ($label): the item's IconName is \"$(item_icon_name)\""
  # Out of the taskbar's sight, so that only the item tells the two pictures apart.
  local window
  for window in $(app_windows "$app_pid"); do xdotool windowunmap --sync "$window"; done
  steady_shot "$root/with.ppm"
  kill "$app_pid"
  wait "$app_pid" || true
  wait_for item_gone
  steady_shot "$root/without.ppm"
  # What the panel could not get from the item (lxqt-panel logs each failed request).
  { grep -h "Error on DBus request" "$dir/panel.log" || true; } | sed 's/^/  panel: /'
  rm -f "$root/box"
  /usr/bin/python3 "$root/measure.py" "$root/with.ppm" "$root/without.ppm" "$root/box" || status=$?
  keep_crops "$name" "$root/box"
  stop_all
  return "$status"
}

failed=()
for panel in "${panels[@]}"; do
  status=0
  check_panel "$panel" || status=$?
  # Another change (a clock's new minute) came between the pictures: once more.
  if ((status == 3)); then
    status=0
    check_panel "$panel" || status=$?
  fi
  ((status == 0)) || failed+=("$panel")
done
if ((${#failed[@]})); then
  echo "FAILED ($label): ${failed[*]}"
  exit 1
fi
echo "passed ($label): ${panels[*]}"
