# The Linux program's hardening, as Debian builds its packages: fortified libc calls, a stack
# protector, stack clash and control-flow protection, a position-independent executable, and
# relocations made read-only after immediate binding (full RELRO). Everything built here gets it,
# the tests and benchmarks included, so that they run the code as shipped. The sanitizer and fuzz
# builds keep their own instrumentation instead: fortified calls would bypass its checks.
if(WIN32 OR MELUDORA_SANITIZE OR MELUDORA_FUZZ)
  return()
endif()

include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# Fortification needs the optimiser; a Debug build would only get a warning for it.
add_compile_options($<$<CONFIG:Release,MinSizeRel,RelWithDebInfo>:-U_FORTIFY_SOURCE>
                    $<$<CONFIG:Release,MinSizeRel,RelWithDebInfo>:-D_FORTIFY_SOURCE=2>
                    -fstack-protector-strong -fstack-clash-protection -fcf-protection)
add_link_options(LINKER:-z,relro LINKER:-z,now)
