# File › Export and the copied citation lines, from a real library; the
# window's files compared with olvane-export's.
olvane_add_test(test_articleexport SOURCES tst_articleexport.cpp
  LIBS window citationtestrecords)
target_compile_definitions(test_articleexport PRIVATE
  OLVANE_EXPORT_EXECUTABLE="$<TARGET_FILE:olvane-export>")
add_dependencies(test_articleexport olvane-export)
