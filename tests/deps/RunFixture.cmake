# Runs the check on the fixture tree: it must fail and print exactly the expected lines.
execute_process(COMMAND ${SCRIPT} ${FIXTURE} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_QUIET)
file(READ ${EXPECTED} expected)
if(result EQUAL 0)
  message(FATAL_ERROR "check-deps passed a tree that breaks the rules")
endif()
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "check-deps printed:\n${output}\nexpected:\n${expected}")
endif()
