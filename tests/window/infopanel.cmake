# The article information panel: opening it, editing, re-fetching, hand entry.
olvane_add_test(test_infopanel SOURCES tst_infopanel.cpp LIBS window)
