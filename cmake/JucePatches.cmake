# JUCE 7.0.5 mended by the project's own patches in juce-patches/ (juce-patches/README.md says what
# each changes and why).
#
# Debian's JUCEConfig.cmake adds the modules from a fixed folder, so each patch is applied to a copy of
# the files it changes, in the build folder, their line endings made LF (Debian ships JUCE's sources
# with CRLF); the build then compiles the copy in place of Debian's file. A stamp holds the hashes of
# the patch and of Debian's files: configuring again leaves the copy (and so the build) alone until
# one of them changes. A patch that does not apply (another JUCE) stops the configuration.

# The folder of JUCE's modules, from a wrapper source the INTERFACE target `target` lists.
function(cinderpeak_juce_modules_folder target wrapper_source out)
    get_target_property(sources ${target} INTERFACE_SOURCES)
    foreach(source IN LISTS sources)
        if(source MATCHES "/juce_audio_plugin_client/${wrapper_source}$")
            get_filename_component(client "${source}" DIRECTORY)
            get_filename_component(modules "${client}" DIRECTORY)
            set(${out} "${modules}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "JucePatches: ${target} lists no ${wrapper_source} in its INTERFACE_SOURCES "
        "(JUCE ${JUCE_VERSION}); it cannot be patched.")
endfunction()

# Copies `files` (paths below modules_folder) to <build>/juce-patched/<name>/ and applies
# juce-patches/<patch> there (patch -p1 from that folder). Sets <name>_copy to the folder.
function(cinderpeak_patch_juce_files name patch_name modules_folder)
    set(files ${ARGN})
    set(patch "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/juce-patches/${patch_name}")
    set(copy "${CMAKE_BINARY_DIR}/juce-patched/${name}")
    set(${name}_copy "${copy}" PARENT_SCOPE)

    set(stamp_text "")
    foreach(file IN LISTS files)
        set(upstream "${modules_folder}/${file}")
        if(NOT EXISTS "${upstream}")
            message(FATAL_ERROR "JucePatches: ${upstream} is missing (JUCE ${JUCE_VERSION}).")
        endif()
        file(SHA256 "${upstream}" hash)
        string(APPEND stamp_text "${file} ${hash}\n")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${upstream}")
    endforeach()
    file(SHA256 "${patch}" hash)
    string(APPEND stamp_text "patch ${hash}\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch}")

    set(stamp "${copy}/patch.stamp")
    if(EXISTS "${stamp}")
        file(READ "${stamp}" previous_stamp)
        set(up_to_date TRUE)
        foreach(file IN LISTS files)
            if(NOT EXISTS "${copy}/${file}")
                set(up_to_date FALSE)
            endif()
        endforeach()
        if(up_to_date AND previous_stamp STREQUAL stamp_text)
            return()
        endif()
    endif()

    find_program(CINDERPEAK_PATCH_EXECUTABLE patch)
    if(NOT CINDERPEAK_PATCH_EXECUTABLE)
        message(FATAL_ERROR "JucePatches: the 'patch' program is needed to mend JUCE "
            "(tools/install-deps.sh installs it).")
    endif()

    # A fresh copy in a scratch folder, moved into place only once the patch has applied.
    set(scratch "${copy}.new")
    file(REMOVE_RECURSE "${scratch}")
    foreach(file IN LISTS files)
        file(READ "${modules_folder}/${file}" text)
        string(REPLACE "\r\n" "\n" text "${text}")
        file(WRITE "${scratch}/${file}" "${text}")
    endforeach()

    set(patch_command "${CINDERPEAK_PATCH_EXECUTABLE}" -p1 --batch --forward --fuzz=0
        --no-backup-if-mismatch -d "${scratch}" -i "${patch}")
    execute_process(COMMAND ${patch_command} --dry-run
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        file(REMOVE_RECURSE "${scratch}")
        message(FATAL_ERROR "JucePatches: ${patch} does not apply to ${modules_folder} "
            "(JUCE ${JUCE_VERSION}; the patch is for JUCE 7.0.5). Port the patch to this JUCE.\n"
            "patch --dry-run said:\n${output}")
    endif()
    execute_process(COMMAND ${patch_command} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "JucePatches: applying ${patch} failed:\n${output}")
    endif()

    file(WRITE "${scratch}/patch.stamp" "${stamp_text}")
    file(REMOVE_RECURSE "${copy}")
    file(RENAME "${scratch}" "${copy}")
    message(STATUS "JucePatches: ${patch_name} applied into ${copy}")
endfunction()

# A format's wrapper: the patched files are copied, and the INTERFACE target
# juce_audio_plugin_client_<format> (which lists every format's wrapper source in INTERFACE_SOURCES)
# gets the copy's juce_audio_plugin_client_<format>.cpp in place of Debian's. That file includes its
# wrapper from beside itself, so it compiles the patched one; every other include still comes from
# Debian's modules, unless the patch points it at another copied file.
function(cinderpeak_patch_juce_wrapper format patch_name)
    set(target juce_audio_plugin_client_${format})
    set(entry juce_audio_plugin_client_${format}.cpp)
    if(NOT TARGET ${target} OR NOT "${format}" IN_LIST CINDERPEAK_FORMATS)
        return()
    endif()
    cinderpeak_juce_modules_folder(${target} ${entry} modules)
    string(TOLOWER "${format}" name)
    cinderpeak_patch_juce_files(${name} ${patch_name} "${modules}" juce_audio_plugin_client/${entry} ${ARGN})

    get_target_property(sources ${target} INTERFACE_SOURCES)
    list(TRANSFORM sources
        REPLACE "^.*/juce_audio_plugin_client/${entry}$" "${${name}_copy}/juce_audio_plugin_client/${entry}")
    set_property(TARGET ${target} PROPERTY INTERFACE_SOURCES "${sources}")
endfunction()

# The Windows cross build has no LV2 format.
cinderpeak_patch_juce_wrapper(LV2 juce-7.0.5-lv2-client.patch juce_audio_plugin_client/LV2/juce_LV2_Client.cpp)
# The VST3 wrapper's copy includes the copy of juce_VST3Common.h beside it (the patch points it there).
cinderpeak_patch_juce_wrapper(VST3 juce-7.0.5-vst3-wrapper.patch
    juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp
    juce_audio_processors/format_types/juce_VST3Common.h)

# The Standalone's window, its plug-in holder and their audio settings panel, all in one JUCE header.
# With our own application class (JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP) JUCE's Standalone wrapper
# source leaves that header out, so plugin/StandaloneApp.cpp is the one file that includes it; it finds
# the patched copy, whose folder comes first in the Standalone target's include path. Sets
# CINDERPEAK_JUCE_STANDALONE_WINDOW_INCLUDE to that folder, for the tests that include the header too.
function(cinderpeak_patch_juce_standalone_window plugin_target)
    if(NOT TARGET ${plugin_target}_Standalone)
        return()
    endif()
    cinderpeak_juce_modules_folder(juce_audio_plugin_client_Standalone juce_audio_plugin_client_Standalone.cpp
        modules)
    cinderpeak_patch_juce_files(standalone juce-7.0.5-standalone-window.patch "${modules}"
        juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h
        # Unpatched; the header includes it from beside itself.
        juce_audio_plugin_client/utility/juce_CreatePluginFilter.h)
    target_include_directories(${plugin_target}_Standalone BEFORE PRIVATE "${standalone_copy}")
    set(CINDERPEAK_JUCE_STANDALONE_WINDOW_INCLUDE "${standalone_copy}" PARENT_SCOPE)
endfunction()
