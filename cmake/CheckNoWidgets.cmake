# Run as a test (cmake -DSOURCE_DIR=... -P CheckNoWidgets.cmake): the layers without widgets
# (src/platform, src/service and every src/<subsystem>/core) include no widget header, no form and
# no view-side library of ours. Their CMake targets are checked for Qt Widgets when configured.
file(GLOB_RECURSE sources
     ${SOURCE_DIR}/src/platform/*.h ${SOURCE_DIR}/src/platform/*.cpp
     ${SOURCE_DIR}/src/service/*.h ${SOURCE_DIR}/src/service/*.cpp
     ${SOURCE_DIR}/src/*/core/*.h ${SOURCE_DIR}/src/*/core/*.cpp)
set(found "")
foreach(source ${sources})
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${includes})
    if(line MATCHES "<Q(Widget|MainWindow|Dialog|InputDialog|FontDialog|ColorDialog|MessageBox|FileDialog|AbstractItemView|HeaderView|TreeView|TreeWidget|TreeWidgetItem|ListView|ListWidget|TableView|TableWidget|Label|AbstractButton|PushButton|ToolButton|CheckBox|RadioButton|ComboBox|SpinBox|LineEdit|PlainTextEdit|TextEdit|Menu|MenuBar|ToolBar|StatusBar|ProgressBar|Slider|StackedWidget|TabWidget|GroupBox|Splitter|ScrollArea|AbstractScrollArea|Layout|BoxLayout|VBoxLayout|HBoxLayout|GridLayout|Application|SystemTrayIcon|Style|StyleFactory|StyleOption)>"
       OR line MATCHES "<QtWidgets"
       OR line MATCHES "\"ui_"
       OR line MATCHES "\"(widgets|app)/"
       OR line MATCHES "\"(lists|jobs|player)/[A-Za-z_]+\\.h\"")
      string(REPLACE "${SOURCE_DIR}/" "" rel ${source})
      list(APPEND found "${rel}: ${line}")
    endif()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR "widget-side includes in a layer without widgets:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "no widget-side includes in ${count} core files")
