# run(COMMAND...) for the test scripts: runs a command and stops the test with its output when it
# fails; its standard output is left in `output` for the caller to read.
function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        string(REPLACE ";" " " line "${ARGN}")
        message(FATAL_ERROR "${line}\nfailed (${rc}):\n${out}${err}")
    endif()
    set(output "${out}" PARENT_SCOPE)
endfunction()
