# The audio tests encode their Ogg Vorbis data at run time.
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis)
target_link_libraries(encore_tests PRIVATE PkgConfig::VORBISENC)
