# The web UI: built with npm/Vite from ui/ into the build tree, with the service URLs, the build id and the
# licence list of the native libraries handed over through the environment.
#
# quillmere_build_web_ui(<out-dir> <stamp-variable>) adds the target quillmere_ui_build and sets
# <stamp-variable> to a file that is rebuilt whenever the UI output changes.

find_program(QUILLMERE_NPM npm)
if(NOT QUILLMERE_NPM)
  message(FATAL_ERROR "npm not found: the web UI needs Node.js 18.19 or later with npm (scripts/setup-debian.sh)")
endif()

# Service and website URLs the UI is built with: absolute http(s) URLs without a trailing "/".
function(quillmere_url_setting name default help)
  set(${name} "${default}" CACHE STRING "${help}")
  if(NOT ${name} MATCHES "^https?://[^/?#@ ]+(/[^?# ]*[^/?# ])?$")
    message(FATAL_ERROR "${name} must be an absolute http(s) URL without a trailing \"/\", got \"${${name}}\"")
  endif()
endfunction()
quillmere_url_setting(QUILLMERE_SERVER_URL "https://api.quillmere.app" "Base URL of the proofing service's API")
quillmere_url_setting(QUILLMERE_PUBLIC_BASE_URL "https://gallery.quillmere.app" "Base URL of the public gallery site")
quillmere_url_setting(QUILLMERE_ACCOUNT_PORTAL_URL "https://account.quillmere.app/sign-in"
  "The account portal's sign-in request page")
quillmere_url_setting(QUILLMERE_SITE_ORIGIN "https://quillmere.app" "The product website (home, help, style preview)")

include(${CMAKE_CURRENT_LIST_DIR}/NativeLibraries.cmake)

function(quillmere_native_licence_list out_file)
  set(entries "")
  foreach(pair IN LISTS QUILLMERE_NATIVE_LIBRARIES)
    string(REPLACE "=" ";" parts "${pair}")
    list(GET parts 0 module)
    list(GET parts 1 shown)
    set(licence_field "")
    list(LENGTH parts part_count)
    if(part_count GREATER 2)
      list(GET parts 2 licence)
      set(licence_field ",\"license\":\"${licence}\"")
    endif()
    quillmere_module_package(${module} package)
    quillmere_debian_release(${package} version)
    list(APPEND entries "{\"name\":\"${shown}\",\"version\":\"${version}\",\"copyright\":\"/usr/share/doc/${package}/copyright\"${licence_field}}")
  endforeach()
  # Header-only, compiled in.
  quillmere_debian_release(nlohmann-json3-dev json_version)
  list(APPEND entries "{\"name\":\"nlohmann-json\",\"version\":\"${json_version}\",\"copyright\":\"/usr/share/doc/nlohmann-json3-dev/copyright\"}")
  quillmere_debian_package("${QUILLMERE_WATERMARK_FONT}" font_package)
  quillmere_debian_release(${font_package} font_version)
  get_filename_component(model_dir "${QUILLMERE_FACE_MODEL}" DIRECTORY)
  set(model_licence "${model_dir}/LICENSE.seeta_fd_frontal")
  if(NOT EXISTS "${model_licence}")
    set(model_licence "${PROJECT_SOURCE_DIR}/cmake/licenses/seetaface-BSD-2-Clause.txt")
  endif()
  list(JOIN entries "," native)
  file(WRITE "${out_file}.tmp" "{\"packages\":[${native}],\"embedded\":[\
{\"description\":\"DejaVu Sans Bold (watermark font)\",\"version\":\"${font_version}\",\"license\":\"Bitstream-Vera + Public-Domain\",\"licenseFile\":\"/usr/share/doc/${font_package}/copyright\"},\
{\"description\":\"SeetaFace frontal face detection model\",\"version\":\"1.0\",\"license\":\"BSD-2-Clause\",\"licenseFile\":\"${model_licence}\"}]}\n")
  file(COPY_FILE "${out_file}.tmp" "${out_file}" ONLY_IF_DIFFERENT)
endfunction()

function(quillmere_build_web_ui out_dir stamp_var)
  set(ui_src "${PROJECT_SOURCE_DIR}/ui")
  set(native_list "${CMAKE_BINARY_DIR}/generated/ui/native-licences.json")
  quillmere_native_licence_list("${native_list}")
  file(GLOB_RECURSE ui_inputs CONFIGURE_DEPENDS
    "${ui_src}/src/*" "${ui_src}/public/*" "${ui_src}/scripts/*")
  list(APPEND ui_inputs "${ui_src}/index.html" "${ui_src}/package.json" "${ui_src}/package-lock.json"
    "${ui_src}/vite.config.ts" "${ui_src}/tsconfig.json" "${native_list}")
  set(stamp "${CMAKE_BINARY_DIR}/generated/ui/build.stamp")
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -E env
      "QUILLMERE_UI_OUT_DIR=${out_dir}"
      "QUILLMERE_NATIVE_LICENCES=${native_list}"
      "QUILLMERE_SERVER_URL=${QUILLMERE_SERVER_URL}"
      "QUILLMERE_PUBLIC_BASE_URL=${QUILLMERE_PUBLIC_BASE_URL}"
      "QUILLMERE_ACCOUNT_PORTAL_URL=${QUILLMERE_ACCOUNT_PORTAL_URL}"
      "QUILLMERE_SITE_ORIGIN=${QUILLMERE_SITE_ORIGIN}"
      "QUILLMERE_BUILD_ID=${QUILLMERE_BUILD_ID}"
      ${QUILLMERE_NPM} run --silent build
    COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
    WORKING_DIRECTORY "${ui_src}"
    DEPENDS ${ui_inputs}
    COMMENT "Building the web UI into ${out_dir}"
    VERBATIM)
  add_custom_target(quillmere_ui_build DEPENDS "${stamp}")
  set(${stamp_var} "${stamp}" PARENT_SCOPE)
endfunction()
