target_sources(kiv_test_support PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Empty.cpp)
target_sources(kiv_test_support PRIVATE ${CMAKE_CURRENT_LIST_DIR}/KivSdkDouble.cpp ${CMAKE_CURRENT_LIST_DIR}/Payloads.cpp)
