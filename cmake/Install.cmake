# What `cmake --install` puts under the prefix: the program (bin/, its rule sits with the target),
# the Flash helper and player files, a desktop entry and the program icon in the hicolor theme. An installed
# program cannot write beside itself, so it keeps its files under $XDG_DATA_HOME/vorlo/.
include_guard(GLOBAL)

install(FILES ${CMAKE_CURRENT_LIST_DIR}/vorlo.desktop DESTINATION share/applications)

# The Flash helper in lib/vorlo/, the one installed folder the player runs it from, with Ruffle in
# "ruffle" beside it, where the helper looks first. Ruffle is taken as scripts/install-ruffle.sh
# leaves it in the source tree when it is there at install time, so a build without it still installs.
if(TARGET vorlo-flashview)
  install(TARGETS vorlo-flashview RUNTIME DESTINATION lib/vorlo)
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/node_modules/@ruffle-rs/ruffle/
        DESTINATION lib/vorlo/ruffle OPTIONAL PATTERN "*.map" EXCLUDE)

if(TARGET vorlo)
  # The icon is drawn in code; a small tool renders it to the theme's PNG sizes at build time.
  add_executable(vorlo-icon-export ${CMAKE_SOURCE_DIR}/tools/icon-export/icon_export.cpp)
  target_link_libraries(vorlo-icon-export PRIVATE vorlo_app)
  set(vorlo_icon_dir ${CMAKE_BINARY_DIR}/icons)
  add_custom_command(
    OUTPUT ${vorlo_icon_dir}/hicolor/128x128/apps/vorlo.png
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:vorlo-icon-export> ${vorlo_icon_dir}
    DEPENDS vorlo-icon-export
    COMMENT "Rendering the program icon")
  add_custom_target(vorlo-icons ALL DEPENDS ${vorlo_icon_dir}/hicolor/128x128/apps/vorlo.png)
  install(DIRECTORY ${vorlo_icon_dir}/hicolor DESTINATION share/icons)
endif()

# The help page: installed under share/, and found in the source tree by a program run from the
# build tree (app/HelpPages.cpp looks for the installed one first).
install(FILES ${CMAKE_SOURCE_DIR}/docs/help/index.html DESTINATION share/vorlo/help)
if(TARGET vorlo_app)
  target_compile_definitions(vorlo_app PRIVATE VORLO_HELP_SOURCE_FILE="${CMAKE_SOURCE_DIR}/docs/help/index.html")
endif()
