# Same value, same digits on every build: the real writer rounds x * 10^D
# once, and x87 extended precision would round it (and the reader's one
# division) at a different width than every other target. 32-bit x86 is
# the one target where GCC and Clang still default to x87, so they are told
# to use SSE2 arithmetic there. MSVC has used SSE2 by default since 2012.
# Included before any target is made, so the library, the tools and the
# tests all get it, the Windows cross builds included.
if(CMAKE_SIZEOF_VOID_P EQUAL 4
   AND CMAKE_SYSTEM_PROCESSOR MATCHES "^([iI][3-6]86|x86|X86)$"
   AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-msse2 -mfpmath=sse)
endif()
