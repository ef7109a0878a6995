# Helpers shared by the plug-in, the tests, the renderer and the benchmarks.

# -Wall -Wextra on our own sources only; JUCE's module sources compile inside the same target and
# are not ours to keep warning-free.
function(cinderpeak_own_code_warnings)
    foreach(source IN LISTS ARGN)
        if(source MATCHES "\\.cpp$")
            set_property(SOURCE ${source} APPEND PROPERTY COMPILE_OPTIONS -Wall -Wextra)
        endif()
    endforeach()
endfunction()

# Links a program against the plug-in's shared code. The modules are linked privately there (linking
# them again would compile JUCE a second time), so their include folders and definitions are
# re-exported here, the way JUCE's own format wrappers do it.
function(cinderpeak_link_core target)
    target_link_libraries(${target} PRIVATE Cinderpeak)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Cinderpeak,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Cinderpeak,COMPILE_DEFINITIONS>)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
