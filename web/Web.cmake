# The browser build (emcc, preset "web"): the libraries come from RAMPLINE_WEB_PREFIX, which tools/web fills
# once from Debian's sources (SDL2, Bullet, SQLite) and with links to Debian's header-only libraries. OpenGL
# is WebGL2 and OpenAL is emscripten's own. No tests, benchmarks or fuzzers: those are the desktop build's.
set(RAMPLINE_WEB_PREFIX "$ENV{HOME}/.cache/rampline-web/prefix" CACHE PATH "Libraries built by tools/web")
if(NOT EXISTS ${RAMPLINE_WEB_PREFIX}/lib/libSDL2.a OR NOT EXISTS ${RAMPLINE_WEB_PREFIX}/lib/libz.a)
  message(FATAL_ERROR "No browser libraries in ${RAMPLINE_WEB_PREFIX}: run tools/web --build")
endif()
set(RAMPLINE_BENCH OFF)
set(RAMPLINE_ASSET_DIR /assets)
set(P ${RAMPLINE_WEB_PREFIX})

# emcc 3.1.6's C++ library lacks std::bit_cast and floating-point std::from_chars; the engine's
# compatibility header supplies them to every file.
add_compile_options(-include ${CMAKE_SOURCE_DIR}/platform/core/Compat.h -fexceptions)
# clang asks for || where the input code combines key states with | on purpose (every operand is read).
add_compile_options(-Wno-bitwise-instead-of-logical)
# clang 14 warns that it will drop the experimental coroutine traits the compatibility header maps to.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)

function(rampline_web_lib name)
  cmake_parse_arguments(L "" "" "INCLUDES;LIBS;DEFS;LINK" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  if(L_INCLUDES)
    set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${L_INCLUDES}")
  endif()
  set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${L_LIBS};${L_LINK}"
                                           INTERFACE_COMPILE_DEFINITIONS "${L_DEFS}")
endfunction()
rampline_web_lib(nlohmann_json::nlohmann_json INCLUDES ${P}/hostheaders)
rampline_web_lib(fmt::fmt INCLUDES ${P}/hostheaders DEFS FMT_HEADER_ONLY)
rampline_web_lib(spdlog::spdlog INCLUDES ${P}/hostheaders DEFS FMT_HEADER_ONLY)
rampline_web_lib(SQLite::SQLite3 INCLUDES ${P}/include LIBS ${P}/lib/libsqlite3.a)
rampline_web_lib(ZLIB::ZLIB INCLUDES ${P}/include LIBS ${P}/lib/libz.a)
rampline_web_lib(SDL2::SDL2 INCLUDES ${P}/include LIBS ${P}/lib/libSDL2.a)
rampline_web_lib(OpenGL::GL LINK "-sMIN_WEBGL_VERSION=2;-sMAX_WEBGL_VERSION=2")
rampline_web_lib(OpenAL::OpenAL LINK "-lopenal")
set(BULLET_INCLUDE_DIRS ${P}/include/bullet)
set(BULLET_LIBRARIES ${P}/lib/libBulletDynamics.a ${P}/lib/libBulletCollision.a ${P}/lib/libLinearMath.a)

# The page: index.html (from web/shell.html), index.js, index.wasm and index.data (the assets folder,
# mounted read-only at /assets), in build-web/site.
function(rampline_web_page target)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME index SUFFIX ".html"
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/site)
  target_link_options(${target} PRIVATE
    --shell-file ${CMAKE_SOURCE_DIR}/web/shell.html
    --preload-file ${CMAKE_SOURCE_DIR}/assets@/assets
    -lidbfs.js
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sTOTAL_STACK=4194304
    -sEXPORTED_RUNTIME_METHODS=FS,callMain,ccall
    -sEXIT_RUNTIME=0 -sINVOKE_RUN=0 -sMINIFY_HTML=0)
  # emcc's JavaScript optimizer needs Debian's acorn (in /usr/share/nodejs), which a node from elsewhere
  # does not look in.
  set_property(TARGET ${target} PROPERTY RULE_LAUNCH_LINK "env NODE_PATH=/usr/share/nodejs")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
               ${CMAKE_SOURCE_DIR}/web/shell.html ${CMAKE_SOURCE_DIR}/web/Web.cmake)
  file(GLOB_RECURSE assets CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${assets})
endfunction()
