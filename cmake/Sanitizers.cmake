# VELMAR_SANITIZE names the sanitizers a build runs under, as -fsanitize= takes
# them ("address,undefined" or "thread"); empty builds without. Findings end
# the program, so that no test can pass over one: those of AddressSanitizer
# and UndefinedBehaviorSanitizer always, ThreadSanitizer's under the tsan test
# preset (halt_on_error).
set(VELMAR_SANITIZE "" CACHE STRING "Sanitizers to build with: address,undefined or thread; empty for none")

# How many times longer a test may wait for a program of this build than for
# a plain one: the sanitizers make the code several times slower.
set(VELMAR_TEST_TIME_SCALE 1)
if(VELMAR_SANITIZE)
  # -O1 keeps the stacks readable and the suites quick enough to run in CI.
  add_compile_options(-fsanitize=${VELMAR_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer -O1)
  add_link_options(-fsanitize=${VELMAR_SANITIZE})
  if(VELMAR_SANITIZE MATCHES "thread")
    set(VELMAR_TEST_TIME_SCALE 10)
  else()
    set(VELMAR_TEST_TIME_SCALE 5)
  endif()
endif()

# A test's time limit in this build, given its limit in a plain one, so that
# a suite run under a sanitizer, or on a busy machine, fails only on a hang.
function(velmar_test_timeout out seconds)
  math(EXPR scaled "${seconds} * ${VELMAR_TEST_TIME_SCALE}")
  set(${out} ${scaled} PARENT_SCOPE)
endfunction()
