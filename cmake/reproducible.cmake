# Builds anyone can repeat byte for byte: the same commit gives the same
# files in any folder, at any time, under any umask. Nothing of the build
# machine's folders goes into a binary, and nothing of the time of the build
# (packages take theirs from SOURCE_DATE_EPOCH, set by scripts/package from
# the last commit, which also fixes the umask the packages' folders get).
if(NOT MSVC)
  # __FILE__ and debug information name files relative to the tree (the
  # build folder last, so that it wins where it lies inside the tree).
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
                      -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
endif()
if(MINGW)
  # The PE header's link time stamp.
  add_link_options(-Wl,--no-insert-timestamp)
endif()
