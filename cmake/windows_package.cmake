# The Windows release in ${CMAKE_BINARY_DIR}/package: the stripped program with README.txt and
# LICENSE.txt in fotoren-<version>-win64.zip, and fotoren-<version>-win64.msi, which installs
# them under Program Files and puts their folder on the system PATH. Built by the target
# windows_package (`make package-windows`), which needs wixl and msibuild.
set(package_dir ${CMAKE_BINARY_DIR}/package)
set(package_name fotoren-${PROJECT_VERSION}-win64)
set(package_zip ${package_dir}/${package_name}.zip)
set(package_msi ${package_dir}/${package_name}.msi)
set(package_files ${package_dir}/fotoren.exe ${package_dir}/README.txt ${package_dir}/LICENSE.txt)
set(crlf_text ${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows/crlf_text.cmake)

add_custom_command(OUTPUT ${package_dir}/fotoren.exe
  COMMAND ${CMAKE_COMMAND} -E make_directory ${package_dir}
  COMMAND ${CMAKE_STRIP} -o ${package_dir}/fotoren.exe $<TARGET_FILE:fotoren>
  DEPENDS fotoren
  VERBATIM)
add_custom_command(OUTPUT ${package_dir}/README.txt ${package_dir}/LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/README.md -DOUTPUT=${package_dir}/README.txt
          -DBOM=ON -P ${crlf_text}
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/LICENSE -DOUTPUT=${package_dir}/LICENSE.txt
          -P ${crlf_text}
  DEPENDS README.md LICENSE ${crlf_text}
  VERBATIM)

add_custom_command(OUTPUT ${package_zip}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${package_zip}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${package_zip} --format=zip fotoren.exe README.txt LICENSE.txt
  WORKING_DIRECTORY ${package_dir}
  DEPENDS ${package_files}
  VERBATIM)

# The system PATH entry is a row of the Environment table, with the actions that write it at
# install and take it out at uninstall, in their usual places of the sequence. The folder goes
# before the rest of PATH ("[INSTALLDIR];[~]"): taken out again, an entry at the end leaves its
# ";" behind under some installers, one at the front leaves nothing. It holds only fotoren.exe
# and two text files, so coming first hides no other program.
configure_file(cmake/windows/fotoren.wxs.in ${package_dir}/fotoren.wxs @ONLY)
set(environment_table ${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows/Environment.idt)
set(add_action "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES")
add_custom_command(OUTPUT ${package_msi}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${package_msi}.part
  COMMAND wixl -a x64 -o ${package_msi}.part fotoren.wxs
  COMMAND msibuild ${package_msi}.part -i ${environment_table}
          -q "${add_action} ('RemoveEnvironmentStrings', 3300)"
          -q "${add_action} ('WriteEnvironmentStrings', 5200)"
  COMMAND ${CMAKE_COMMAND} -E rename ${package_msi}.part ${package_msi}
  WORKING_DIRECTORY ${package_dir}
  DEPENDS ${package_files} ${package_dir}/fotoren.wxs ${environment_table}
  VERBATIM)

add_custom_target(windows_package DEPENDS ${package_zip} ${package_msi})
