# One target that carries the warnings, Qt's hygiene definitions and sanitizer flags for
# everything we build.
option(KP_WERROR "Treat compiler warnings as errors (the test build turns this on)" OFF)

add_library(kp_common_config INTERFACE)
target_compile_options(kp_common_config INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Woverloaded-virtual)
if(KP_WERROR)
  target_compile_options(kp_common_config INTERFACE -Werror)
endif()
# The program's own sources: text from char arrays must say its encoding, connects must not
# narrow, nothing deprecated up to the Qt we build with (Debian 12's 6.4 knows the older name
# of the cut-off). Tests and benchmarks keep plain literals in their case tables.
add_library(kp_qt_hygiene INTERFACE)
target_compile_definitions(kp_qt_hygiene INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_DISABLE_DEPRECATED_BEFORE=0x060400
  QT_DISABLE_DEPRECATED_UP_TO=0x060400)
if(KP_SANITIZE)
  target_compile_options(kp_common_config INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(kp_common_config INTERFACE -fsanitize=address,undefined)
endif()
