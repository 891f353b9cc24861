# sources of ui/table
target_sources(kiv_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/RowHeights.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScrollView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TableView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TableViewBatchUpdates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TableViewCell.cpp)
