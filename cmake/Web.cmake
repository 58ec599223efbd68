# Libraries of the browser build. Emscripten has no offline copies of SQLite, FreeType, HarfBuzz,
# libpng, zlib or Ogg Vorbis, so they are compiled here from Debian's source packages of the versions
# the native build links (scripts/web-sources unpacks them into LF_WEB_DEPS); fmt, glm, nlohmann/json
# and GoogleTest come from the host's Debian packages as headers and sources. Each gets the target name
# the native build uses, so the game's CMake lists stay the same.
set(LF_WEB_DEPS "${PROJECT_SOURCE_DIR}/build/web-deps" CACHE PATH "Sources unpacked by scripts/web-sources")
if(NOT EXISTS "${LF_WEB_DEPS}/sqlite/sqlite3.c")
  message(FATAL_ERROR "${LF_WEB_DEPS} lacks the library sources: run scripts/web-sources")
endif()

# Warnings of other projects' code are not ours to fix. Their code is compiled for size: it runs at
# start-up (fonts, the store, the atlas) or in small amounts a frame, and it is most of the download.
function(lf_web_quiet target)
  target_compile_options(${target} PRIVATE -w -Os)
endfunction()

# Header-only host packages: only their own folders are put on the include path (never /usr/include,
# whose C library headers are the host's, not Emscripten's).
set(_hostinc "${PROJECT_BINARY_DIR}/host-include")
file(MAKE_DIRECTORY "${_hostinc}")
foreach(dir glm nlohmann fmt)
  if(NOT EXISTS "/usr/include/${dir}")
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/setup")
  endif()
  file(CREATE_LINK "/usr/include/${dir}" "${_hostinc}/${dir}" SYMBOLIC)
endforeach()

add_library(lf_web_glm INTERFACE)
target_include_directories(lf_web_glm SYSTEM INTERFACE "${_hostinc}")
add_library(glm::glm ALIAS lf_web_glm)

add_library(lf_web_json INTERFACE)
target_include_directories(lf_web_json SYSTEM INTERFACE "${_hostinc}")
add_library(nlohmann_json::nlohmann_json ALIAS lf_web_json)

add_library(lf_web_fmt INTERFACE)
target_include_directories(lf_web_fmt SYSTEM INTERFACE "${_hostinc}")
target_compile_definitions(lf_web_fmt INTERFACE FMT_HEADER_ONLY=1)
add_library(fmt::fmt ALIAS lf_web_fmt)

# One thread: no thread library to link.
add_library(lf_web_threads INTERFACE)
add_library(Threads::Threads ALIAS lf_web_threads)

# SQLite: one connection on one thread. The browser's file system has no shared memory for the
# write-ahead log; the store falls back to its rollback journal.
add_library(lf_web_sqlite STATIC "${LF_WEB_DEPS}/sqlite/sqlite3.c")
target_include_directories(lf_web_sqlite SYSTEM PUBLIC "${LF_WEB_DEPS}/sqlite")
# Left out too, as SQLite's own notes recommend for what a program does not use: JSON functions,
# deprecated calls, shared cache, progress callbacks, declared column types.
target_compile_definitions(lf_web_sqlite PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION=1
  SQLITE_OMIT_WAL=1 SQLITE_DEFAULT_MEMSTATUS=0 SQLITE_OMIT_JSON SQLITE_OMIT_DEPRECATED
  SQLITE_OMIT_SHARED_CACHE SQLITE_OMIT_PROGRESS_CALLBACK SQLITE_OMIT_DECLTYPE SQLITE_LIKE_DOESNT_MATCH_BLOBS
  SQLITE_MAX_EXPR_DEPTH=0)
lf_web_quiet(lf_web_sqlite)
add_library(SQLite::SQLite3 ALIAS lf_web_sqlite)

