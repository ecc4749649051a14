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
add_fuzz_target(fuzz_login_reply SOURCES LoginReplyFuzz.cpp LIBS veltro_parts)
