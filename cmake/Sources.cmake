# Sources are found by folder; the platform is chosen by file name:
#   *_posix.cpp  only on POSIX targets
#   *_win32.cpp  only on Windows targets
#   */backend_*/ window backends, each built as its own module
function(orveka_collect_sources out_var folder)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS "${folder}/*.cpp")
  set(result "")
  foreach(file IN LISTS all)
    if(file MATCHES "/backend_[a-z0-9]+/")
      continue()
    endif()
    if(file MATCHES "_posix\\.cpp$" AND WIN32)
      continue()
    endif()
    if(file MATCHES "_win32\\.cpp$" AND NOT WIN32)
      continue()
    endif()
    list(APPEND result "${file}")
  endforeach()
  set(${out_var} "${result}" PARENT_SCOPE)
endfunction()
