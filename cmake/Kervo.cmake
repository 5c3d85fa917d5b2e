# Build series, languages and the layout of the build tree, which is an installation that runs as it is:
#   Vendrak/            host programs and the platform libraries they load
#   Vendrak/drv/        the maker's rendering library and its companions
#   Vendrak/Drivers/    the plotter-driver folder: every deliverable, with its resource library and
#                       capabilities file beside it (interfaces 9, 10) or in the host-language folder (11 to 14)
set(KERVO_HOST_DIR ${CMAKE_BINARY_DIR}/Vendrak)
set(KERVO_DRV_DIR ${KERVO_HOST_DIR}/drv)
set(KERVO_DRIVER_DIR ${KERVO_HOST_DIR}/Drivers)
set(KERVO_TEST_DIR ${CMAKE_BINARY_DIR}/tests)
set(KERVO_GEN_DIR ${CMAKE_BINARY_DIR}/gen)
file(MAKE_DIRECTORY ${KERVO_DRV_DIR} ${KERVO_DRIVER_DIR})
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${KERVO_HOST_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${KERVO_HOST_DIR})
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)

# Reads a whitespace-separated table: rows of builds/<file>, comments and blank lines skipped.
function(kervo_read_table file out)
  file(STRINGS ${CMAKE_SOURCE_DIR}/builds/${file} lines)
  set(rows)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    string(REGEX REPLACE "[ \t]+" ";" cells "${line}")
    list(JOIN cells "|" row)
    list(APPEND rows "${row}")
  endforeach()
  set(${out} ${rows} PARENT_SCOPE)
endfunction()

kervo_read_table(series.txt _series_rows)
set(KERVO_SERIES_TAGS)
foreach(row IN LISTS _series_rows)
  string(REPLACE "|" ";" c "${row}")
  list(GET c 0 series)
  list(GET c 1 tag)
  list(GET c 2 iface)
  list(GET c 3 drvver)
  list(GET c 4 transp)
  list(APPEND KERVO_SERIES_TAGS ${tag})
  set(KERVO_SERIES_${tag}_NAME ${series})
  set(KERVO_SERIES_${tag}_INTERFACE ${iface})
  set(KERVO_TAG_OF_${series} ${tag})
  set(KERVO_SERIES ${series})
  set(KERVO_TAG ${tag})
  set(KERVO_INTERFACE ${iface})
  set(KERVO_DRIVER_VERSION ${drvver})
  set(KERVO_TRANSPARENCY ${transp})
  if(iface LESS_EQUAL 13)
    set(KERVO_ALLOCATORS 1)
  else()
    set(KERVO_ALLOCATORS 0)
  endif()
  configure_file(${CMAKE_SOURCE_DIR}/builds/series.h.in ${KERVO_GEN_DIR}/series/${tag}/kervo_series.h @ONLY)
endforeach()

kervo_read_table(languages.txt _language_rows)
set(KERVO_LANGUAGES)
foreach(row IN LISTS _language_rows)
  string(REPLACE "|" ";" c "${row}")
  list(GET c 0 code)
  list(GET c 1 folder)
  list(APPEND KERVO_LANGUAGES ${code})
  set(KERVO_LANGUAGE_${code}_FOLDER ${folder})
endforeach()

kervo_read_table(deliverables.txt _deliverable_rows)
set(KERVO_DELIVERABLES)
foreach(row IN LISTS _deliverable_rows)
  string(REPLACE "|" ";" c "${row}")
  list(GET c 0 name)
  list(GET c 1 iface)
  list(GET c 2 series)
  list(GET c 3 filever)
  list(GET c 4 lang)
  list(APPEND KERVO_DELIVERABLES ${name})
  set(KERVO_${name}_INTERFACE ${iface})
  set(KERVO_${name}_TAG ${KERVO_TAG_OF_${series}})
  set(KERVO_${name}_FILE_VERSION ${filever})
  set(KERVO_${name}_LANGUAGE ${lang})
  list(APPEND KERVO_DELIVERABLES_OF_${KERVO_TAG_OF_${series}} ${name})
endforeach()
# Each series' deliverables as a C++ initialiser list of names, for test programs.
foreach(tag IN LISTS KERVO_SERIES_TAGS)
  list(TRANSFORM KERVO_DELIVERABLES_OF_${tag} REPLACE "(.+)" "\"\\1\"" OUTPUT_VARIABLE quoted)
  list(JOIN quoted "," KERVO_DELIVERABLE_NAMES_${tag})
endforeach()

# Where a deliverable keeps its resource library and capabilities file.
function(kervo_deliverable_data_dir name out)
  if(KERVO_${name}_INTERFACE GREATER_EQUAL 11)
    set(${out} ${KERVO_DRIVER_DIR}/${KERVO_LANGUAGE_${KERVO_${name}_LANGUAGE}_FOLDER} PARENT_SCOPE)
  else()
    set(${out} ${KERVO_DRIVER_DIR} PARENT_SCOPE)
  endif()
endfunction()

# kervo_series_library(<name> SOURCES ... [INCLUDE dirs] [LINK libs] [LINK_SERIES names])
# One shared platform library <name>_<tag> per build series, each compiled with its series header.
function(kervo_series_library name)
  cmake_parse_arguments(A "" "" "SOURCES;INCLUDE;LINK;LINK_SERIES" ${ARGN})
  foreach(tag IN LISTS KERVO_SERIES_TAGS)
    add_library(${name}_${tag} SHARED ${A_SOURCES})
    target_include_directories(${name}_${tag} PUBLIC ${A_INCLUDE} ${KERVO_GEN_DIR}/series/${tag})
    target_link_libraries(${name}_${tag} PUBLIC ${A_LINK})
    foreach(dep IN LISTS A_LINK_SERIES)
      target_link_libraries(${name}_${tag} PUBLIC ${dep}_${tag})
    endforeach()
  endforeach()
