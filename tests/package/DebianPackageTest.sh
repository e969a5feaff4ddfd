#!/usr/bin/env bash
# Builds the Debian package of a build tree and checks it as a reviewer would: lintian finds no
# error or warning, both validators accept the desktop entry and the AppStream metadata, and the
# package holds the files a desktop needs, named after the application id. Then it unpacks the
# package into a scratch root beside the files of its dependencies alone (their Qt plug-ins, icon
# themes and fonts, nothing else of the system's), checks there that every symbol, the logo and
# the icon load and that a font covers the Japanese texts, and launches the installed desktop
# entry's command until a window the desktop can match to the entry appears.
#
#   DebianPackageTest.sh <build tree> <application id> <runtime probe>
set -euo pipefail
build="$1"
id="$2"
probe="$3"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack could not build the package"; }
debs=("$scratch"/out/*.deb)
[[ ${#debs[@]} -eq 2 ]] || fail "expected the package and its debug symbol package, found: ${debs[*]}"
deb=$(printf '%s\n' "${debs[@]}" | grep '/lumenrake_[^/]*\.deb$') || fail "no package lumenrake among ${debs[*]}"
ddeb=$(printf '%s\n' "${debs[@]}" | grep '/lumenrake-dbgsym_[^/]*\.deb$') ||
  fail "no package lumenrake-dbgsym among ${debs[*]}"

# Dependencies: those of the libraries the executable links, and what it loads without linking it.
depends=$(dpkg-deb --field "$deb" Depends)
for library in libqt6widgets6 libqt6core6 libical3 libsqlite3-0 libc6 libqt6svg6 adwaita-icon-theme \
  qt6-translations-l10n; do
  grep -Eq "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done
grep -Eq "(^|, |\| )fonts-noto-cjk( |,|$)" <<<"$depends" || fail "Depends lacks a Japanese font: $depends"

# lintian, as on a package for Debian: any error or warning fails (lintian then exits 1, and 2 when
# it cannot check), and so do the notes on hardening that this tree can show (fortification is in
# the optimised build only).
lintian_status=0
lintian_out=$(lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" "$ddeb" 2>&1) ||
  lintian_status=$?
if ((lintian_status != 0)) || grep -E '^I: .*hardening-no-(relro|bindnow|pie)' <<<"$lintian_out"; then
  echo "$lintian_out" >&2
  fail "lintian found faults in the packages (status $lintian_status)"
fi

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
desktop="$root/usr/share/applications/$id.desktop"
metainfo="$root/usr/share/metainfo/$id.metainfo.xml"
doc=usr/share/doc/lumenrake
expected=(usr/bin/lumenrake "${desktop#"$root/"}" "${metainfo#"$root/"}"
          "usr/share/icons/hicolor/scalable/apps/$id.svg" usr/share/man/man1/lumenrake.1.gz
          "$doc/copyright" "$doc/changelog.Debian.gz")
for size in 16 22 24 32 48 64 128 256 512; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
# The tray item's icons, by the names it exports.
for symbol in timer checklist; do
  expected+=("usr/share/icons/hicolor/symbolic/apps/$id-$symbol-symbolic.svg")
done
for file in "${expected[@]}"; do
  [[ -s "$root/$file" ]] || fail "the package lacks $file"
done
[[ -x "$root/usr/bin/lumenrake" ]] || fail "usr/bin/lumenrake is not executable"
for size in 16 48 512; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
  file --brief "$png" | grep -q "PNG image data, $size x $size" || fail "$png is not a $size×$size PNG"
done

# The newest changelog entry is the package's version.
version=$(dpkg-deb --field "$deb" Version)
logged=$(zcat "$root/$doc/changelog.Debian.gz" | dpkg-parsechangelog -l - -S Version)
[[ "$logged" == "$version" ]] || fail "the changelog's newest entry is $logged, the package $version"

# The executable is stripped; its debug information is in the debug symbol package, under its
# build id.
file --brief "$root/usr/bin/lumenrake" | grep -q ', stripped' || fail "usr/bin/lumenrake is not stripped"
build_id=$(readelf --notes "$root/usr/bin/lumenrake" | sed -n 's/.*Build ID: \([0-9a-f]*\)/\1/p')
[[ -n "$build_id" ]] || fail "usr/bin/lumenrake has no build id"
debug_files=$(dpkg-deb --contents "$ddeb")
grep -q "usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug$" <<<"$debug_files" ||
  fail "the debug symbol package lacks the debug file of build id $build_id"

# Any message of the desktop entry's validator fails the test.
validation=$(desktop-file-validate "$desktop" 2>&1 || true)
[[ -z "$validation" ]] || { echo "$validation" >&2; fail "desktop-file-validate refused $desktop"; }
# Debian 12's AppStream validator must accept the metadata with all its checks. Two of its notes are
# no fault and stay: the id keeps its upper-case last part (docks and notifications already know
# the window by it), and a validator older than AppStream 1.0 does not know the <developer> element
# (which gives the developer id) yet.
appstream=$(appstreamcli validate --pedantic --no-net --no-color "$metainfo" 2>&1) ||
  { echo "$appstream" >&2; fail "appstreamcli refused $metainfo"; }
notes=$(grep -E '^[EWIP]: ' <<<"$appstream" |
  grep -v -e "^P: $id:[0-9]*: cid-contains-uppercase-letter $id\$" -e "^I: $id:[0-9]*: unknown-tag developer\$" ||
  true)
[[ -z "$notes" ]] || { echo "$appstream" >&2; fail "appstreamcli has notes on $metainfo"; }

# The files that the application loads at run time without linking them (Qt's plug-ins, icon
# themes and fonts) from the package's dependencies and theirs (of a dependency with alternatives,
# every one installed here) go into a tree of links of their own: the only place the probe and the
# launch below take such files from.
closure=$(dpkg-query -W -f='${binary:Package}\t${Package}\t${Provides}\t${Pre-Depends}, ${Depends}\t${db:Status-Abbrev}\n' |
  awk -F '\t' -v roots="$depends" '
    function names(list, out,   parts, n, i, alternatives, m, j, name) {
      n = split(list, parts, ",")
      for (i = 1; i <= n; i++) {
        m = split(parts[i], alternatives, "|")
        for (j = 1; j <= m; j++) {
          name = alternatives[j]
          sub(/\(.*/, "", name); gsub(/ /, "", name); sub(/:.*/, "", name)
          if (name != "") out[name] = 1
        }
      }
    }
    $5 ~ /^ii/ {
      installed[$2] = installed[$2] " " $1
      depends[$2] = $4
      split("", provided); names($3, provided)
      for (p in provided) providers[p] = providers[p] " " $2
    }
    END {
      split("", queue); names(roots, queue)
      while (length(queue) > 0) {
        for (name in queue) break
        delete queue[name]
        if (name in seen) continue
        seen[name] = 1
        if (name in installed) {
          split("", further); names(depends[name], further)
          for (n in further) if (!(n in seen)) queue[n] = 1
          k = split(installed[name], binaries, " ")
          for (b = 1; b <= k; b++) print binaries[b]
        }
        if (name in providers) {
          k = split(providers[name], others, " ")
          for (b = 1; b <= k; b++) if (!(others[b] in seen)) queue[others[b]] = 1
        }
      }
    }' | sort -u)
