target_sources(kiv_test_support PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Snapshot.cpp)
target_sources(kiv_test_support PRIVATE ${CMAKE_CURRENT_LIST_DIR}/KivSdkDouble.cpp ${CMAKE_CURRENT_LIST_DIR}/Payloads.cpp)
# Where snapshot references and failure images go when the environment does not say.
target_compile_definitions(kiv_test_support PRIVATE
  KIV_SNAPSHOT_SOURCE_DIR="${PROJECT_SOURCE_DIR}/tests/snapshots"
  KIV_SNAPSHOT_BUILD_DIR="${CMAKE_BINARY_DIR}/snapshot-failures")
