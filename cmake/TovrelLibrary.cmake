# Qt's strict string and URL rules, for the program's own targets.
function(tovrel_strict target)
    target_compile_definitions(${target} PRIVATE
        QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING QT_USE_QSTRINGBUILDER)
endfunction()

# The Qt and standard headers most of the program's sources include, and
# with them two thirds of what a source's compiler reads: compiled once,
# they cut a library's build by about a third. The layers below the window
# share one compiled copy, made by tovrel_headers (a library of nothing
# else, with no definitions of its own: a library whose definitions differ
# from those it was compiled with may not use it); the window's layer
# compiles its own, with the widgets it includes.
set(TOVREL_PROGRAM_HEADERS
    <QByteArray> <QCoreApplication> <QDateTime> <QHash> <QList> <QObject> <QSet> <QString> <QStringList>
    <QTimer> <QUrl> <QVariant> <algorithm> <chrono> <functional> <memory> <optional> <vector>)
set(TOVREL_WIDGET_HEADERS
    <QApplication> <QDialog> <QKeyEvent> <QLabel> <QLineEdit> <QMenu> <QPointer> <QPushButton> <QShortcut>
    <QVBoxLayout> <QWidget>)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/tovrel_headers.cpp CONTENT "")
add_library(tovrel_headers OBJECT ${PROJECT_BINARY_DIR}/tovrel_headers.cpp)
set_target_properties(tovrel_headers PROPERTIES AUTOMOC OFF)
target_link_libraries(tovrel_headers PRIVATE Qt6::Core)
tovrel_strict(tovrel_headers)
target_precompile_headers(tovrel_headers PRIVATE ${TOVREL_PROGRAM_HEADERS})

# ccache caches the compiles that use precompiled headers only when told
# to trust their macros and time stamps.
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_SLOPPINESS=pch_defines,time_macros ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# tovrel_library(<Name> <folder> <sources>...) makes the library of one
# layer: the target tovrel_<folder>, also known as Tovrel::<Name>.
#
# Its headers are included as "<folder>/<Header>.h" through an include root
# of its own that holds that folder alone (a link to it). A library thus
# sees the headers of itself and of the libraries it links, and no others:
# including a header of a layer above is a build error.
function(tovrel_library name folder)
    set(target tovrel_${folder})
    add_library(${target} STATIC ${ARGN})
    add_library(Tovrel::${name} ALIAS ${target})
    set(root ${PROJECT_BINARY_DIR}/include/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
    tovrel_strict(${target})
    if(folder STREQUAL "app")
        target_precompile_headers(${target} PRIVATE ${TOVREL_PROGRAM_HEADERS} ${TOVREL_WIDGET_HEADERS})
    else()
        target_precompile_headers(${target} REUSE_FROM tovrel_headers)
    endif()
endfunction()
