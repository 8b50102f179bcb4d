# Reproducible programs: no builder's folder in what the compiler writes. Source positions (the
# fatal report's, __FILE__, debug records) name files relative to the source tree, and generated
# files relative to the build folder. The build folder's map comes last so that GCC tries it first:
# it wins for a build folder inside the source tree.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=
                    -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)
