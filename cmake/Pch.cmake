# Precompiled headers shared by most targets.
#
# Every unity batch parses Qt's, QCoro's and the standard library's headers again (a fifth to a
# quarter of a batch's time). Three small donor libraries precompile them once per set of flags
# and the other targets reuse their result. GCC takes a precompiled header only when the macros
# it saw are defined the same way, so the donors define the fewest macros every consumer has
# (the Qt module macros such targets add are not read by these headers), and a target whose
# flags match no donor simply builds without one.
option(OBRE_PCH "Reuse precompiled Qt and standard headers across targets" ON)
if(OBRE_PCH)
  # Most targets get -pthread from the libraries they link; a header precompiled with it is
  # refused by one compiled without it (it defines _REENTRANT), so every target gets it.
  add_compile_options(-pthread)
endif()

set(OBRE_PCH_HEADERS ${OBRE_PCH_CORE_HEADERS}
  <QApplication> <QColor> <QHBoxLayout> <QLabel> <QLineEdit> <QMenu> <QMessageBox>
  <QMouseEvent> <QPainter> <QPainterPath> <QPushButton> <QScrollArea> <QScrollBar>
  <QToolButton> <QVBoxLayout> <QWidget>)

# obre_pch_donor(<name> [ASCII_CASTS_OFF] [OPTIONS ...])
function(obre_pch_donor name)
  cmake_parse_arguments(ARG "ASCII_CASTS_OFF" "" "OPTIONS" ${ARGN})
  add_library(${name} STATIC ${PROJECT_SOURCE_DIR}/cmake/pch/empty.cpp)
  # Qt6::Core brings QT_CORE_LIB, -fPIC and the thread flags every consumer has; the other
  # modules only lend their include folders, so their macros stay undefined here.
  target_link_libraries(${name} PRIVATE Qt6::Core)
  foreach(module Qt6::Gui Qt6::Widgets Qt6::Network QCoro6::Core)
    target_include_directories(${name} SYSTEM PRIVATE $<TARGET_PROPERTY:${module},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  if(ARG_ASCII_CASTS_OFF)
    target_compile_definitions(${name} PRIVATE QT_NO_CAST_FROM_ASCII)
  endif()
  target_compile_options(${name} PRIVATE ${ARG_OPTIONS})
  target_precompile_headers(${name} PRIVATE ${OBRE_PCH_HEADERS})
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF AUTOMOC OFF AUTORCC OFF)
endfunction()

# Called by obre_library, obre_test and obre_bench: the target is matched with a donor once
# every folder has added its own definitions (see obre_apply_pch).
function(obre_pch_consumer name kind)
  set_property(GLOBAL APPEND PROPERTY OBRE_PCH_CONSUMERS "${name}:${kind}")
endfunction()

function(obre_apply_pch)
  if(NOT OBRE_PCH)
    return()
  endif()
  obre_pch_donor(obre_pch_lib ASCII_CASTS_OFF)
  obre_pch_donor(obre_pch_plain)
  obre_pch_donor(obre_pch_test OPTIONS $<$<CONFIG:RelWithDebInfo>:-O1>)
  get_property(consumers GLOBAL PROPERTY OBRE_PCH_CONSUMERS)
  foreach(entry IN LISTS consumers)
    string(REPLACE ":" ";" parts "${entry}")
    list(GET parts 0 target)
    list(GET parts 1 kind)
    get_target_property(definitions ${target} COMPILE_DEFINITIONS)
    set(ascii_off FALSE)
    if(definitions AND "QT_NO_CAST_FROM_ASCII" IN_LIST definitions)
      set(ascii_off TRUE)
    endif()
    if(kind STREQUAL "test")
      set(donor obre_pch_test)
      if(ascii_off)
        continue()
      endif()
    elseif(ascii_off)
      set(donor obre_pch_lib)
    else()
      set(donor obre_pch_plain)
    endif()
    target_precompile_headers(${target} REUSE_FROM ${donor})
    # A target's moc output is one small source: loading the header costs it more than it saves.
    get_target_property(binary_dir ${target} BINARY_DIR)
    set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
      TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endforeach()
endfunction()
