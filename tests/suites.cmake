# Every suite that is not a native program's cases, as ctest tests, so that one scheduler (ctest -j
# with --test-load) runs the whole of ./test: the installs and builds are fixtures that the suites
# needing them require, and what suites share takes a resource lock.
#
# Tests labelled `first` are what ctest runs before the native programs' cases can be listed (the
# cases are read from the built programs, and ctest reads its list once, when it starts): the
# installs, the web export, the native build, and suites that need none of these. ./test runs them,
# then everything else. Names hold no spaces: ctest's record of each test's time splits at spaces.
#
# New suites' files are found without an edit here: the browser test files by a glob of web/tests/e2e,
# the web unit tests by vitest, the agentd, cloud and catalog tests by node --test.

cmake_host_system_information(RESULT norvanta_processors QUERY NUMBER_OF_LOGICAL_CORES)
math(EXPR norvanta_load "2 * ${norvanta_processors}")

# A network namespace with only loopback up can be made here (root with unshare): each browser test
# shard gets one, with the development API address 127.0.0.1:5066 its own. Elsewhere they share
# the address and take its lock, as the in-window cases do (tests/e2e/CMakeLists.txt).
find_program(NORVANTA_UNSHARE unshare)
set(norvanta_namespaces OFF)
if(NORVANTA_UNSHARE)
  execute_process(COMMAND ${NORVANTA_UNSHARE} -n true RESULT_VARIABLE unshare_result OUTPUT_QUIET ERROR_QUIET)
  if(unshare_result EQUAL 0)
    set(norvanta_namespaces ON)
  endif()
endif()

