# Read by CTest (a suite's TEST_INCLUDE_FILES) when several tests run in one process: registers
# the suite's tests as shards of about PER_PROCESS tests, counted from the program's own list of
# its tests (a parameterised test is one test a value). The tests of the test cases in ALONE each
# run in a process of their own, first (their cost): no shard carries their minutes, and the run
# does not end waiting for one of them. The tests that SKIPPED's GoogleTest patterns name are not
# run (they run in another build). The list is kept beside the program until it is rebuilt.
#
#   qorv_test_shards(SUITE PROGRAM PER_PROCESS "ALONE;..." "SKIPPED;..." ENVIRONMENT)
function(qorv_test_shards suite program perProcess alone skipped environment)
  set(listFile ${program}.tests)
  if(NOT EXISTS ${listFile} OR ${program} IS_NEWER_THAN ${listFile})
    execute_process(COMMAND ${program} --gtest_list_tests OUTPUT_VARIABLE listing
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      # The program cannot list its tests: one test that runs it whole, and fails as it fails.
      add_test(${suite}/all ${program})
      set_tests_properties(${suite}/all PROPERTIES ENVIRONMENT "${environment}")
      return()
    endif()
    file(WRITE ${listFile} "${listing}")
  endif()
  file(STRINGS ${listFile} lines)
  # The skipped patterns as one regular expression over a test's full name.
  set(skipRegex "")
  foreach(pattern IN LISTS skipped)
    string(REPLACE "." "\\." re "${pattern}")
    string(REPLACE "*" ".*" re "${re}")
    string(REPLACE "?" "." re "${re}")
    list(APPEND skipRegex "^${re}$")
  endforeach()
  list(JOIN skipRegex "|" skipRegex)
  set(count 0)
  set(alones)
  set(case "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+)\\.")
      set(case ${CMAKE_MATCH_1})
    elseif(line MATCHES "^  ([^ ]+)")
      set(name ${CMAKE_MATCH_1})
      # A parameterised case is listed as INSTANCE/CASE.
      string(REGEX REPLACE "^.*/" "" bare ${case})
      list(FIND alone ${bare} at)
      if(skipRegex AND "${case}.${name}" MATCHES "${skipRegex}")
        # Not run here.
      elseif(at GREATER -1)
        list(APPEND alones ${case}.${name})
      else()
        math(EXPR count "${count} + 1")
      endif()
    endif()
  endforeach()
  foreach(test IN LISTS alones)
    add_test(${suite}/${test} ${program} --gtest_filter=${test})
    set_tests_properties(${suite}/${test} PROPERTIES ENVIRONMENT "${environment}" COST 1000)
  endforeach()
  set(others ${alones} ${skipped})
  if(others)
    list(JOIN others ":" others)
    list(APPEND environment GTEST_FILTER=-${others})
  endif()
  math(EXPR shards "(${count} + ${perProcess} - 1) / ${perProcess}")
  math(EXPR last "${shards} - 1")
  foreach(shard RANGE ${last})
    add_test(${suite}/${shard} ${program})
    set_tests_properties(${suite}/${shard} PROPERTIES ENVIRONMENT
      "${environment};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()