# zlib (libpng's and FreeType's inflater).
set(_z "${LF_WEB_DEPS}/zlib")
add_library(lf_web_zlib STATIC
  ${_z}/adler32.c ${_z}/compress.c ${_z}/crc32.c ${_z}/deflate.c ${_z}/gzclose.c ${_z}/gzlib.c
  ${_z}/gzread.c ${_z}/gzwrite.c ${_z}/infback.c ${_z}/inffast.c ${_z}/inflate.c ${_z}/inftrees.c
  ${_z}/trees.c ${_z}/uncompr.c ${_z}/zutil.c)
target_include_directories(lf_web_zlib SYSTEM PUBLIC "${_z}")
target_compile_definitions(lf_web_zlib PRIVATE HAVE_UNISTD_H=1)
lf_web_quiet(lf_web_zlib)

# libpng, with the configuration its own build would write for a standard library.
set(_png "${LF_WEB_DEPS}/libpng")
set(_pnggen "${PROJECT_BINARY_DIR}/web-gen/libpng")
configure_file("${_png}/scripts/pnglibconf.h.prebuilt" "${_pnggen}/pnglibconf.h" COPYONLY)
add_library(lf_web_png STATIC
  ${_png}/png.c ${_png}/pngerror.c ${_png}/pngget.c ${_png}/pngmem.c ${_png}/pngpread.c ${_png}/pngread.c
  ${_png}/pngrio.c ${_png}/pngrtran.c ${_png}/pngrutil.c ${_png}/pngset.c ${_png}/pngtrans.c
  ${_png}/pngwio.c ${_png}/pngwrite.c ${_png}/pngwtran.c ${_png}/pngwutil.c)
target_include_directories(lf_web_png SYSTEM PUBLIC "${_png}" "${_pnggen}")
target_link_libraries(lf_web_png PUBLIC lf_web_zlib)
lf_web_quiet(lf_web_png)
add_library(PkgConfig::PNG ALIAS lf_web_png)

# Ogg Vorbis: the engine decodes the game's clips with vorbisfile.
set(_ogg "${LF_WEB_DEPS}/ogg")
add_library(lf_web_ogg STATIC ${_ogg}/src/bitwise.c ${_ogg}/src/framing.c)
target_include_directories(lf_web_ogg SYSTEM PUBLIC "${_ogg}/include")
lf_web_quiet(lf_web_ogg)
set(_vb "${LF_WEB_DEPS}/vorbis/lib")
add_library(lf_web_vorbis STATIC
  ${_vb}/analysis.c ${_vb}/bitrate.c ${_vb}/block.c ${_vb}/codebook.c ${_vb}/envelope.c ${_vb}/floor0.c
  ${_vb}/floor1.c ${_vb}/info.c ${_vb}/lookup.c ${_vb}/lpc.c ${_vb}/lsp.c ${_vb}/mapping0.c ${_vb}/mdct.c
  ${_vb}/psy.c ${_vb}/registry.c ${_vb}/res0.c ${_vb}/sharedbook.c ${_vb}/smallft.c ${_vb}/synthesis.c
  ${_vb}/vorbisfile.c ${_vb}/vorbisenc.c ${_vb}/window.c)
target_include_directories(lf_web_vorbis SYSTEM PUBLIC "${LF_WEB_DEPS}/vorbis/include" PRIVATE "${_vb}")
target_link_libraries(lf_web_vorbis PUBLIC lf_web_ogg)
lf_web_quiet(lf_web_vorbis)
add_library(PkgConfig::VORBIS ALIAS lf_web_vorbis)

# FreeType: the modules for TrueType and OpenType fonts (cmake/web/lf-ftmodule.h), no other formats.
set(_ft "${LF_WEB_DEPS}/freetype/src")
add_library(lf_web_freetype STATIC
  ${_ft}/base/ftsystem.c ${_ft}/base/ftinit.c ${_ft}/base/ftdebug.c ${_ft}/base/ftbase.c
  ${_ft}/base/ftbbox.c ${_ft}/base/ftglyph.c ${_ft}/base/ftbitmap.c ${_ft}/base/ftmm.c
  ${_ft}/base/ftsynth.c ${_ft}/truetype/truetype.c ${_ft}/cff/cff.c ${_ft}/sfnt/sfnt.c
  ${_ft}/psaux/psaux.c ${_ft}/pshinter/pshinter.c ${_ft}/psnames/psnames.c ${_ft}/smooth/smooth.c
  ${_ft}/autofit/autofit.c ${_ft}/gzip/ftgzip.c)
