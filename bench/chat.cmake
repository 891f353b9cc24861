# The chat: storing, opening and receiving into a conversation of 10 000 messages.
kiv_bench(chat_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ChatBench.cpp LIBS kiv_uikit kiv_uikit_testing)
