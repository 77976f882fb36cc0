# The SeetaFace frontal face model v1.0 (SeetaFace Engine, BSD 2-clause) that the build embeds.
# QUILLMERE_FACE_MODEL names a local copy; where it names no existing file, the model is downloaded
# from its upstream, pinned to one commit, into the build tree. Either way the file must match the
# pinned SHA-256 before it is used.
#
# Also runs as a script (used by the tests):
#   cmake -DMODEL=<file> -DDOWNLOAD_DIR=<dir> [-DURL=<url>] -P cmake/FaceModel.cmake
set(QUILLMERE_FACE_MODEL_URL
    "https://raw.githubusercontent.com/seetaface/SeetaFaceEngine/6068307b9ddc7ec1c6130dbe3f85a170be760225/FaceDetection/model/seeta_fd_frontal_v1.0.bin")
set(QUILLMERE_FACE_MODEL_SHA256 "c4619d066ed35e84d9a8e842860b0dff567aba0cbb139881075538761db3ff5d")
set(QUILLMERE_FACE_MODEL_SIZE 1209904)

# Stops configuration when <file> is not the pinned model; <origin> says where the file came from.
function(quillmere_check_face_model file origin url)
  file(SHA256 "${file}" actual)
  if(NOT actual STREQUAL QUILLMERE_FACE_MODEL_SHA256)
    file(SIZE "${file}" size)
    message(FATAL_ERROR
      "The face model ${file} (${origin}) is ${size} bytes with SHA-256 ${actual}, expected "
      "${QUILLMERE_FACE_MODEL_SIZE} bytes with SHA-256 ${QUILLMERE_FACE_MODEL_SHA256} "
      "(the SeetaFace frontal model v1.0 from ${url}). Set QUILLMERE_FACE_MODEL to a copy of that file.")
  endif()
endfunction()

# quillmere_resolve_face_model(<out-var> <model> <download-dir> <url>): sets <out-var> to a checked
# model file, <model> itself when it exists, otherwise the download in <download-dir>.
function(quillmere_resolve_face_model out_var model download_dir url)
  if(NOT model STREQUAL "" AND EXISTS "${model}" AND NOT IS_DIRECTORY "${model}")
    quillmere_check_face_model("${model}" "named by QUILLMERE_FACE_MODEL" "${url}")
    set(${out_var} "${model}" PARENT_SCOPE)
    return()
  endif()
  set(target "${download_dir}/seeta_fd_frontal_v1.0.bin")
  if(EXISTS "${target}")
    file(SHA256 "${target}" cached)
    if(cached STREQUAL QUILLMERE_FACE_MODEL_SHA256)
      set(${out_var} "${target}" PARENT_SCOPE)
      return()
    endif()
    file(REMOVE "${target}")
  endif()
  message(STATUS "QUILLMERE_FACE_MODEL (${model}) names no file: downloading the face model from ${url}")
  file(MAKE_DIRECTORY "${download_dir}")
  set(partial "${target}.part")
  file(DOWNLOAD "${url}" "${partial}" STATUS status TLS_VERIFY ON INACTIVITY_TIMEOUT 60)
  list(GET status 0 code)
  if(NOT code EQUAL 0)
    list(GET status 1 reason)
    file(REMOVE "${partial}")
    message(FATAL_ERROR
      "Could not download the face model from ${url}: ${reason} (${code}). Without network access, "
      "set QUILLMERE_FACE_MODEL to a copy of that file (${QUILLMERE_FACE_MODEL_SIZE} bytes, "
      "SHA-256 ${QUILLMERE_FACE_MODEL_SHA256}).")
  endif()
  file(SHA256 "${partial}" downloaded)
  if(NOT downloaded STREQUAL QUILLMERE_FACE_MODEL_SHA256)
    file(RENAME "${partial}" "${target}.rejected")
    quillmere_check_face_model("${target}.rejected" "downloaded" "${url}")
  endif()
  file(RENAME "${partial}" "${target}")
  set(${out_var} "${target}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT DEFINED URL)
    set(URL "${QUILLMERE_FACE_MODEL_URL}")
  endif()
  quillmere_resolve_face_model(resolved "${MODEL}" "${DOWNLOAD_DIR}" "${URL}")
  message(STATUS "face model: ${resolved}")
endif()
