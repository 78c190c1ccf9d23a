# Copies the agent service (its script, package file and library folders) to the folder the
# program searches first: <build>/resources/cli. Tests, benchmarks, installed packages and the
# launcher's source (built there by its own target) are left out.
file(GLOB entries RELATIVE "${SOURCE}" "${SOURCE}/*")
file(MAKE_DIRECTORY "${DEST}")
foreach(entry IN LISTS entries)
  if(entry STREQUAL "test" OR entry STREQUAL "bench" OR entry STREQUAL "launcher" OR entry STREQUAL "node_modules" OR entry MATCHES "^\\.")
    continue()
  endif()
  file(COPY "${SOURCE}/${entry}" DESTINATION "${DEST}")
endforeach()
