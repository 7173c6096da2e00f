# Every dependency is a Debian package installed by scripts/install-deps.sh.
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(CLI11 REQUIRED)
find_package(yaml-cpp REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(CURL REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)

# Shared libraries cost a process memory merely by being linked: at start the dynamic linker maps
# each one, reads its symbol and string tables to relocate it and to look up what the program
# imports, and the kernel brings in the pages around each of those reads. For ICU's two libraries
# that is about 2 MB before the first call (for the smaller libraries too little to matter). A
# program whose start-up memory matters (`orvex`, whose MCP server stays up idle beside an agent)
# sets ORVEX_STATIC_DEPENDENCIES on its target and links Debian's archives of the same release
# instead: only the code it calls is in its image, and none of it is touched before it is used.
# Every other program, the tests and the desktop's modules keep the shared libraries.
#
# orvex_dependency(NAME SHARED targets... ARCHIVES names... [ARCHIVE_DEPS items...]) makes
# orvex_NAME: the shared targets, or the archives lib<name>.a (each needing the ones after it, the
# last needing ARCHIVE_DEPS) for a program with ORVEX_STATIC_DEPENDENCIES.
function(orvex_dependency name)
  cmake_parse_arguments(ARG "" "" "SHARED;ARCHIVES;ARCHIVE_DEPS" ${ARGN})
  set(static "$<BOOL:$<TARGET_PROPERTY:ORVEX_STATIC_DEPENDENCIES>>")
  add_library(orvex_${name} INTERFACE)
  set(needed ${ARG_ARCHIVE_DEPS})
  list(REVERSE ARG_ARCHIVES)
  foreach(archive ${ARG_ARCHIVES})
    find_library(ORVEX_ARCHIVE_${archive} NAMES lib${archive}.a)
    if(NOT ORVEX_ARCHIVE_${archive})
      message(FATAL_ERROR "lib${archive}.a is missing (scripts/install-deps.sh installs it)")
    endif()
    add_library(orvex_archive_${archive} STATIC IMPORTED)
    set_target_properties(orvex_archive_${archive} PROPERTIES
      IMPORTED_LOCATION "${ORVEX_ARCHIVE_${archive}}"
      INTERFACE_LINK_LIBRARIES "${needed}")
    set(needed orvex_archive_${archive})
  endforeach()
  target_link_libraries(orvex_${name} INTERFACE "$<${static}:${needed}>")
  foreach(shared ${ARG_SHARED})
    target_link_libraries(orvex_${name} INTERFACE "$<$<NOT:${static}>:${shared}>")
  endforeach()
endfunction()
orvex_dependency(icu SHARED ICU::i18n ICU::uc ARCHIVES icui18n icuuc icudata
                 ARCHIVE_DEPS ${CMAKE_DL_LIBS} Threads::Threads)

find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(orvex_asio INTERFACE)
target_include_directories(orvex_asio SYSTEM INTERFACE "${ASIO_INCLUDE_DIR}")
target_compile_definitions(orvex_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(orvex_asio INTERFACE Threads::Threads)

if(ORVEX_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(ORVEX_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
