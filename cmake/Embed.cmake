# quillmere_embed_file(<target> <symbol> <file> <expected-size or 0>)
# Builds a static library holding the file's bytes as `extern const std::span<const std::uint8_t> <symbol>()`
# declared in the generated header <embedded/<symbol>.hpp>.
function(quillmere_embed_file target symbol file expected_size)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "Embedded data file not found: ${file}")
  endif()
  file(SIZE "${file}" actual_size)
  if(NOT expected_size EQUAL 0 AND NOT actual_size EQUAL expected_size)
    message(FATAL_ERROR "Embedded data file ${file} is ${actual_size} bytes, expected ${expected_size}")
  endif()
  set(out_dir "${CMAKE_BINARY_DIR}/generated/embedded")
  file(MAKE_DIRECTORY "${out_dir}")
  set(header "${out_dir}/${symbol}.hpp")
  set(source "${out_dir}/${symbol}.S")
  file(WRITE "${header}.tmp"
"#pragma once\n#include <cstdint>\n#include <span>\n\nnamespace quillmere::embedded {\nstd::span<const std::uint8_t> ${symbol}() noexcept;\n}\n")
  file(COPY_FILE "${header}.tmp" "${header}" ONLY_IF_DIFFERENT)
  file(WRITE "${source}.tmp"
"    .section .rodata\n    .balign 16\n    .global quillmere_embedded_${symbol}_begin\nquillmere_embedded_${symbol}_begin:\n    .incbin \"${file}\"\n    .global quillmere_embedded_${symbol}_end\nquillmere_embedded_${symbol}_end:\n    .section .note.GNU-stack,\"\",@progbits\n")
  file(COPY_FILE "${source}.tmp" "${source}" ONLY_IF_DIFFERENT)
  set(accessor "${out_dir}/${symbol}.cpp")
  file(WRITE "${accessor}.tmp"
"#include \"${symbol}.hpp\"\nextern \"C\" const std::uint8_t quillmere_embedded_${symbol}_begin[];\nextern \"C\" const std::uint8_t quillmere_embedded_${symbol}_end[];\nnamespace quillmere::embedded {\nstd::span<const std::uint8_t> ${symbol}() noexcept {\n  return {quillmere_embedded_${symbol}_begin, quillmere_embedded_${symbol}_end};\n}\n}\n")
  file(COPY_FILE "${accessor}.tmp" "${accessor}" ONLY_IF_DIFFERENT)
  add_library(${target} STATIC "${source}" "${accessor}")
  set_source_files_properties("${source}" PROPERTIES OBJECT_DEPENDS "${file}")
  target_include_directories(${target} PUBLIC "${CMAKE_BINARY_DIR}/generated")
endfunction()
