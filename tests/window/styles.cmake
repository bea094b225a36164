# The citation style panel over a real library and style file.
olvane_add_test(test_favoriteinfo SOURCES tst_favoriteinfo.cpp ../library/LibraryTestSupport.h
  LIBS window)
