# The Windows build's zip: everything a Windows user unpacks into one folder
# and runs from there. The program finds DevFinder.dll and the Qt and
# compiler runtime DLLs beside itself, and Qt its platform and style plugins
# in the folders below it.
set(zip_name zr5310-firmup-windows-x86_64)
set(zip_folder ${CMAKE_BINARY_DIR}/${zip_name})
set(zip_file ${CMAKE_BINARY_DIR}/${zip_name}.zip)

# The program is a windows program: Windows opens no console beside it.
set_target_properties(zr5310-firmup PROPERTIES WIN32_EXECUTABLE ON)

set(zip_programs zr5310-firmup DevFinder)
if(TARGET zr5310-update)
  list(APPEND zip_programs zr5310-update)
endif()

set(qt_windows_dir ${ZR5310_QT_WINDOWS_DIR})
set(zip_qt_libraries ${qt_windows_dir}/bin/Qt6Core.dll ${qt_windows_dir}/bin/Qt6Gui.dll
                     ${qt_windows_dir}/bin/Qt6Widgets.dll)
# The compiler's runtime, as the programs and Qt were linked against it.
set(zip_runtime)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
    message(FATAL_ERROR "The compiler has no ${dll} to ship beside the program")
  endif()
  list(APPEND zip_runtime ${found})
endforeach()

set(program_files)
set(shipped_programs)
foreach(program IN LISTS zip_programs)
  list(APPEND program_files $<TARGET_FILE:${program}>)
  list(APPEND shipped_programs ${zip_folder}/$<TARGET_FILE_NAME:${program}>)
endforeach()

set(shipped_libraries ${zip_folder}/platforms/qwindows.dll ${zip_folder}/styles/qwindowsvistastyle.dll)
foreach(library IN LISTS zip_qt_libraries zip_runtime)
  get_filename_component(name ${library} NAME)
  list(APPEND shipped_libraries ${zip_folder}/${name})
endforeach()

add_custom_command(OUTPUT ${zip_file}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${zip_folder} ${zip_file}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_folder}/platforms ${zip_folder}/styles
  COMMAND ${CMAKE_COMMAND} -E copy ${program_files} ${zip_qt_libraries} ${zip_runtime} ${zip_folder}
  COMMAND ${CMAKE_COMMAND} -E copy ${qt_windows_dir}/plugins/platforms/qwindows.dll ${zip_folder}/platforms
  COMMAND ${CMAKE_COMMAND} -E copy ${qt_windows_dir}/plugins/styles/qwindowsvistastyle.dll ${zip_folder}/styles
  # Only what runs: no debug information.
  COMMAND ${CMAKE_STRIP} --strip-unneeded ${shipped_programs} ${shipped_libraries}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${zip_file} --format=zip ${zip_name}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS ${zip_programs}
  COMMENT "Making ${zip_name}.zip"
  VERBATIM)
add_custom_target(windows-zip DEPENDS ${zip_file})
