# The video tests encode their Ogg Theora fixtures at run time with libtheoraenc; without this file
# they are skipped with a message.
if(TARGET encore_tests)
  pkg_check_modules(THEORAENC REQUIRED IMPORTED_TARGET theoraenc ogg)
  target_link_libraries(encore_tests PRIVATE PkgConfig::THEORAENC)
  target_compile_definitions(encore_tests PRIVATE ENCORE_HAVE_THEORAENC=1)
endif()
