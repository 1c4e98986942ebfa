# Lists the tests of a GoogleTest program for ctest: included by the file that ctest includes for
# the program (see sp_discover_tests), which then calls sp_list_tests. It rests on nothing of
# CMake's GoogleTest module, whose listing script is private and moved between releases.
cmake_policy(VERSION 3.18)

# An argument of a written command, as a bracket argument whose closing bracket the text lacks.
function(sp_bracket text out)
    set(eq "=")
    string(FIND "${text}" "]${eq}]" at)
    while(NOT at EQUAL -1)
        string(APPEND eq "=")
        string(FIND "${text}" "]${eq}]" at)
    endwhile()
    set(${out} "[${eq}[${text}]${eq}]" PARENT_SCOPE)
endfunction()

# sp_list_tests(<program> <working dir> <test prefix> <list file> <property name value...>)
# runs the program with --gtest_list_tests and writes one add_test per test to a file of this
# run's own, renamed over the list file, so that a ctest beside it reads the old list or the new
# one, never a part. Names are as CMake's discovery gives them: a value-parameterized test is
# Suite.Name/<value>, a typed one Suite.Name<type>, and DISABLED_ is taken off the name of a test
# added as disabled. A program whose listing fails stops ctest with its output.
function(sp_list_tests exe dir prefix list)
    set(properties "")
    foreach(p IN LISTS ARGN)
        sp_bracket("${p}" p)
        string(APPEND properties " ${p}")
    endforeach()
    # A listing may take long on a busy machine.
    execute_process(COMMAND "${exe}" --gtest_list_tests
        WORKING_DIRECTORY "${dir}"
        TIMEOUT 60
        RESULT_VARIABLE rc
        OUTPUT_VARIABLE out
        ERROR_VARIABLE err)
    if(NOT rc STREQUAL "0")
        message(FATAL_ERROR "Listing the tests of ${exe} failed (${rc}); it printed:\n${out}${err}")
    endif()

    sp_bracket("${exe}" exe_arg)
    sp_bracket("${dir}" dir_arg)
    set(script "")
    set(count 0)
    set(suite "")
    # Line by line without CMake lists, which would split a parameter's ';' and '[' ']'.
    set(listing "${out}")
    string(APPEND out "\n")
    string(FIND "${out}" "\n" end)
    while(NOT end EQUAL -1)
        string(SUBSTRING "${out}" 0 ${end} line)
        math(EXPR next "${end} + 1")
        string(SUBSTRING "${out}" ${next} -1 out)
        string(FIND "${out}" "\n" end)
        if(line MATCHES "^([^ #]+)\\.(  # TypeParam = (.*))?$")
            set(suite "${CMAKE_MATCH_1}")
            set(type "")
            set(shown_suite "${suite}")
            if(CMAKE_MATCH_2)
                set(type "<${CMAKE_MATCH_3}>")
                string(REGEX REPLACE "/.*" "" shown_suite "${suite}")
            endif()
            string(REGEX REPLACE "^DISABLED_" "" shown_suite "${shown_suite}")
        elseif(line MATCHES "^  [^ ]" AND NOT suite STREQUAL "")
            string(STRIP "${line}" entry)
            string(REGEX REPLACE " +#.*" "" test "${entry}")
            set(shown_test "${test}")
            if(entry MATCHES "#")
                string(REGEX REPLACE "/[0-9]+[ #]+GetParam\\(\\) = " "/" shown_test "${entry}")
            endif()
            string(REGEX REPLACE "^DISABLED_" "" shown_test "${shown_test}")
            sp_bracket("${prefix}${shown_suite}.${shown_test}${type}" name)
            sp_bracket("--gtest_filter=${suite}.${test}" filter)
            string(APPEND script "add_test(${name} ${exe_arg} ${filter} --gtest_also_run_disabled_tests)\n")
            # As GoogleTest itself: a suite or test named DISABLED_... is not run.
            if("/${suite}" MATCHES "/DISABLED_" OR test MATCHES "^DISABLED_")
                string(APPEND script "set_tests_properties(${name} PROPERTIES DISABLED TRUE)\n")
            endif()
            string(APPEND script "set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${dir_arg}"
                " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]${properties})\n")
            math(EXPR count "${count} + 1")
        endif()
    endwhile()
    if(count EQUAL 0)
        message(FATAL_ERROR "${exe} listed no tests; it printed:\n${listing}${err}")
    endif()

    string(RANDOM LENGTH 12 part)
    set(part "${list}.${part}.part")
    file(WRITE "${part}" "${script}")
    file(RENAME "${part}" "${list}")
endfunction()
