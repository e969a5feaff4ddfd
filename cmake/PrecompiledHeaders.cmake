# A source of the libraries spends most of its compile time in Qt's and the standard library's
# headers (about three of a source's four seconds with clang, the same with g++), parsed again for
# every source since the libraries are built one source at a time. Each target below compiles the
# headers most of its sources include once, as a precompiled header that every one of its sources
# is given first, in every tree (the application, the package, the tests, the fuzz targets), so
# that a source is compiled in the test tree exactly as the application ships it.
#
# A source that uses one of these headers without including it still compiles wherever the project
# is built; the sources keep their own includes all the same, and a header no source compiles
# first is still compiled alone without them (cmake/CompileAlone.cmake).
#
#   lumenrake_precompile_headers(<target> [WIDGETS] [HEADERS <header>...])
#
# WIDGETS adds the widget headers of the ui library; HEADERS adds a target's own.
set(LUMENRAKE_CORE_PRECOMPILED
    <QByteArray> <QDateTime> <QHash> <QList> <QObject> <QString> <QStringList> <QUuid>
    <algorithm> <array> <functional> <memory> <optional> <vector>)
set(LUMENRAKE_WIDGETS_PRECOMPILED
    <QAccessible> <QApplication> <QHBoxLayout> <QLabel> <QPainter> <QPointer> <QPushButton>
    <QVBoxLayout> <QWidget>)

function(lumenrake_precompile_headers target)
  cmake_parse_arguments(PARSE_ARGV 1 pch "WIDGETS" "" "HEADERS")
  set(headers ${LUMENRAKE_CORE_PRECOMPILED})
  if(pch_WIDGETS)
    list(APPEND headers ${LUMENRAKE_WIDGETS_PRECOMPILED})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers} ${pch_HEADERS})
  # clang writes the headers' modification times into a precompiled header, which ccache cannot
  # cache; ninja rebuilds it from its dependencies anyway. Only a target that has a precompiled
  # header gets the option, not the compile-alone check's targets that copy this one's options.
  target_compile_options(${target} PRIVATE
    "$<$<AND:$<CXX_COMPILER_ID:Clang>,$<BOOL:$<TARGET_PROPERTY:PRECOMPILE_HEADERS>>>:SHELL:-Xclang -fno-pch-timestamp>")
endfunction()
