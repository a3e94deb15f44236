# Precompiled headers. Nearly every file includes Qt; a test also includes
# GoogleTest. Parsing those headers again for each of some 350 files was most
# of a cold build's time, so each build folder parses them once per family
# and every target of the family reuses that result:
#   core  - QtCore and the standard library (the services, the engine, the
#           command line, the tools)
#   gui   - core with QtGui and QtWidgets (the kit, the dialogs, the window)
#   test  - gui with GoogleTest (the tests that build windows)
# A target takes the family of the Qt modules and GoogleTest it compiles
# against (see kestrin_pch_family). A header it would not include
# itself costs nothing once precompiled; -Winvalid-pch (an error with
# KESTRIN_WERROR) says when a target's flags stop the family's header from
# being used.
option(KESTRIN_PCH "Precompile the common Qt and GoogleTest headers" ON)

set(KESTRIN_PCH_CORE_HEADERS
  <QByteArray> <QDate> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QMap> <QObject>
  <QRegularExpression> <QSet> <QString> <QStringList> <QTextStream> <QVariant> <QVector>
  <algorithm> <atomic> <chrono> <cstdint> <functional> <map> <memory> <mutex> <optional> <string>
  <utility> <variant> <vector>)
set(KESTRIN_PCH_GUI_HEADERS
  <QApplication> <QColor> <QEvent> <QFont> <QImage> <QKeyEvent> <QPainter> <QPixmap> <QTimer> <QWidget>)
set(KESTRIN_PCH_TEST_HEADERS <gtest/gtest.h>)

# A library of one empty file that holds a family's precompiled header.
function(kestrin_add_pch_donor name)
  set(source ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Holds the precompiled headers of ${name}.\n")
  endif()
  add_library(${name} STATIC ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
  # Never through ccache: a precompiled header holds the absolute paths of
  # the folder it was made in, and GCC crashes on one made in another
  # checkout that ccache would hand over as a hit.
  set_target_properties(${name} PROPERTIES AUTOMOC OFF CXX_COMPILER_LAUNCHER "")
endfunction()

# The targets `target` takes usage requirements from, itself included:
# what it links, and what those pass on, but not what a static library
# links only privately ($<LINK_ONLY:...>).
function(kestrin_usage_closure target out)
  set(seen ${target})
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(current STREQUAL target)
      get_target_property(links ${current} LINK_LIBRARIES)
    else()
      get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
    endif()
    foreach(link IN LISTS links)
      if(TARGET "${link}" AND NOT link IN_LIST seen)
        get_target_property(aliased ${link} ALIASED_TARGET)
        if(aliased)
          set(link ${aliased})
        endif()
        list(APPEND seen ${link})
        list(APPEND queue ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The family of a target. GCC uses a precompiled header only where every Qt
# module macro it was made with (QT_GUI_LIB, QT_WIDGETS_LIB) is defined too,
# so a family is chosen by the modules the target really compiles against.
function(kestrin_pch_family target out)
  kestrin_usage_closure(${target} closure)
  set(family kestrin_pch_core)
  if("Qt6::Widgets" IN_LIST closure)
    set(family kestrin_pch_gui)
    if("GTest::gtest" IN_LIST closure OR "GTest::GTest" IN_LIST closure)
      set(family kestrin_pch_test)
    endif()
  endif()
  set(${out} ${family} PARENT_SCOPE)
endfunction()

function(kestrin_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    kestrin_collect_targets(${child} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Gives every compiled target of the tree its family's precompiled header.
# Called once the whole tree has been read.
function(kestrin_use_precompiled_headers)
  if(NOT KESTRIN_PCH)
    return()
  endif()
  kestrin_add_pch_donor(kestrin_pch_core Qt6::Core)
  target_precompile_headers(kestrin_pch_core PRIVATE ${KESTRIN_PCH_CORE_HEADERS})
  kestrin_add_pch_donor(kestrin_pch_gui Qt6::Widgets)
  target_precompile_headers(kestrin_pch_gui PRIVATE ${KESTRIN_PCH_CORE_HEADERS} ${KESTRIN_PCH_GUI_HEADERS})
  if(KESTRIN_BUILD_TESTS)
    kestrin_add_pch_donor(kestrin_pch_test Qt6::Widgets GTest::gtest)
    target_precompile_headers(kestrin_pch_test PRIVATE
      ${KESTRIN_PCH_CORE_HEADERS} ${KESTRIN_PCH_GUI_HEADERS} ${KESTRIN_PCH_TEST_HEADERS})
  endif()

  kestrin_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
       OR target MATCHES "^kestrin_pch_")
      continue()
    endif()
    kestrin_pch_family(${target} family)
    if(TARGET ${family})
      target_precompile_headers(${target} REUSE_FROM ${family})
    endif()
  endforeach()
endfunction()
