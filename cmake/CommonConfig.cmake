# One INTERFACE target carries the language level, warnings and Qt safety macros.
add_library(tessaly_options INTERFACE)
target_compile_features(tessaly_options INTERFACE cxx_std_20)
target_compile_options(tessaly_options INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
target_compile_definitions(tessaly_options INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_URL_CAST_FROM_STRING
  TESSALY_VERSION="${PROJECT_VERSION}")

# Each program loads only the shared libraries it calls: start-up time goes to the dynamic
# loader for every library linked, used or not.
add_link_options(LINKER:--as-needed)

# Precompiled headers: one set for the core libraries (no widgets), one for windows.
set(TESSALY_PCH_CORE <QString> <QStringList> <QByteArray> <QDateTime> <QVariant> <QList> <QHash> <QObject>)
set(TESSALY_PCH_WIDGETS ${TESSALY_PCH_CORE} <QWidget> <QAction> <QDialog> <QLabel> <QPushButton>)

# tessaly_add_library(NAME SOURCES ... LINKS ... [WIDGETS])
function(tessaly_add_library name)
  cmake_parse_arguments(A "WIDGETS" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC tessaly_options ${A_LINKS})
  if(A_WIDGETS)
    target_precompile_headers(${name} PRIVATE ${TESSALY_PCH_WIDGETS})
  else()
    target_precompile_headers(${name} PRIVATE ${TESSALY_PCH_CORE})
  endif()
endfunction()

# tessaly_add_test(NAME SOURCES ... LINKS ... LABELS ... [FIXTURES ...] [WIDGETS] [XVFB])
function(tessaly_add_test name)
  cmake_parse_arguments(A "WIDGETS;XVFB" "" "SOURCES;LINKS;LABELS;FIXTURES;ENV" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE tessaly_options Qt::Test ${A_LINKS})
  # No precompiled header here: a test is one source file, so its own header would cost
  # more than it saves.
  set(platform "QT_QPA_PLATFORM=offscreen")
  find_program(TESSALY_XVFB_RUN xvfb-run)
  if(A_XVFB AND TESSALY_XVFB_RUN)
    # A real X display of its own (OpenGL needs one); without xvfb-run the test runs
    # offscreen and skips what needs the display.
    add_test(NAME ${name} COMMAND ${TESSALY_XVFB_RUN} -a -s "-screen 0 800x600x24 -nolisten tcp" $<TARGET_FILE:${name}>)
    set(platform "QT_QPA_PLATFORM=xcb")
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set(env "${platform}" "TESSALY_TEST_TMP=${CMAKE_BINARY_DIR}/testtmp/${name}" ${A_ENV})
  set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}" ENVIRONMENT "${env}" TIMEOUT 300)
  if(A_FIXTURES)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${A_FIXTURES}")
  endif()
endfunction()
