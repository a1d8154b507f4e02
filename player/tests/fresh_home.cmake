# Gives one test an empty home directory: cmake -DHOME=<dir> -P fresh_home.cmake
# Only a test home inside the build tree is ever removed.
if(NOT HOME MATCHES "/player/tests/home/tst_[A-Za-z0-9_]+$")
  message(FATAL_ERROR "refusing to recreate ${HOME}")
endif()
file(REMOVE_RECURSE "${HOME}")
file(MAKE_DIRECTORY "${HOME}/runtime")
file(CHMOD "${HOME}/runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
