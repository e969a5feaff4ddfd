#!/usr/bin/env bash
# Builds the Debian package of a build tree and checks it as a reviewer would: lintian finds no
# error or warning, both validators accept the desktop entry and the AppStream metadata, and the
# package holds the files a desktop needs, named after the application id. It unpacks the package
# into a scratch root, checks that dependencies are found from the linked libraries, and launches
# the installed desktop entry's command until a window the desktop can match to the entry appears.
#
#   DebianPackageTest.sh <build tree> <application id>
set -euo pipefail
build="$1"
id="$2"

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

# Dependencies come from the libraries the executable links.
depends=$(dpkg-deb --field "$deb" Depends)
for library in libqt6widgets6 libqt6core6 libical3 libsqlite3-0 libc6; do
  grep -Eq "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done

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
export XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# Never the session bus of whoever runs the test.
unset DBUS_SESSION_BUS_ADDRESS
export QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0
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
