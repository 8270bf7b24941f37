# Parsing Qt's headers is most of a compile here (measured: 3.7 of 4.4 s for one file of the platform folder, and
# 1.8 s with them precompiled). The targets that use widgets share one precompiled set of the headers included
# most. A precompiled header serves only compiles with the same macros: so the targets are those built on
# folio_platform, and the headers are made with what it brings; the modules with their own visibility flags and
# the rest compile as before. Qt Test's headers stay out: only the tests use them.
option(FOLIO_PRECOMPILE_QT "Share precompiled Qt headers between the targets that use widgets" ON)

# Clang's driver takes cmake_pch.hxx.pch itself for an -include of cmake_pch.hxx. Named that way, rather than in
# the -Xclang options CMake gives by default, the header's path is one ccache makes relative, so the compiles that
# use it are cached across clones.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(CMAKE_CXX_COMPILE_OPTIONS_USE_PCH -include <PCH_HEADER>)
endif()

# Whether target links wanted, directly or through the targets it links.
function(_folio_links target wanted result)
    set(seen ${ARGN})
    if(target STREQUAL wanted)
        set(${result} TRUE PARENT_SCOPE)
        return()
    endif()
    if(NOT TARGET ${target} OR target IN_LIST seen)
        set(${result} FALSE PARENT_SCOPE)
        return()
    endif()
    list(APPEND seen ${target})
    get_target_property(type ${target} TYPE)
    set(links)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(direct ${target} LINK_LIBRARIES)
        if(direct)
            list(APPEND links ${direct})
        endif()
    endif()
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    if(interface)
        list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
        if(link MATCHES "::" AND NOT link STREQUAL wanted)
            continue()
        endif()
        _folio_links(${link} ${wanted} found ${seen})
        if(found)
            set(${result} TRUE PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${result} FALSE PARENT_SCOPE)
endfunction()

function(_folio_targets_below folder result)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    foreach(subfolder IN LISTS subfolders)
        _folio_targets_below(${subfolder} below)
        list(APPEND targets ${below})
    endforeach()
    set(${result} ${targets} PARENT_SCOPE)
endfunction()

# Called once every target exists.
function(folio_precompile_qt)
    if(NOT FOLIO_PRECOMPILE_QT)
        return()
    endif()
    add_library(folio_qt_headers STATIC ${CMAKE_SOURCE_DIR}/cmake/QtHeaders.cpp)
    # What folio_platform gives its users, but itself (that would make a cycle).
    target_link_libraries(folio_qt_headers PRIVATE folio_publication Qt6::Widgets Threads::Threads)
    target_precompile_headers(folio_qt_headers PRIVATE
        <QAbstractButton> <QAccessible> <QAccessibleWidget> <QApplication> <QByteArray> <QCloseEvent>
        <QCoreApplication> <QDir> <QFile> <QFileInfo> <QHash> <QImage> <QKeyEvent> <QLabel> <QLineEdit> <QList>
        <QMouseEvent> <QObject> <QPainter> <QPixmap> <QPointer> <QPushButton> <QString> <QStringList> <QTimer>
        <QUrl> <QWidget>
        <functional> <memory> <optional> <vector>)
    if(CMAKE_CXX_COMPILER_LAUNCHER AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        set_target_properties(folio_qt_headers PROPERTIES
            CXX_COMPILER_LAUNCHER "${CMAKE_SOURCE_DIR}/cmake/pch-launcher.sh;${CMAKE_CXX_COMPILER_LAUNCHER}")
    endif()
    _folio_targets_below(${CMAKE_SOURCE_DIR} targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(target STREQUAL "folio_qt_headers" OR NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$")
            continue()
        endif()
        _folio_links(${target} folio_platform platform)
        if(platform)
            target_precompile_headers(${target} REUSE_FROM folio_qt_headers)
        endif()
    endforeach()
endfunction()