for package in libqt6svg6 adwaita-icon-theme; do
  grep -q "^$package\(:\|$\)" <<<"$closure" || fail "$package, a dependency, is not installed here"
done
qt_plugins=$(dpkg -L libqt6gui6 | sed -n 's|/platforms/libqxcb\.so$||p' | head -n 1)
[[ -n "$qt_plugins" ]] || fail "no Qt plug-in folder found"
runtime="$scratch/runtime-files"
mkdir -p "$runtime/$qt_plugins" "$runtime/usr/share/icons" "$runtime/usr/share/fonts"
mapfile -t closure_list <<<"$closure"
dpkg -L "${closure_list[@]}" | { grep -E "^($qt_plugins/|/usr/share/icons/|/usr/share/fonts/)" || true; } |
  while IFS= read -r path; do
    if [[ -L "$path" || -f "$path" ]]; then printf '%s\0' "$path"; fi
  done | xargs -0 -r cp -s --parents -t "$runtime"
cat >"$scratch/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>$runtime/usr/share/fonts</dir>
  <cachedir>$scratch/font-cache</cachedir>
  <include ignore_missing="yes">/etc/fonts/conf.d</include>
</fontconfig>
EOF
export FONTCONFIG_FILE="$scratch/fonts.conf"
export XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime"
export XDG_DATA_DIRS="$runtime/usr/share:$root/usr/share"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# Never the session bus of whoever runs the test.
unset DBUS_SESSION_BUS_ADDRESS
export ASAN_OPTIONS=detect_leaks=0

# Every symbol, the logo and the installed icon load, and a font covers the Japanese texts.
QT_QPA_PLATFORM=offscreen "$probe" "$runtime/$qt_plugins" "$runtime/usr/share/icons" "$root/usr/share/icons" ||
  fail "the application cannot load what it shows with only the package's dependencies"

entry() { sed -n "s/^$1=//p" "$desktop" | head -n 1; }
[[ "$(entry Icon)" == "$id" ]] || fail "Icon is not the application id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "the metadata names another entry"
grep -q "<id>$id</id>" "$metainfo" || fail "the metadata has another id"

# Launch the entry's command (field codes dropped) from the scratch root, on a private X server
# with empty data and settings folders, and wait for a window whose class is the entry's
# StartupWMClass.
exec_line=$(entry Exec | sed -E 's/ ?%[fFuUick]//g')
read -r -a command <<<"$exec_line"
binary="$root/usr/bin/${command[0]}"
[[ -x "$binary" ]] || fail "Exec names ${command[0]}, which the package does not install in usr/bin"
wm_class=$(entry StartupWMClass)
[[ -n "$wm_class" ]] || fail "the entry has no StartupWMClass"
# Qt takes its plug-ins from the dependencies' files too (qt.conf beside the executable).
printf '[Paths]\nPrefix=/usr\nPlugins=%s\n' "$runtime/$qt_plugins" >"$root/usr/bin/qt.conf"
export QT_QPA_PLATFORM=xcb
# The application quits in order on SIGTERM, still writing into the scratch folders; it is waited
# for before the X server goes and the folders are removed.
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  "$1" "${@:3}" & app=$!
  trap "kill $app 2>/dev/null; wait $app 2>/dev/null" EXIT
  for _ in $(seq 1 120); do
    if xwininfo -root -tree | grep -F "(\"lumenrake\" \"$2\")"; then exit 0; fi
    kill -0 $app 2>/dev/null || { echo "the application exited" >&2; exit 1; }
    sleep 0.5
  done
  echo "no window of class $2 within a minute" >&2
  xwininfo -root -tree >&2
  exit 1
' _ "$binary" "$wm_class" "${command[@]:1}" || fail "the installed entry's command opened no window of class $wm_class"
echo "the package installs, validates and launches"
