# Every native row of the built licence page names the release of the installed Debian package:
# its upstream version, or that version with a Debian repack suffix ("+dfsg") left off.
# Run with -DSOURCE_DIR=<checkout> -DPAGE=<built licenses-block.html>.
find_package(PkgConfig REQUIRED)
include(${SOURCE_DIR}/cmake/NativeLibraries.cmake)
file(READ "${PAGE}" page)

function(row_version shown out_var)
  string(REGEX MATCH "<tr><td>${shown}</td><td>([^<]*)</td>" row "${page}")
  if(row STREQUAL "")
    message(SEND_ERROR "no row for ${shown}")
  endif()
  set(${out_var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

function(expect_release shown package)
  execute_process(COMMAND dpkg-query -W "-f=\${source:Upstream-Version}" ${package} OUTPUT_VARIABLE upstream
    RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed OR upstream STREQUAL "")
    message(FATAL_ERROR "dpkg-query knows no ${package}")
  endif()
  row_version("${shown}" version)
  string(FIND "${upstream}" "${version}+" repacked)
  if(NOT version STREQUAL upstream AND NOT (version AND repacked EQUAL 0))
    message(SEND_ERROR "${shown}: the page says \"${version}\", ${package} is release ${upstream}")
  endif()
endfunction()

foreach(pair IN LISTS QUILLMERE_NATIVE_LIBRARIES)
  string(REPLACE "=" ";" parts "${pair}")
  list(GET parts 0 module)
  list(GET parts 1 shown)
  quillmere_module_package(${module} package)
  expect_release("${shown}" ${package})
endforeach()
expect_release("nlohmann-json" nlohmann-json3-dev)
expect_release("DejaVu Sans Bold \\(watermark font\\)" fonts-dejavu-core)

# FreeType's pkg-config version is a libtool number; its header holds the release.
execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --variable=includedir freetype2 OUTPUT_VARIABLE include_dir
  OUTPUT_STRIP_TRAILING_WHITESPACE)
file(STRINGS "${include_dir}/freetype2/freetype/freetype.h" defines REGEX "^#define FREETYPE_(MAJOR|MINOR|PATCH) ")
string(REGEX REPLACE "[^;]*FREETYPE_[A-Z]+ +([0-9]+)" "\\1" parts "${defines}")
list(JOIN parts "." header_release)
row_version("FreeType" freetype)
if(NOT freetype STREQUAL header_release)
  message(SEND_ERROR "FreeType: the page says \"${freetype}\", its header says ${header_release}")
endif()
