# Qt's strict string and URL rules, for the program's own targets.
function(tovrel_strict target)
    target_compile_definitions(${target} PRIVATE
        QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING QT_USE_QSTRINGBUILDER)
endfunction()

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
endfunction()
