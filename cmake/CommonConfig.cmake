# One target that carries the warnings and sanitizer flags for everything we build.
add_library(kp_common_config INTERFACE)
target_compile_options(kp_common_config INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Woverloaded-virtual)
if(KP_SANITIZE)
  target_compile_options(kp_common_config INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(kp_common_config INTERFACE -fsanitize=address,undefined)
endif()
