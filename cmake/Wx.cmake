# wxWidgets as two interface targets: wx::base (no GUI: the profile) and wx::core (the programs).
function(tkx_wx_target target)
  find_package(wxWidgets 3.2 REQUIRED COMPONENTS ${ARGN})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${target} SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(${target} INTERFACE ${wxWidgets_DEFINITIONS})
  target_link_libraries(${target} INTERFACE ${wxWidgets_LIBRARIES})
  unset(wxWidgets_FOUND CACHE)
endfunction()

tkx_wx_target(wx::base base)
if(TKX_BUILD_GUI)
  tkx_wx_target(wx::core core base)
endif()
