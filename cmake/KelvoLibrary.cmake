# kelvo_folder_library(<folder-name> [LINKS <targets>...] [EXCLUDE <files>...])
# Builds every .cpp directly inside the calling folder into the static
# library kelvo_<folder-name>. Globbing keeps each folder's owner free to add
# files without touching shared build files. A folder without sources yet
# still yields a target, so dependants can name it.
function(kelvo_folder_library name)
  cmake_parse_arguments(ARG "" "" "LINKS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources "${CMAKE_CURRENT_SOURCE_DIR}/${excluded}")
  endforeach()
  if(sources)
    add_library(kelvo_${name} STATIC ${sources})
    target_include_directories(kelvo_${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(kelvo_${name} PUBLIC ${ARG_LINKS})
  else()
    add_library(kelvo_${name} INTERFACE)
    target_include_directories(kelvo_${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(kelvo_${name} INTERFACE ${ARG_LINKS})
  endif()
endfunction()

# kelvo_add_test(<name> SOURCES <files>... LINKS <targets>... [LABELS <labels>...]
#                [PROPERTIES <name> <value>...])
# A GoogleTest binary whose cases are registered with CTest one by one;
# PROPERTIES are further CTest properties of every case (RESOURCE_LOCK ...).
function(kelvo_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;LABELS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(properties TIMEOUT 300 ${ARG_PROPERTIES})
  # Under an emulator (Wine) a cold program start on a loaded machine can
  # take longer than the listing's default five seconds.
  set(discovery_timeout 5)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(discovery_timeout 120)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${discovery_timeout}
                       PROPERTIES ${properties})
  if(ARG_LABELS)
    # The discovered properties are one flat list of names and values, so a
    # list of labels there would shift every property after it onto the wrong
    # name. The labels are set once discovery has named the cases instead,
    # from the list it leaves behind for this binary.
    set(labels_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
    file(WRITE "${labels_file}"
         "if(${name}_TESTS)\n"
         "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${ARG_LABELS}\")\n"
         "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${labels_file}")
  endif()
endfunction()
