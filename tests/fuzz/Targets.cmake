# The fuzz targets: built as libFuzzer programs in a FUZZ build, as corpus replays in every
# other build (see CMakeLists.txt).
add_fuzz_target(fuzz_profile SOURCES ProfileFuzz.cpp LIBS platform)
add_fuzz_target(fuzz_codepage SOURCES CodePageFuzz.cpp LIBS platform)
add_fuzz_target(fuzz_format SOURCES FormatFuzz.cpp LIBS platform)
add_fuzz_target(fuzz_log_config SOURCES LogConfigFuzz.cpp LIBS shared_updater)
add_fuzz_target(fuzz_manifest SOURCES ManifestFuzz.cpp ${CMAKE_SOURCE_DIR}/updater/UpdateManifest.cpp
  LIBS shared_updater INCLUDES ${CMAKE_SOURCE_DIR}/updater)
add_fuzz_target(fuzz_command_line SOURCES CommandLineFuzz.cpp LIBS platform
  INCLUDES ${CMAKE_SOURCE_DIR}/platform/src)
add_fuzz_target(fuzz_path_mapping SOURCES PathMappingFuzz.cpp LIBS platform INCLUDES ${CMAKE_SOURCE_DIR}/platform/src)
add_fuzz_target(fuzz_http_reply SOURCES HttpReplyFuzz.cpp LIBS shared_updater)
add_fuzz_target(fuzz_window_tree SOURCES WindowTreeFuzz.cpp LIBS platform INCLUDES ${CMAKE_SOURCE_DIR}/platform/qt/user)
add_fuzz_target(fuzz_login_reply SOURCES LoginReplyFuzz.cpp LIBS veltro_parts)
add_fuzz_target(fuzz_picture_load SOURCES PictureLoadFuzz.cpp LIBS veltro_controls platform)
# The control's window needs no display: never one of a person's desktop.
foreach(test fuzz_picture_load fuzz_picture_load_corpus)
  if(TEST ${test})
    set_tests_properties(${test} PROPERTIES ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
  endif()
endforeach()
