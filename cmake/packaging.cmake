# The releases, with CPack (make dist): on Windows a zip a player unpacks and
# runs from, everything in one folder: tornix.exe, the clock DLLs and the
# 64-bit starter, the preprocessor ppc.exe, the README and the manual as
# text; on Linux a tar.gz of the installed tree.
set(CPACK_PACKAGE_NAME tornix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tornix")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tornei CROBOTS per la taratura dei parametri di un robot")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)  # the build's debug information stays in the build
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME tornix-${PROJECT_VERSION}-win32)
else()
  set(CPACK_GENERATOR TGZ)
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" tornix_platform_name)
  set(CPACK_PACKAGE_FILE_NAME tornix-${PROJECT_VERSION}-${tornix_platform_name})
endif()

# The manual pages as text, for a system without man: each page set by
# groff, its line ends those of the system's text files.
find_program(TORNIX_GROFF groff)
set(manual_texts)
if(TORNIX_GROFF)
  if(WIN32)
    set(line_ends "s/$/\\r/")
  else()
    set(line_ends "")
  endif()
  foreach(page tornix ppc)
    set(text ${CMAKE_CURRENT_BINARY_DIR}/${page}.txt)
    add_custom_command(OUTPUT ${text}
      COMMAND sh -c "'${TORNIX_GROFF}' -t -man -Tutf8 -P-cbou '${CMAKE_CURRENT_SOURCE_DIR}/man/${page}.1' | sed -e '${line_ends}' > '${text}'"
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/man/${page}.1
      VERBATIM)
    list(APPEND manual_texts ${text})
  endforeach()
  add_custom_target(tornix_manual_text ALL DEPENDS ${manual_texts})
else()
  message(STATUS "groff not found: the release has no manual as text")
endif()

if(WIN32)
  install(TARGETS ppc RUNTIME DESTINATION ${TORNIX_PROGRAM_DIR})
  install(FILES README.md DESTINATION ${TORNIX_PROGRAM_DIR} RENAME README.txt)
  if(manual_texts)
    install(FILES ${manual_texts} DESTINATION ${TORNIX_PROGRAM_DIR})
  endif()
else()
  install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  if(manual_texts)
    install(FILES ${manual_texts} DESTINATION ${CMAKE_INSTALL_DOCDIR})
  endif()
endif()

include(CPack)
