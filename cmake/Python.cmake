# The Python tests: the package's, and the workbench page's in headless Chromium. Debian's own
# python3 carries pandas, dask, distributed, pytest and selenium
# (scripts/install-deps.sh installs them), but another python3 may stand first on PATH without
# them, so each candidate is asked for the modules and the first that has all of them is used.
set(TESSEL_PYTHON_MODULES pandas dask distributed pytest selenium)
set(TESSEL_PYTHON "" CACHE FILEPATH "The python3 that runs the Python package's tests")

function(tessel_python_has_modules interpreter result)
  set(_imports "")
  foreach(_module ${TESSEL_PYTHON_MODULES})
    string(APPEND _imports "import ${_module};")
  endforeach()
  execute_process(COMMAND ${interpreter} -c "${_imports}" RESULT_VARIABLE _status
                  OUTPUT_QUIET ERROR_QUIET)
  if(_status EQUAL 0)
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

if(NOT TESSEL_PYTHON)
  find_program(_path_python3 python3)
  foreach(_candidate /usr/bin/python3 ${_path_python3} /usr/local/bin/python3)
    if(_candidate AND EXISTS ${_candidate})
      tessel_python_has_modules(${_candidate} _ok)
      if(_ok)
        set(TESSEL_PYTHON ${_candidate} CACHE FILEPATH
            "The python3 that runs the Python package's tests" FORCE)
        break()
      endif()
    endif()
  endforeach()
endif()

# The tabular layer as C functions, for the Python package's group_frame.
if(TARGET tessel_tabular)
  add_library(tessel_tabular_capi SHARED python/native/tabular_capi.cc)
  target_include_directories(tessel_tabular_capi PRIVATE tools python/native)
  target_link_libraries(tessel_tabular_capi PRIVATE tessel_tabular)
  set_target_properties(tessel_tabular_capi PROPERTIES OUTPUT_NAME tessel_tabular
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  if(NOT TESSEL_SANITIZE)
    target_link_options(tessel_tabular_capi PRIVATE -Wl,--no-undefined)
  endif()
  # Beside the plug-in, where the Python package looks for it.
  install(TARGETS tessel_tabular_capi LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

if(NOT TESSEL_BUILD_TESTS)
  return()
endif()

# The workbench page drives a `tessel serve` process, so it runs in the sanitizer build too.
if(TESSEL_PYTHON)
  add_test(NAME workbench_browser
           COMMAND ${TESSEL_PYTHON} ${CMAKE_SOURCE_DIR}/tests/tools/workbench_test.py)
  set_tests_properties(workbench_browser PROPERTIES
    ENVIRONMENT "TESSEL_BUILD_DIR=${CMAKE_BINARY_DIR};PYTHONDONTWRITEBYTECODE=1"
    SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()

if(TESSEL_SANITIZE)
  # A sanitized plug-in needs the sanitizer runtime loaded first, which a Python process lacks.
  return()
endif()

string(REPLACE ";" ", " _module_list "${TESSEL_PYTHON_MODULES}")
if(NOT TESSEL_PYTHON)
  message(WARNING "No python3 with ${_module_list} was found (tried /usr/bin/python3 and the "
                  "python3 on PATH); the Python tests will fail. Run scripts/install-deps.sh, "
                  "or set -DTESSEL_PYTHON=/path/to/python3.")
  add_test(NAME python_tests COMMAND ${CMAKE_COMMAND} -E echo
           "no python3 with ${_module_list}: run scripts/install-deps.sh or set TESSEL_PYTHON")
  # echo succeeds, so the test is marked to fail: the missing interpreter shows in every run.
  set_tests_properties(python_tests PROPERTIES WILL_FAIL TRUE)
  return()
endif()

message(STATUS "Python tests run with ${TESSEL_PYTHON}")
add_test(NAME python_tests
         COMMAND ${TESSEL_PYTHON} -m pytest -q -p no:cacheprovider ${CMAKE_SOURCE_DIR}/python/tests
         WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
set_tests_properties(python_tests PROPERTIES
  ENVIRONMENT "PYTHONPATH=${CMAKE_SOURCE_DIR}/python;TESSEL_BUILD_DIR=${CMAKE_BINARY_DIR};TESSEL_SOURCE_DIR=${CMAKE_SOURCE_DIR};PYTHONDONTWRITEBYTECODE=1"
  TIMEOUT 600)