target_include_directories(lf_web_freetype SYSTEM PUBLIC "${LF_WEB_DEPS}/freetype/include"
  PRIVATE "${PROJECT_SOURCE_DIR}/cmake/web")
target_compile_definitions(lf_web_freetype PRIVATE FT2_BUILD_LIBRARY "FT_CONFIG_MODULES_H=<lf-ftmodule.h>"
  FT_CONFIG_OPTION_SYSTEM_ZLIB)
target_link_libraries(lf_web_freetype PRIVATE lf_web_zlib)
lf_web_quiet(lf_web_freetype)
add_library(PkgConfig::FREETYPE ALIAS lf_web_freetype)

# HarfBuzz: its one-file build, with no threads and no FreeType glue (the shaper reads the font files),
# and without what the game's static OpenType fonts never use (colour and bitmap glyphs, variations,
# Apple's layout tables, math, buffer debugging), which is a large part of its size.
add_library(lf_web_harfbuzz STATIC "${LF_WEB_DEPS}/harfbuzz/src/harfbuzz.cc")
target_include_directories(lf_web_harfbuzz SYSTEM PUBLIC "${LF_WEB_DEPS}/harfbuzz/src")
target_compile_definitions(lf_web_harfbuzz PRIVATE HB_NO_MT HB_NO_ATEXIT HB_NO_SETLOCALE HB_NO_GETENV
  HB_NO_BUFFER_MESSAGE HB_NO_BUFFER_SERIALIZE HB_NO_BUFFER_VERIFY HB_NO_BITMAP HB_NO_COLOR HB_NO_DRAW
  HB_NO_MATH HB_NO_META HB_NO_STYLE HB_NO_VAR HB_NO_VAR_COMPOSITES HB_NO_BEYOND_64K HB_NO_AAT
  HB_NO_OT_FONT_GLYPH_NAMES HB_NO_LAYOUT_COLLECT_GLYPHS HB_NO_LAYOUT_UNUSED HB_NO_LAYOUT_FEATURE_PARAMS
  HB_NO_VERTICAL)
target_compile_options(lf_web_harfbuzz PRIVATE -fno-exceptions -fno-rtti)
lf_web_quiet(lf_web_harfbuzz)
add_library(PkgConfig::HARFBUZZ ALIAS lf_web_harfbuzz)

# GoogleTest from Debian's googletest sources.
if(LF_TESTS)
  set(_gt "/usr/src/googletest")
  if(NOT EXISTS "${_gt}/googletest/src/gtest-all.cc")
    message(FATAL_ERROR "${_gt} is missing: run scripts/setup (googletest comes with libgtest-dev)")
  endif()
  add_library(lf_web_gtest STATIC "${_gt}/googletest/src/gtest-all.cc" "${_gt}/googlemock/src/gmock-all.cc")
  target_include_directories(lf_web_gtest SYSTEM PUBLIC "${_gt}/googletest/include" "${_gt}/googlemock/include"
    PRIVATE "${_gt}/googletest" "${_gt}/googlemock")
  lf_web_quiet(lf_web_gtest)
  add_library(lf_web_gtest_main STATIC "${_gt}/googletest/src/gtest_main.cc")
  target_link_libraries(lf_web_gtest_main PUBLIC lf_web_gtest)
  add_library(GTest::gtest ALIAS lf_web_gtest)
  add_library(GTest::gmock ALIAS lf_web_gtest)
  add_library(GTest::gtest_main ALIAS lf_web_gtest_main)
endif()

# Programs that run under node (the simulator, the tests) read and write the host's files directly and
# see node's environment (LUMENFALL_*, HOME).
set(LF_WEB_NODE_LINK_OPTIONS -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sENVIRONMENT=node
  "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/src/app/web/node-env.js")
