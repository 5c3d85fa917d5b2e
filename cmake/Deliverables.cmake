# Driver code once per series, in layers, and the 42 deliverables linked from it and from each
# language's resources. Each layer sees only the include paths of what it may use:
#   model   the platform
#   raster  the model and the platform
#   ui      the model and the platform
set(KERVO_MODEL_SOURCES
  model/class_factory.cpp model/driver_error.cpp model/mfcdll1.cpp model/own_resources.cpp
  model/rasterdrcld.cpp model/rasterplcaps.cpp model/rasterplcfg.cpp model/rasterpldef.cpp
  model/rasterplmeta.cpp)
set(KERVO_RASTER_SOURCES
  raster/media_sizes.cpp raster/name_codes.cpp raster/print_modes.cpp raster/raster.cpp
  raster/rasterbuffer.cpp raster/rastercopies.cpp raster/rasterdeferred.cpp raster/rasterdraw.cpp
  raster/rastergeom.cpp raster/rasteroutput.cpp raster/rasterrecords.cpp)
set(KERVO_UI_SOURCES
  ui/advanced_definitions.cpp ui/color_combo.cpp ui/color_lists.cpp ui/custom_configure.cpp
  ui/default_paper_values.cpp ui/definition_file.cpp ui/dlg_custom_settings.cpp ui/dlg_detail_setting.cpp
  ui/other_colors.cpp)
list(TRANSFORM KERVO_MODEL_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
list(TRANSFORM KERVO_RASTER_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
list(TRANSFORM KERVO_UI_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)

# kervo_driver_layer(<layer> <tag> <sources> <folders it may include>)
function(kervo_driver_layer layer tag sources folders)
  kervo_platform_libs(${tag} libs)
  add_library(kervo_${layer}_${tag} OBJECT ${sources})
  list(TRANSFORM folders PREPEND ${CMAKE_SOURCE_DIR}/)
  target_include_directories(kervo_${layer}_${tag} PRIVATE ${folders})
  target_link_libraries(kervo_${layer}_${tag} PRIVATE ${libs})
  set_target_properties(kervo_${layer}_${tag} PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

foreach(tag IN LISTS KERVO_SERIES_TAGS)
  kervo_driver_layer(model ${tag} "${KERVO_MODEL_SOURCES}" "model")
  kervo_driver_layer(raster ${tag} "${KERVO_RASTER_SOURCES}" "raster;model")
  kervo_driver_layer(ui ${tag} "${KERVO_UI_SOURCES}" "ui;model")
  set(KERVO_DRIVER_OBJECTS_${tag}
    $<TARGET_OBJECTS:kervo_model_${tag}> $<TARGET_OBJECTS:kervo_raster_${tag}>
    $<TARGET_OBJECTS:kervo_ui_${tag}>)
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
    ${KERVO_DRIVER_OBJECTS_${tag}}
    $<TARGET_OBJECTS:mfc_module>
    $<TARGET_OBJECTS:kervo_res_${lang}>
    ${KERVO_GEN_DIR}/deliverables/${name}_resources.cpp)
  target_link_libraries(${name} PRIVATE ${libs})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/platform/win32/include)
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".mvx"
    LIBRARY_OUTPUT_DIRECTORY ${KERVO_DRIVER_DIR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
  target_link_options(${name} PRIVATE -Wl,--version-script=${CMAKE_SOURCE_DIR}/model/exports.map)
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/model/exports.map)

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

  # The capabilities file of the deliverable's language, made by resources/CMakeLists.txt.
  configure_file(${KERVO_GEN_DIR}/resources/${lang}/KERVO_Durnv.DRC ${data_dir}/${name}.DRC COPYONLY)
  list(APPEND KERVO_ALL_DELIVERABLE_TARGETS ${name})
endforeach()
add_custom_target(deliverables ALL DEPENDS ${KERVO_ALL_DELIVERABLE_TARGETS})
