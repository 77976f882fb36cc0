# Face model resolution at configure time, run in script mode without network: file:// URLs
# stand in for the upstream.
#   cmake -DSOURCE_DIR=<checkout> -DWORK_DIR=<scratch> [-DKNOWN_MODEL=<the real model>] -P face_model_test.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/wrong.bin" "not the model")
set(pinned_hash "c4619d066ed35e84d9a8e842860b0dff567aba0cbb139881075538761db3ff5d")

# resolve(<model> <url> <expect: ok|fail> <text that the output must hold>...)
function(resolve model url expect)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" "-DMODEL=${model}" "-DDOWNLOAD_DIR=${WORK_DIR}/downloads" "-DURL=${url}"
            -P "${SOURCE_DIR}/cmake/FaceModel.cmake"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\n" " " text "${out}${err}")
  string(REGEX REPLACE " +" " " text "${text}")
  if(expect STREQUAL "ok" AND NOT status EQUAL 0)
    message(FATAL_ERROR "expected success for ${model} / ${url}: ${text}")
  elseif(expect STREQUAL "fail" AND status EQUAL 0)
    message(FATAL_ERROR "expected failure for ${model} / ${url}: ${text}")
  endif()
  foreach(needle IN LISTS ARGN)
    string(FIND "${text}" "${needle}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "output for ${model} / ${url} lacks \"${needle}\": ${text}")
    endif()
  endforeach()
endfunction()

set(missing "${WORK_DIR}/missing/seeta_fd_frontal_v1.0.bin")
# The download fails: URL, hash and option named; nothing is left behind.
resolve("${missing}" "file://${WORK_DIR}/absent.bin" fail
  "file://${WORK_DIR}/absent.bin" "${pinned_hash}" "QUILLMERE_FACE_MODEL")
# A wrong download or a wrong local copy is refused by its hash.
resolve("${missing}" "file://${WORK_DIR}/wrong.bin" fail
  "file://${WORK_DIR}/wrong.bin" "${pinned_hash}" "QUILLMERE_FACE_MODEL")
if(EXISTS "${WORK_DIR}/downloads/seeta_fd_frontal_v1.0.bin")
  message(FATAL_ERROR "a download that failed its hash check was kept")
endif()
resolve("${WORK_DIR}/wrong.bin" "file://${WORK_DIR}/absent.bin" fail
  "${WORK_DIR}/wrong.bin" "${pinned_hash}" "QUILLMERE_FACE_MODEL" "file://${WORK_DIR}/absent.bin")

# With the real model at hand: it is downloaded once, then the copy in the tree is used.
if(KNOWN_MODEL AND EXISTS "${KNOWN_MODEL}")
  resolve("${missing}" "file://${KNOWN_MODEL}" ok "${WORK_DIR}/downloads/seeta_fd_frontal_v1.0.bin")
  resolve("${missing}" "file://${WORK_DIR}/absent.bin" ok "${WORK_DIR}/downloads/seeta_fd_frontal_v1.0.bin")
  resolve("${KNOWN_MODEL}" "file://${WORK_DIR}/absent.bin" ok "face model: ${KNOWN_MODEL}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
