# The C/C++ libraries whose functions the program calls, for the licence page: pkg-config module, shown name
# and, where Debian's copyright file is not machine-readable, its licence.
set(QUILLMERE_NATIVE_LIBRARIES
  "gtk+-3.0=GTK" "gdk-pixbuf-2.0=gdk-pixbuf" "webkit2gtk-4.1=WebKitGTK" "libsoup-3.0=libsoup" "glib-2.0=GLib"
  "libcurl=libcurl" "openssl=OpenSSL"
  "libjpeg=libjpeg-turbo" "libpng=libpng" "libwebp=libwebp=BSD-3-Clause" "libtiff-4=libtiff"
  "freetype2=FreeType" "libbrotlidec=Brotli" "libsecret-1=libsecret" "icu-uc=ICU")

# What `dpkg-query ARGN` prints; stops configuration with `failure` when it fails or prints nothing.
function(quillmere_dpkg_query out_var failure)
  execute_process(COMMAND dpkg-query ${ARGN} OUTPUT_VARIABLE answer RESULT_VARIABLE failed
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(failed OR answer STREQUAL "")
    message(FATAL_ERROR "${failure}")
  endif()
  set(${out_var} "${answer}" PARENT_SCOPE)
endfunction()

# The Debian package that installs `file`.
function(quillmere_debian_package file out_var)
  quillmere_dpkg_query(owner "No Debian package owns ${file}" -S "${file}")
  string(REGEX REPLACE "[:,].*$" "" package "${owner}")
  set(${out_var} "${package}" PARENT_SCOPE)
endfunction()

# The Debian package of a pkg-config module (the owner of its .pc file).
function(quillmere_module_package module out_var)
  execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --variable=pcfiledir ${module} OUTPUT_VARIABLE pc_dir
    RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed OR pc_dir STREQUAL "")
    message(FATAL_ERROR "pkg-config does not know ${module}")
  endif()
  quillmere_debian_package("${pc_dir}/${module}.pc" package)
  set(${out_var} "${package}" PARENT_SCOPE)
endfunction()

# The release of an installed Debian package: its upstream version without a repack suffix
# ("2.12.1+dfsg" gives 2.12.1). A pkg-config version can be a libtool number instead of the
# release (FreeType's is 24.3.18), so the licence page takes every version from here.
function(quillmere_debian_release package out_var)
  quillmere_dpkg_query(upstream "Debian package ${package} is not installed" -W "-f=\${source:Upstream-Version}" ${package})
  string(REGEX REPLACE "[+~](dfsg|ds|repack)[0-9.]*$" "" release "${upstream}")
  set(${out_var} "${release}" PARENT_SCOPE)
endfunction()
