# The commit of the source tree and whether tracked files differ from it, as
# the build record's "source" field. Every build runs this file as a script
# (cmake -P, from the suite_source_state target that the programs depend on):
# it rewrites that field of RECORD, only when it changed, so that the record
# names the source the programs were built from, not the one configured.
#
#   cmake -DRECORD=<build>/suite.json -DSOURCE_DIR=<checkout> -DGIT=<git or empty> -P source_state.cmake

function(suite_source_state out source_dir git)
  set(commit null)
  set(dirty false)
  if(git)
    execute_process(COMMAND ${git} rev-parse HEAD WORKING_DIRECTORY ${source_dir}
                    RESULT_VARIABLE status OUTPUT_VARIABLE head ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(status EQUAL 0)
      set(commit "\"${head}\"")
      execute_process(COMMAND ${git} status --porcelain --untracked-files=no
                      WORKING_DIRECTORY ${source_dir} OUTPUT_VARIABLE changes ERROR_QUIET)
      if(NOT changes STREQUAL "")
        set(dirty true)
      endif()
    endif()
  endif()
  set(${out} "{\"commit\": ${commit}, \"dirty\": ${dirty}}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  suite_source_state(source "${SOURCE_DIR}" "${GIT}")
  file(READ ${RECORD} record)
  string(REGEX REPLACE "\"source\": {[^}]*}" "\"source\": ${source}" updated "${record}")
  if(NOT updated STREQUAL record)
    file(WRITE ${RECORD} "${updated}")
  endif()
endif()