endfunction()

# The platform libraries of one series, as a host program or the driver links them.
function(kervo_platform_libs tag out)
  set(${out} win32 mfc morva_${tag} plotcfg_${tag} pm_${tag} mxhost_${tag} pictor PARENT_SCOPE)
endfunction()

# Compile settings of every test program's code. The tests' own code is compiled without
# optimisation and without debugging information (it is most of the build; a failure names its
# file and line all the same); what it tests, the driver and the platform and outside libraries,
# is compiled as the product is. All test code shares one precompiled header
# (tests/CMakeLists.txt), so the settings must be the same for all.
function(kervo_test_settings target)
  target_compile_options(${target} PRIVATE -O0 -g0)
  if(KERVO_SANITIZE)
    # The undefined-behaviour sanitizer adds half again to the test code's build; it watches what
    # the tests run.
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
  endif()
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_compile_definitions(${target} PRIVATE
    KERVO_HOST_DIR="${KERVO_HOST_DIR}" KERVO_DRIVER_DIR="${KERVO_DRIVER_DIR}"
    KERVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KERVO_TEST_DIR="${KERVO_TEST_DIR}" KERVO_GEN_DIR="${KERVO_GEN_DIR}")
endfunction()

# kervo_test(<name> SOURCES ... [LINK ...] [PROPERTIES ...]): a GoogleTest program in tests/ registered with
# ctest, its tests given the properties.
function(kervo_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LINK;PROPERTIES" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LINK} GTest::gtest GTest::gtest_main)
  kervo_test_settings(${name})
  target_precompile_headers(${name} REUSE_FROM kervo_test_pch)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KERVO_TEST_DIR})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${A_PROPERTIES})
endfunction()
include(GoogleTest)

# The table of deliverables for host programs: name, interface, series, file version, language, language folder.
set(_rows "")
foreach(name IN LISTS KERVO_DELIVERABLES)
  set(lang ${KERVO_${name}_LANGUAGE})
  string(APPEND _rows "    {\"${name}\", ${KERVO_${name}_INTERFACE}, \"${KERVO_SERIES_${KERVO_${name}_TAG}_NAME}\", \"${KERVO_${name}_TAG}\", \"${KERVO_${name}_FILE_VERSION}\", \"${lang}\", \"${KERVO_LANGUAGE_${lang}_FOLDER}\"},\n")
endforeach()
set(KERVO_DELIVERABLE_ROWS "${_rows}")
configure_file(${CMAKE_SOURCE_DIR}/builds/deliverables.h.in ${KERVO_GEN_DIR}/kervo_deliverables.h @ONLY)

# kervo_carry_driver(<target> <tag> <dir>): links a series' driver code into a program as the series'
# English deliverable (else its first), with that deliverable's resources, exported so the program's
# resources are found. The resource library and capabilities file go into <dir> under the program's
# name, where the driver looks for them; the program's main starts the driver through its library entry.
function(kervo_carry_driver target tag dir)
  set(deliverable "")
  foreach(d IN LISTS KERVO_DELIVERABLES_OF_${tag})
    if(deliverable STREQUAL "" OR (KERVO_${d}_LANGUAGE STREQUAL "en" AND NOT KERVO_${deliverable}_LANGUAGE STREQUAL "en"))
      set(deliverable ${d})
    endif()
  endforeach()
  set(lang ${KERVO_${deliverable}_LANGUAGE})
  kervo_platform_libs(${tag} libs)
  target_sources(${target} PRIVATE
    ${KERVO_DRIVER_OBJECTS_${tag}} $<TARGET_OBJECTS:mfc_module> $<TARGET_OBJECTS:kervo_res_${lang}>
    ${KERVO_GEN_DIR}/deliverables/${deliverable}_resources.cpp)
  target_link_libraries(${target} PRIVATE ${libs})
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  target_include_directories(${target} PRIVATE ${KERVO_GEN_DIR}/series/${tag}
    ${CMAKE_SOURCE_DIR}/model ${CMAKE_SOURCE_DIR}/raster ${CMAKE_SOURCE_DIR}/ui)
  target_compile_definitions(${target} PRIVATE KERVO_TEST_DELIVERABLE="${deliverable}"
    KERVO_TEST_LANGUAGE_FOLDER="${KERVO_LANGUAGE_${lang}_FOLDER}")
  add_dependencies(${target} ${deliverable}Res)
  kervo_deliverable_data_dir(${deliverable} data_dir)
  if(KERVO_${deliverable}_INTERFACE GREATER_EQUAL 11)
    set(program_data_dir ${dir}/${KERVO_LANGUAGE_${lang}_FOLDER})
  else()
    set(program_data_dir ${dir})
  endif()
  add_custom_command(TARGET ${target} PRE_LINK
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${data_dir}/${deliverable}Res.dll ${dir}/${target}Res.dll)
  configure_file(${KERVO_GEN_DIR}/resources/${lang}/KERVO_Durnv.DRC ${program_data_dir}/${target}.DRC COPYONLY)
endfunction()
