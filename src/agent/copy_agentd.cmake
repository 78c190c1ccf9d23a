# Copies the agent service (its script, package file and library folders) to the folder the
# program searches first: <build>/resources/cli. Tests, benchmarks and installed packages are left out.
file(GLOB entries RELATIVE "${SOURCE}" "${SOURCE}/*")
file(MAKE_DIRECTORY "${DEST}")
foreach(entry IN LISTS entries)
  if(entry STREQUAL "test" OR entry STREQUAL "bench" OR entry STREQUAL "node_modules" OR entry MATCHES "^\\.")
    continue()
  endif()
  file(COPY "${SOURCE}/${entry}" DESTINATION "${DEST}")
endforeach()
