#!/bin/sh
# The compiler launcher of the compile-alone check (cmake/CompileAlone.cmake): runs the compile
# command it is given with -fsyntax-only, which checks the source as the compiler would build it
# without generating code, then leaves an empty object file behind so that the build tool sees the
# source as checked until it or a header it includes changes. With "--compiler PATH --" first, the
# command runs with that compiler in place of the one it names, its flags unchanged.
if [ "${1:-}" = "--compiler" ]; then
  compiler="$2"
  shift 4
  set -- "$compiler" "$@"
fi
out=""
prev=""
for arg in "$@"; do
  if [ "$prev" = "-o" ]; then
    out="$arg"
  fi
  prev="$arg"
done
"$@" -fsyntax-only || exit
[ -z "$out" ] || : >"$out"
