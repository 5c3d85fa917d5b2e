# Driver code once per series, the 42 deliverables linked from it and from each language's resources.
file(GLOB KERVO_DRIVER_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/model/*.cpp ${CMAKE_SOURCE_DIR}/raster/*.cpp ${CMAKE_SOURCE_DIR}/ui/*.cpp)

foreach(tag IN LISTS KERVO_SERIES_TAGS)
  kervo_platform_libs(${tag} libs)
  add_library(kervo_driver_${tag} OBJECT ${KERVO_DRIVER_SOURCES})
  target_include_directories(kervo_driver_${tag} PUBLIC
    ${CMAKE_SOURCE_DIR}/model ${CMAKE_SOURCE_DIR}/raster ${CMAKE_SOURCE_DIR}/ui)
  target_link_libraries(kervo_driver_${tag} PUBLIC ${libs})
  set_target_properties(kervo_driver_${tag} PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endforeach()

foreach(name IN LISTS KERVO_DELIVERABLES)
  set(tag ${KERVO_${name}_TAG})
  set(lang ${KERVO_${name}_LANGUAGE})
  kervo_deliverable_data_dir(${name} data_dir)

  # The version resource: the first four parts of the file version as numbers, the whole as text.
  set(KERVO_FILE_VERSION ${KERVO_${name}_FILE_VERSION})
  string(REPLACE "." ";" parts "${KERVO_FILE_VERSION}")
  list(APPEND parts 0 0 0 0)
  list(SUBLIST parts 0 4 parts)
  list(JOIN parts ", " KERVO_FILE_VERSION_NUMBERS)
  set(KERVO_DELIVERABLE ${name})
  set(KERVO_LANGUAGE_CODE ${lang})
  configure_file(${CMAKE_SOURCE_DIR}/resources/directory.cpp.in ${KERVO_GEN_DIR}/deliverables/${name}_resources.cpp @ONLY)

  kervo_platform_libs(${tag} libs)
  add_library(${name} MODULE
    $<TARGET_OBJECTS:kervo_driver_${tag}>
    $<TARGET_OBJECTS:mfc_module>
    $<TARGET_OBJECTS:kervo_res_${lang}>
    ${KERVO_GEN_DIR}/deliverables/${name}_resources.cpp)
  target_link_libraries(${name} PRIVATE ${libs})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/platform/win32/include)
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".mvx"
    LIBRARY_OUTPUT_DIRECTORY ${KERVO_DRIVER_DIR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
  if(EXISTS ${CMAKE_SOURCE_DIR}/model/exports.map)
    target_link_options(${name} PRIVATE -Wl,--version-script=${CMAKE_SOURCE_DIR}/model/exports.map)
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/model/exports.map)
  endif()

  add_library(${name}Res MODULE
    $<TARGET_OBJECTS:kervo_res_${lang}>
    ${KERVO_GEN_DIR}/deliverables/${name}_resources.cpp)
  target_include_directories(${name}Res PRIVATE ${CMAKE_SOURCE_DIR}/platform/win32/include)
  set_target_properties(${name}Res PROPERTIES PREFIX "" SUFFIX ".dll"
    LIBRARY_OUTPUT_DIRECTORY ${data_dir}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  # Its own resource directory even in a process whose program exports one (the driver tests).
  target_link_options(${name}Res PRIVATE -Wl,-Bsymbolic)
  add_dependencies(${name} ${name}Res)

  # The capabilities file of the deliverable's language.
  set(drc ${CMAKE_SOURCE_DIR}/resources/${lang}/KERVO_Durnv.DRC)
  if(EXISTS ${drc})
    configure_file(${drc} ${data_dir}/${name}.DRC COPYONLY)
  endif()
  list(APPEND KERVO_ALL_DELIVERABLE_TARGETS ${name})
endforeach()
add_custom_target(deliverables ALL DEPENDS ${KERVO_ALL_DELIVERABLE_TARGETS})
