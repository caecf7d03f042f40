# The browser build's libraries: the same target names the desktop build gets from
# find_package/pkg-config, made from the wasm prefix scripts/web builds (QM_WEB_PREFIX), so the
# rest of the build does not know which one it links. Only the toolchain's own OpenAL and GLES3
# come from the emscripten system root; no host header is on the include path.

if(NOT QM_WEB_PREFIX OR NOT EXISTS ${QM_WEB_PREFIX}/lib/libSDL2.a)
  message(FATAL_ERROR "QM_WEB_PREFIX must name the wasm library prefix that scripts/web builds")
endif()
set(QM_WEB_OUT ${CMAKE_BINARY_DIR} CACHE PATH "Where the page, the .js, .wasm and .data files go")

function(qm_web_library name)
  cmake_parse_arguments(A "" "" "INCLUDES;LIBS;LINK" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  if(A_INCLUDES)
    set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${A_INCLUDES}")
  endif()
  set(libs)
  foreach(l ${A_LIBS})
    list(APPEND libs ${QM_WEB_PREFIX}/lib/lib${l}.a)
  endforeach()
  set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${libs};${A_LINK}")
endfunction()

set(P ${QM_WEB_PREFIX}/include)
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)  # the web build runs on one thread
qm_web_library(SDL2::SDL2 INCLUDES ${P}/SDL2 LIBS SDL2)
qm_web_library(OpenAL::OpenAL LINK -lopenal)
qm_web_library(SQLite::SQLite3 INCLUDES ${P} LIBS sqlite3)
qm_web_library(nlohmann_json::nlohmann_json INCLUDES ${P})
qm_web_library(glm::glm)
qm_web_library(PkgConfig::EPOXY)  # the GLES3 headers stand in for epoxy (platform/render/gl_api.h)
qm_web_library(PkgConfig::BULLET INCLUDES ${P}/bullet LIBS BulletDynamics BulletCollision LinearMath)
qm_web_library(PkgConfig::IMGUI INCLUDES ${P}/imgui LIBS imgui)
qm_web_library(PkgConfig::STB INCLUDES ${P}/stb LIBS stb)
set(QM_IMGUI_BACKENDS_DIR ${P}/imgui/backends)
if(EXISTS ${QM_WEB_PREFIX}/lib/libbenchmark.a)
  qm_web_library(benchmark::benchmark INCLUDES ${P} LIBS benchmark)
endif()
if(EXISTS ${QM_WEB_PREFIX}/lib/libgtest.a)
  qm_web_library(GTest::gtest INCLUDES ${P} LIBS gtest)
  qm_web_library(GTest::gtest_main INCLUDES ${P} LIBS gtest_main gtest)
  qm_web_library(GTest::gmock INCLUDES ${P} LIBS gmock)
endif()
unset(P)

# Exceptions as wasm exceptions everywhere (a bad content file is a caught error, not an
# aborted page). libc++ 13 has coroutines only as <experimental/coroutine>, which clang 14
# accepts with a deprecation note (platform/core/compat.h).
add_compile_options(-fwasm-exceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions)

# Link options of the page's program (the game) and of programs run under node (benchmarks).
set(QM_WEB_COMMON_LINK
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sEXPORTED_RUNTIME_METHODS=[ccall]
  # Function names in the browser's stack traces (a report of a crash names where it was).
  --profiling-funcs)

# The page's program: the .js, .wasm and packed .data (content/ and the interface font at the
# paths the game reads them from) go to QM_WEB_OUT beside the page.
set(QM_WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
function(qm_web_game target)
  target_link_libraries(${target} PRIVATE qm_web)
  target_link_options(${target} PRIVATE ${QM_WEB_COMMON_LINK} -lopenal -sENVIRONMENT=web
    "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/content@/content"
    "SHELL:--preload-file ${QM_WEB_FONT}@${QM_WEB_FONT}")
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QM_WEB_OUT})
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DSRC=${PROJECT_SOURCE_DIR}/web -DOUT=${QM_WEB_OUT} -DPYTHON=${Python3_EXECUTABLE}
            -P ${PROJECT_SOURCE_DIR}/cmake/web_page.cmake
    COMMENT "The page, its icons and its service worker")
  # Content edits re-pack the data file; page edits re-stamp the page.
  file(GLOB page_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/*.html ${PROJECT_SOURCE_DIR}/web/*.js
       ${PROJECT_SOURCE_DIR}/web/*.webmanifest ${PROJECT_SOURCE_DIR}/web/*.py)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${page_files}")
  file(GLOB_RECURSE content CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/content/*)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${content}")
endfunction()

# Checks that run inside the browser build: the engine core's unit tests under node (they hold
# the compatibility header and the coroutines to the same expectations as the desktop), and
# the physics benchmark as a page for Chromium (scripts/web report).
function(qm_web_checks)
  if(TARGET GTest::gtest_main)
    file(GLOB core_tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/platform/core/*.cpp)
    list(FILTER core_tests EXCLUDE REGEX "check_test")  # death tests: a browser cannot fork
    add_executable(test_core_web ${core_tests})
    qm_target_defaults(test_core_web)
    target_link_libraries(test_core_web PRIVATE qm_core GTest::gtest_main GTest::gmock)
    target_include_directories(test_core_web PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    target_link_options(test_core_web PRIVATE ${QM_WEB_COMMON_LINK} -sENVIRONMENT=node -sEXIT_RUNTIME=1)
    set_target_properties(test_core_web PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/checks)
  endif()
  if(TARGET benchmark::benchmark)
    add_executable(quillmoor-bench-web ${PROJECT_SOURCE_DIR}/bench/bench_main.cpp ${PROJECT_SOURCE_DIR}/src/game_types.cpp
                   ${PROJECT_SOURCE_DIR}/bench/vehicle_bench.cpp ${PROJECT_SOURCE_DIR}/bench/physics_baseline.cpp)
    qm_target_defaults(quillmoor-bench-web)
    target_include_directories(quillmoor-bench-web PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/bench)
    target_link_libraries(quillmoor-bench-web PRIVATE benchmark::benchmark PkgConfig::BULLET ${QM_GAME_LIBS})
    target_compile_definitions(quillmoor-bench-web PRIVATE QM_CONTENT_DIR="${QM_CONTENT_DIR}")
    target_link_options(quillmoor-bench-web PRIVATE ${QM_WEB_COMMON_LINK} -lopenal -sENVIRONMENT=web -sEXIT_RUNTIME=1
      "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/content@/content"
      "SHELL:--preload-file ${QM_WEB_FONT}@${QM_WEB_FONT}")
    set_target_properties(quillmoor-bench-web PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QM_WEB_OUT}/bench)
  endif()
endfunction()