# norvanta_suite(<name> [FIRST] [SETS <fixture>] [NEEDS <fixture>...] [PROCESSORS <n>] [LOCKS <lock>...]
#                [DIRECTORY <dir>] COMMAND <command>...)
function(norvanta_suite name)
  cmake_parse_arguments(S "FIRST" "SETS;PROCESSORS;DIRECTORY" "NEEDS;LOCKS;COMMAND" ${ARGN})
  if(NOT S_DIRECTORY)
    set(S_DIRECTORY ${CMAKE_SOURCE_DIR})
  endif()
  add_test(NAME ${name} COMMAND ${S_COMMAND} WORKING_DIRECTORY ${S_DIRECTORY})
  set_tests_properties(${name} PROPERTIES TIMEOUT 3600)
  if(S_FIRST)
    set_tests_properties(${name} PROPERTIES LABELS first)
  endif()
  if(S_SETS)
    set_tests_properties(${name} PROPERTIES FIXTURES_SETUP ${S_SETS})
  endif()
  if(S_NEEDS)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${S_NEEDS}")
  endif()
  if(S_PROCESSORS)
    set_tests_properties(${name} PROPERTIES PROCESSORS ${S_PROCESSORS})
  endif()
  if(S_LOCKS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${S_LOCKS}")
  endif()
endfunction()

# The installs and the web export redo nothing that is up to date (tools/run-steps.sh, which ./run
# uses too): a test run by hand (`ctest -R ...`) pays for its fixtures only once.
set(steps "${CMAKE_SOURCE_DIR}/tools/run-steps.sh")
norvanta_suite(install/web FIRST SETS web_packages
               COMMAND bash -c "source '${steps}' && npm_install_if_changed web")
# The cloud's database module compiles SQLite here (no prebuilt binary is fetched): at -O1 (the
# compiler takes the last level given) in half the time of -O3; the stand-in's speed is nothing a
# test measures.
norvanta_suite(install/cloud FIRST SETS cloud_packages
               COMMAND bash -c "CFLAGS=\"\${CFLAGS:-} -O1\" && export CFLAGS && source '${steps}' && npm_install_if_changed cloud")
# The same development export that ./run ships; the native build embeds it.
norvanta_suite(build/web-export FIRST SETS web_export NEEDS web_packages
               COMMAND bash -c "source '${steps}' && web_export_if_changed '${CMAKE_BINARY_DIR}'")
# The program and the suites' programs, as many steps at once as ninja starts by itself (the
# processors' count and two), under the same load limit as ctest (NORVANTA_TEST_LOAD, which ./test
# sets; twice the processors' count otherwise). A test that counts
# for several processors starts only once the load leaves room for all of them: the build counts as
# one (ninja keeps to the limit itself), so that on a busy machine it is not the last to start.
norvanta_suite(build/native FIRST SETS native_build NEEDS web_export
               COMMAND sh -c "exec cmake --build '${CMAKE_BINARY_DIR}' -- -l \"\${NORVANTA_TEST_LOAD:-${norvanta_load}}\"")

# Suites that need no build.
norvanta_suite(format/clang-format FIRST COMMAND ${CMAKE_SOURCE_DIR}/tools/check-format.sh)
norvanta_suite(catalogs/tests FIRST NEEDS web_packages COMMAND node --test web/i18n/)
norvanta_suite(agentd/tests FIRST PROCESSORS 2 DIRECTORY ${CMAKE_SOURCE_DIR}/agentd COMMAND node --test test/)
norvanta_suite(cloud/tests FIRST NEEDS cloud_packages PROCESSORS 2 DIRECTORY ${CMAKE_SOURCE_DIR}/cloud
               COMMAND npm test)
# The fuzz targets' own sanitizer build (tools/fuzz.sh), then a few seconds per parser from the
# corpora in fuzz/corpus.
norvanta_suite(fuzz/short-runs FIRST PROCESSORS 2 COMMAND env NORVANTA_FUZZ_JOBS=2 ${CMAKE_SOURCE_DIR}/tools/fuzz.sh 4)

# The web checks and unit tests need the web packages only; they run beside the native cases.
set(web ${CMAKE_SOURCE_DIR}/web)
norvanta_suite(web/unit NEEDS web_packages PROCESSORS 2 DIRECTORY ${web} COMMAND npm test)
norvanta_suite(web/typecheck NEEDS web_packages DIRECTORY ${web} COMMAND npm run typecheck)
# The hook rules, no import cycles, the folders' direction.
norvanta_suite(web/lint NEEDS web_packages PROCESSORS 2 DIRECTORY ${web} COMMAND npm run lint)
# The scripts of web/, cloud/ and agentd/ as .prettierrc.json and .prettierignore say.
norvanta_suite(format/prettier NEEDS web_packages DIRECTORY ${web} COMMAND npm run format:check)

# The browser tests: each file a test of its own (web/tests/e2e/run.mjs --file), in a network
# namespace of its own with its page server, browser and cloud service. A file whose tests stand
# apart (`export const apart = true`: no test relies on another) is cut into shards, its tests dealt
# out in turn (run.mjs --shard), so that its long run does not end last.
set(NORVANTA_BROWSER_SHARDS 4 CACHE STRING "Shards of a browser test file whose tests stand apart")
file(GLOB browser_files CONFIGURE_DEPENDS "${web}/tests/e2e/*.e2e.mjs")
set(browser_locks)
set(browser_command node tests/e2e/run.mjs)
if(norvanta_namespaces)
  set(browser_command ${NORVANTA_UNSHARE} -n sh -c "ip link set lo up && exec \"$@\"" browser ${browser_command})
else()
  set(browser_locks development_api_port)
endif()
foreach(browser_file IN LISTS browser_files)
  get_filename_component(file_name "${browser_file}" NAME)
  string(REGEX REPLACE "\\.e2e\\.mjs$" "" short_name "${file_name}")
  file(STRINGS "${browser_file}" apart REGEX "^export const apart = true")
  set(shards 1)
  if(apart)
    set(shards ${NORVANTA_BROWSER_SHARDS})
  endif()
  foreach(shard RANGE 1 ${shards})
    if(shards EQUAL 1)
      set(test_name browser/${short_name})
      set(shard_args)
    else()
      set(test_name browser/${short_name}/${shard}of${shards})
      set(shard_args --shard ${shard}/${shards})
    endif()
    norvanta_suite(${test_name} NEEDS web_packages web_export cloud_packages PROCESSORS 2 LOCKS ${browser_locks} DIRECTORY ${web}
                   COMMAND ${browser_command} --file ${file_name} ${shard_args})
  endforeach()
endforeach()
