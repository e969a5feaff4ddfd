# Registers a GoogleTest executable with CTest.
#
# By default a suite runs as a few processes, each taking every n-th case (GoogleTest's sharding):
# starting a sanitized process with Qt costs about as much as a typical case, so a process per case
# spent most of the test command's time on starting processes. The shards still let CTest spread a
# suite over the cores. With LUMENRAKE_TEST_EACH_CASE=ON every case is a CTest test of its own, run
# in a process of its own (`ctest -R <case>` then selects one case), as suites marked EACH_CASE
# always are: those whose cases each need a fresh process.
#
#   lumenrake_add_test_suite(<target> CASES_PER_SHARD <n> [EACH_CASE] [SERIAL_CASES <filter>]
#                            [ENVIRONMENT <entries>...])
#
# The cases SERIAL_CASES selects (a GoogleTest filter) measure real time against a threshold: they
# run apart, as one CTest test that runs alone (RUN_SERIAL), so that a busy machine's other tests
# cannot starve them.
#
# The number of shards is the number of cases declared in the target's sources divided by
# CASES_PER_SHARD, rounded up; a suite's COST is its number of cases, so that CTest starts the
# largest suites first on a fresh tree that has no timings yet.
option(LUMENRAKE_TEST_EACH_CASE "Run every test case in a process of its own" OFF)
include(GoogleTest)
include(${CMAKE_CURRENT_LIST_DIR}/UnityBuild.cmake)

function(lumenrake_add_test_suite target)
  cmake_parse_arguments(PARSE_ARGV 1 suite "EACH_CASE" "CASES_PER_SHARD;SERIAL_CASES" "ENVIRONMENT")
  lumenrake_compile_alone_where_names_leak(${target})
  # A suite's own code is compiled without line tables, about a sixth of its batches' compile time:
  # GoogleTest's failures carry their file and line themselves, a sanitizer's report still names a
  # suite's frames by their functions (a case by its name), and the libraries under test keep
  # their line tables, so that a fault in the application is reported to the line.
  target_compile_options(${target} PRIVATE -g0)
  set(others_filter "*")
  if(suite_SERIAL_CASES)
    set(others_filter "-${suite_SERIAL_CASES}")
  endif()
  if(suite_EACH_CASE OR LUMENRAKE_TEST_EACH_CASE)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST TEST_FILTER "${others_filter}"
      PROPERTIES ENVIRONMENT "${suite_ENVIRONMENT}")
    if(suite_SERIAL_CASES)
      gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST TEST_FILTER "${suite_SERIAL_CASES}"
        PROPERTIES ENVIRONMENT "${suite_ENVIRONMENT}" RUN_SERIAL TRUE)
    endif()
    return()
  endif()
  if(suite_SERIAL_CASES)
    add_test(NAME ${target}.serial COMMAND ${target} --gtest_filter=${suite_SERIAL_CASES})
    set_tests_properties(${target}.serial PROPERTIES ENVIRONMENT "${suite_ENVIRONMENT}" RUN_SERIAL TRUE)
  endif()

  # Count the cases the sources declare; a parameterised case counts once, which is close enough
  # for dividing the suite.
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(cases 0)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${source_dir}/${source}")
    endif()
    file(STRINGS "${source}" declarations REGEX "^[ \t]*(TEST|TEST_F|TEST_P)\\(")
    list(LENGTH declarations count)
    math(EXPR cases "${cases} + ${count}")
  endforeach()
  math(EXPR shards "(${cases} + ${suite_CASES_PER_SHARD} - 1) / ${suite_CASES_PER_SHARD}")
  if(shards LESS 1)
    set(shards 1)
  endif()

  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(name "${target}.${number}of${shards}")
    add_test(NAME ${name} COMMAND ${target})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "${suite_ENVIRONMENT};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index};GTEST_FILTER=${others_filter}"
      COST ${cases})
  endforeach()
endfunction()
