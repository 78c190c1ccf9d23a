# How every target is compiled and linked, in the program's build and in the fuzz targets' own.
#
# A target's files are compiled eight at a time as one unit: each file instantiates the same Qt,
# JSON and test framework templates, which the optimiser otherwise compiles again for every file
# (a fresh build: about 40% less processor time). So the files of one target keep their
# file-local names distinct, and a helper two files share lives in a header of their own.
set(CMAKE_UNITY_BUILD ON)
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)

# LLVM's linker where there is one (tools/setup-debian.sh installs it): it links the program and
# the suites in about half the processor time of the system's default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld NORVANTA_HAS_LLD)
if(NORVANTA_HAS_LLD)
  add_link_options(-fuse-ld=lld)
endif()

